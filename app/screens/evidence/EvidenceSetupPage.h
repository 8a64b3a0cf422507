#pragma once

#include "evidence/EvidenceState.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QHBoxLayout;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tw {

class FlowRow;
class Notice;
class SectionLabel;

// The setup page: conversations with their search on the left; themes, goal and period on the
// right; the error of the last failed run, the status and the run button below.
class EvidenceSetupPage : public QWidget {
    Q_OBJECT
public:
    // Asks for a day (for the start or the end) starting at `initial`; `picked` runs only on a choice.
    using PickDay = std::function<void(bool start, QDate initial, std::function<void(QDate)> picked)>;

    EvidenceSetupPage(evidence::EvidenceState& state, PickDay pickDay, QWidget* parent = nullptr);

    // The eight theme texts of the catalog in their fixed order.
    static QStringList themes();

    // Brings every control in line with the state.
    void refresh();
    QLineEdit* sourceSearch() const { return _search; }
    QPlainTextEdit* goalField() const { return _goal; }
    QPushButton* runButton() const { return _run; }
    QListWidget* sourceList() const { return _list; }
    QLabel* statusLabel() const { return _status; }

signals:
    void runRequested();

private:
    // The page's sections, each with its own connections.
    QLabel* intro();
    QVBoxLayout* conversationsColumn();
    QScrollArea* lookForColumn();
    FlowRow* themeChips(QWidget* parent);
    void addGoalField(QVBoxLayout* column, QWidget* parent);
    QHBoxLayout* periodRow(QWidget* parent);
    QHBoxLayout* statusRow();

    void fillSources();
    void pick(bool start);

    evidence::EvidenceState& _state;
    PickDay _pickDay;
    QVBoxLayout* _leftColumn;
    SectionLabel* _who = nullptr;
    QLineEdit* _search;
    QListWidget* _list;
    QList<QPushButton*> _chips;
    QPlainTextEdit* _goal;
    QLabel* _counter;
    QPushButton* _from;
    QPushButton* _to;
    QPushButton* _clear;
    Notice* _error = nullptr;
    QWidget* _errorSlot;
    QLabel* _status;
    QPushButton* _run;
    bool _filling = false;
};

// The user text of a failed run's error code.
QString evidenceErrorText(const assistant::AiAnswer& answer);

}
