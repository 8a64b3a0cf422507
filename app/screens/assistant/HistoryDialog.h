#pragma once

#include "assistant/AiHistoryEntry.h"
#include "screens/assistant/ShowInThread.h"

#include <QFuture>
#include <QWidget>

#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tw {
class OverlayHost;
}

namespace tw::assistant {

class HistoryListModel;
class HistoryListView;

// Every answered question of one backup, newest first, with a search; the displayed entry in full
// with its citations, from where the user opens the conversation, deletes the entry or clears all.
// Nothing is ever sent from here. The history is read and changed off the window's thread
// (HistoryQueue): the dialog shows a progress ring until the first read arrives, and what arrives
// for a dialog closed meanwhile is dropped.
class HistoryDialog : public QWidget {
    Q_OBJECT
public:
    static HistoryDialog* open(OverlayHost* host, const QString& backupPath, ShowInThread showInThread);

    // Reads the history again, keeping the selection when its entry still exists; what is shown
    // stays until the read arrives.
    void reload();
    // No read has arrived yet.
    bool loading() const { return _loading; }
    void setQuery(const QString& query);
    void select(const QString& id);
    // The entries the search shows, newest first, and the one displayed (none when none is shown).
    std::vector<const AiHistoryEntry*> shown() const;
    const AiHistoryEntry* displayed() const;
    const std::vector<AiHistoryEntry>& entries() const { return _entries; }
    const std::optional<QString>& selectedId() const { return _selectedId; }

    // "loading", "empty", "noMatch" or "entries".
    QString bodyName() const;
    QLabel* subtitle() const { return _subtitle; }
    QPushButton* clearAllButton() const { return _clearAll; }
    QLineEdit* searchField() const { return _search; }
    HistoryListView* list() const { return _list; }
    QPushButton* openButton() const { return _open; }
    QToolButton* deleteButton() const { return _delete; }
    QWidget* detail() const { return _detail; }
    // Whether the history has arrived and the displayed answer is whole in its view: a long one
    // comes in pieces.
    bool settled() const;

    // Closes every dialog down to the explorer and shows the entry's conversation there.
    void openConversation(const AiHistoryEntry& entry);
    void deleteEntry(const QString& id);
    void clearAll();

private:
    HistoryDialog(QString backupPath, ShowInThread showInThread);
    void loaded(std::vector<AiHistoryEntry> entries);
    // Reloads once `change` has been made; a failed one is shown and changes nothing here.
    void reloadAfter(QFuture<void> change, const char* what);
    void refresh();
    // The entries matching the query, newest first.
    std::vector<const AiHistoryEntry*> matching() const;
    QWidget* header();
    QWidget* columnsPage();
    QWidget* listColumn();
    QWidget* detailOf(const AiHistoryEntry& entry);
    QHBoxLayout* detailHead(const AiHistoryEntry& entry);

    QString _backupPath;
    ShowInThread _showInThread;
    std::vector<AiHistoryEntry> _entries;
    std::vector<const AiHistoryEntry*> _shown;  // of _entries, for the query
    std::optional<QString> _selectedId;
    QString _query;
    bool _loading = true;
    quint64 _reloads = 0;  // the last read asked for; an earlier one arriving late is dropped

    QLabel* _subtitle = nullptr;
    QPushButton* _clearAll = nullptr;
    QStackedWidget* _body = nullptr;
    QWidget* _loadingPage = nullptr;
    QWidget* _emptyPage = nullptr;
    QWidget* _columnsPage = nullptr;
    QLineEdit* _search = nullptr;
    HistoryListView* _list = nullptr;
    HistoryListModel* _model = nullptr;
    QStackedWidget* _right = nullptr;
    QWidget* _noMatch = nullptr;
    QWidget* _detail = nullptr;
    QString _detailId;
    QPushButton* _open = nullptr;
    QToolButton* _delete = nullptr;
};

}
