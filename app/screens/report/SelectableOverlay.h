#pragma once

#include <QColor>
#include <QPointer>
#include <QFont>
#include <QRect>
#include <QString>

class QTextEdit;
class QWidget;

namespace tw::report {

// A read-only plain-text editor laid over painted text so that it can be selected and copied. It
// goes away on Escape or when it loses the focus to something outside it. Its lines follow each other
// at lineStep pixels, as the painted lines do. When `text` is the cut of a longer `whole`, copying
// all of it copies the whole.
QTextEdit* openSelectableOverlay(QWidget* parent, const QRect& rect, const QString& text, const QFont& font,
                                 const QColor& ink, const QColor& fill, qreal lineStep, const QString& whole = {});

// The one selectable copy a view lays over its painted text at a time: opening another closes it.
class SelectableCopy {
public:
    void open(QWidget* parent, const QRect& rect, const QString& text, const QFont& font, const QColor& ink,
              const QColor& fill, qreal lineStep, const QString& whole = {});
    void close();

private:
    QPointer<QTextEdit> _edit;
};

}
