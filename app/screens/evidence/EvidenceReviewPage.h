#pragma once

#include "evidence/EvidenceState.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSpacerItem;
class QStackedWidget;
class QVBoxLayout;

namespace tw {

class EvidenceReviewModel;
class Notice;

// The review page: the count and advice, the search with the tick buttons, the items, and the
// back and generate buttons. A failed build shows its error here.
class EvidenceReviewPage : public QWidget {
    Q_OBJECT
public:
    EvidenceReviewPage(evidence::EvidenceState& state, QWidget* parent = nullptr);

    // Shows the state's items under its review search; `buildError` is the last build's failure.
    void refresh(const QString& buildError = QString());
    static evidence::EvidenceDates dates();

    QLineEdit* search() const { return _search; }
    QPushButton* generateButton() const { return _generate; }
    QListView* list() const { return _list; }

signals:
    void backRequested();
    void generateRequested();

private:
    // The page's sections, each with its own connections.
    void addHeading(QVBoxLayout* column);
    QWidget* tools();
    QStackedWidget* body();
    QHBoxLayout* bottomRow();

    void showItems();
    void setShownKeep(bool keep);
    void updateCounts();

    evidence::EvidenceState& _state;
    QSpacerItem* _above;
    QLabel* _heading;
    QLabel* _advice;
    QWidget* _tools;
    QLineEdit* _search;
    QPushButton* _check;
    QPushButton* _uncheck;
    QLabel* _shownCount;
    QStackedWidget* _body;
    QListView* _list;
    EvidenceReviewModel* _model;
    QLabel* _noMatch;
    QWidget* _errorSlot;
    Notice* _error = nullptr;
    QPushButton* _generate;
    std::vector<size_t> _shown;
};

}
