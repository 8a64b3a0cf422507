#pragma once

#include "report/Convo.h"
#include "theme/EmojiText.h"

#include <QAbstractListModel>
#include <QCache>
#include <QDateTime>
#include <QListView>
#include <QStyledItemDelegate>

namespace tw::report {

// The listed conversations; the open one is marked selected.
class ConvoListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, SelectedRole };
    void setConvos(const ConvoList& convos, const QString& openKey);
    // Whether the list holds these conversations as they are now (each with its title and newest
    // message) with the same one open.
    bool holds(const ConvoList& convos, const QString& openKey) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const Convo* convo(int i) const { return _convos[size_t(i)]; }
    const ConvoList& convos() const { return _convos; }
    const QString& openKey() const { return _openKey; }

private:
    // What a tile shows of its conversation.
    struct Shown {
        QString title;
        const MessageRow* last = nullptr;
    };
    static Shown shownOf(const Convo& convo);
    ConvoList _convos;
    std::vector<Shown> _shown;
    QString _openKey;
};

// One conversation tile: avatar, title, the short time of the last message and its summary.
class ConvoTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The summary line of a tile: the last message, inside "You: …" when the owner sent it.
    static QString lastLine(const Convo& convo);
    static constexpr int kHeight = 70;
    // "Now" for the short times (tests fix it).
    QDateTime now;

private:
    // A tile's title and summary lines as painted: cut to their room and laid out once.
    struct Texts {
        QString title, summary;  // as asked for
        QFont titleFont, lineFont;
        qreal titleRoom = -1, lineRoom = -1;
        PreparedLine titleLine, first, second;
    };
    const Texts& textsOf(const Convo& convo, const QFont& titleFont, qreal titleRoom, const QFont& lineFont,
                         qreal lineRoom) const;
    mutable QCache<const Convo*, Texts> _texts{512};
};

class ConvoListView : public QListView {
    Q_OBJECT
public:
    explicit ConvoListView(QWidget* parent = nullptr);
    // Shows the conversations; a list of the same data shown as it is stays as it is. A new
    // `generation` of the data lays the list out again whatever it holds.
    void setConvos(const ConvoList& convos, const QString& openKey, quint64 generation = 0);
    ConvoListModel* listModel() const { return _model; }
    ConvoTileDelegate* tileDelegate() const { return _delegate; }

signals:
    void chosen(const QString& key);

protected:
    // Moving the current row with the keyboard, Return or Space open that conversation, as a click does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void chooseCurrent();

    ConvoListModel* _model;
    ConvoTileDelegate* _delegate;
    quint64 _generation = 0;
};

}
