#include "widgets/EmojiLineEdit.h"

#include "theme/EmojiText.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QLineEdit>

namespace tw {

namespace {

// A line edit takes formats for its text only from an input method's event, whose positions count
// from the cursor; an event without text changes nothing else.
void applyFormats(QLineEdit* field)
{
    QList<QInputMethodEvent::Attribute> attributes;
    const int cursor = field->cursorPosition();
    for (const QTextLayout::FormatRange& range : emojiFormats(field->text(), field->font()))
        attributes.append({QInputMethodEvent::TextFormat, range.start - cursor, range.length, range.format});
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(field, &event);
}

// Before the field paints a text it has not formatted yet (however it came: typed, set with its
// signals blocked, pasted), its formats are set.
class EmojiFormatter : public QObject {
public:
    explicit EmojiFormatter(QLineEdit* field)
        : QObject(field)
        , _field(field)
    {
        field->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // (The formats' places are kept from the cursor the event was read at: moving the cursor
        // moves none of them.)
        if (watched == _field && event->type() == QEvent::Paint && !_applying && _field->text() != _formatted) {
            _applying = true;
            applyFormats(_field);
            _formatted = _field->text();
            _applying = false;
        }
        return false;
    }

private:
    QLineEdit* _field;
    QString _formatted;
    bool _applying = false;
};

}

void keepEmojiWhole(QLineEdit* field)
{
    new EmojiFormatter(field);
}

}
