#include "widgets/DialogParts.h"

#include "widgets/ElidedLabel.h"
#include "widgets/IconFont.h"
#include "widgets/IconGlyph.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

namespace tw {

namespace {

void collectFocusable(const QLayout* layout, QList<QWidget*>& out)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) {
            if (w->focusPolicy() & Qt::TabFocus)
                out << w;
            if (w->layout())
                collectFocusable(w->layout(), out);
        } else if (const QLayout* sub = item->layout()) {
            collectFocusable(sub, out);
        }
    }
}

class ReturnPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
};

}

void orderTabsByLayout(QWidget* root)
{
    if (!root->layout())
        return;
    QList<QWidget*> order;
    collectFocusable(root->layout(), order);
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

void pressButtonsOnReturn(QWidget* root)
{
    auto* filter = new ReturnPresses(root);
    for (QPushButton* button : root->findChildren<QPushButton*>())
        button->installEventFilter(filter);
}

QHBoxLayout* dialogTitleRow(const QString& icon, ColorRef iconColour, const QString& title)
{
    auto* label = new ElidedLabel(title);
    label->setTextFont(appFont(17, QFont::Bold));
    label->setMaxLines(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new IconGlyph(icon, 22, iconColour), 0, Qt::AlignTop);
    row->addWidget(label, 1);
    return row;
}

ElidedLabel* dialogParagraph(const QString& text, qreal px, ColorRef colour)
{
    auto* label = new ElidedLabel(text);
    label->setTextFont(appFont(px));
    label->setColor(colour);
    label->setMaxLines(0);
    label->setLineHeight(1.45);
    return label;
}

void makePasswordField(QLineEdit* field, const QString& hint)
{
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(hint);
    field->addAction(glyphIcon(QStringLiteral("key"), 18, Theme::instance().colors().textTertiary),
                     QLineEdit::LeadingPosition);
}

}
