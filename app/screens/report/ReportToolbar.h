#pragma once

#include "records/Category.h"

#include <QDate>
#include <QWidget>

#include <optional>

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tw::report {

// Search field, the two date chips with their clear button, and the count: on one row when the
// field's hint and the chips' dates fit on it whole, else the chips and the count on a second row.
class ReportToolbar : public QWidget {
    Q_OBJECT
public:
    explicit ReportToolbar(QWidget* parent = nullptr);

    // Updates the texts; the field's text is written only when it differs (without signals).
    void setState(Category category, const QString& query, const std::optional<QDate>& from,
                  const std::optional<QDate>& to, const QString& count);

    QLineEdit* searchField() const { return _search; }
    // Puts the keyboard in the search field with its text selected.
    void focusSearch();
    QAction* clearSearchAction() const { return _clearSearch; }
    QPushButton* fromChip() const { return _from; }
    QPushButton* toChip() const { return _to; }
    QToolButton* clearDatesButton() const { return _clearDates; }
    QLabel* countLabel() const { return _count; }
    // Whether the chips and the count stand on a row of their own.
    bool twoRows() const { return _twoRows; }

signals:
    void queryEdited(const QString& text);
    void clearQuery();
    void pickFrom();
    void pickTo();
    void clearDates();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void styleChip(QPushButton* chip, bool set);
    // The width at which the field shows its whole hint.
    int searchWidthForHint() const;
    // Puts the controls on one row or two, as the width asks.
    void arrange();
    QHBoxLayout* _first;
    QHBoxLayout* _second;
    bool _twoRows = false;
    QLineEdit* _search;
    QAction* _clearSearch;
    QPushButton* _from;
    QPushButton* _to;
    QToolButton* _clearDates;
    QLabel* _count;
};

}
