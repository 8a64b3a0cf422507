/*
 * Lays a read-only editor over painted text so that the text can be selected, and keeps at most
 * one such editor per SelectableCopy. The opening function copies the painted font, colours and
 * line step, then shows the editor and gives it the focus. From then on the editor ends itself on
 * Escape or on losing the focus, and the holder's guarded pointer turns null once it is gone.
 */
#include "screens/report/SelectableOverlay.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextFrame>

namespace tw::report {

namespace {

class SelectableText : public QTextEdit {
public:
    using QTextEdit::QTextEdit;
    // The full text behind a shortened one; when empty, copying works as in a plain editor.
    QString whole;

protected:
    QMimeData* createMimeDataFromSelection() const override
    {
        const QTextCursor c = textCursor();
        // The document counts its closing paragraph mark as a character: "abc" has 4, and
        // selecting all of it ends at 3. Any smaller selection copies just what is selected.
        if (whole.isEmpty() || c.selectionStart() > 0 || c.selectionEnd() < document()->characterCount() - 1)
            return QTextEdit::createMimeDataFromSelection();
        auto* data = new QMimeData;
        data->setText(whole);
        return data;
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QTextEdit::focusOutEvent(e);
        // The context menu takes the focus as a popup, and the editor must outlive it for its Copy
        // to work. Deletion is deferred because the editor is still handling its own event.
        if (e->reason() != Qt::PopupFocusReason)
            deleteLater();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape) {
            deleteLater();
            // Returning here keeps Escape from being passed on to the parent.
            return;
        }
        QTextEdit::keyPressEvent(e);
    }
};

}

QTextEdit* openSelectableOverlay(QWidget* parent, const QRect& rect, const QString& text, const QFont& font,
                                 const QColor& ink, const QColor& fill, qreal lineStep, const QString& whole)
{
    auto* edit = new SelectableText(parent);
    edit->whole = whole;
    edit->setObjectName(QStringLiteral("selectableText"));
    edit->setReadOnly(true);
    edit->setAcceptRichText(false);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Without the default margin the text starts at the edge of the rectangle.
    edit->document()->setDocumentMargin(0);
    edit->setFont(font);
    // CR LF is one break, as in the painted text (the document would make two paragraphs of it).
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    edit->setPlainText(plain);
    // Lines at the painted step, each line's box centred in it as the painter does.
    QTextCursor all(edit->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setLineHeight(lineStep, QTextBlockFormat::FixedHeight);
    all.mergeBlockFormat(block);
    QTextFrameFormat frame = edit->document()->rootFrame()->frameFormat();
    // A step of 20 with a font 16 high gives a margin of 2; a font taller than the step gives 0.
    frame.setTopMargin(qMax<qreal>(0, (lineStep - QFontMetricsF(font).height()) / 2));
    edit->document()->rootFrame()->setFrameFormat(frame);
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, fill);
    pal.setColor(QPalette::Text, ink);
    edit->setPalette(pal);
    edit->setStyleSheet(QStringLiteral("QTextEdit { background: %1; color: %2; border: none; }")
                            .arg(fill.name(QColor::HexArgb), ink.name(QColor::HexArgb)));
    edit->setGeometry(rect);
    edit->show();
    // The focus is needed from the start, since losing it is what closes the editor.
    edit->setFocus(Qt::MouseFocusReason);
    return edit;
}

void SelectableCopy::open(QWidget* parent, const QRect& rect, const QString& text, const QFont& font,
                          const QColor& ink, const QColor& fill, qreal lineStep, const QString& whole)
{
    close();
    _edit = openSelectableOverlay(parent, rect, text, font, ink, fill, lineStep, whole);
}

void SelectableCopy::close()
{
    // The pointer is already null if the editor has deleted itself, and asking twice for a
    // deferred deletion does no harm.
    if (_edit)
        _edit->deleteLater();
    _edit = nullptr;
}

}
