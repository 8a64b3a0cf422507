#include "entry.h"

#include "l10n/LocaleController.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace tw {

int startApplication(QWidget* window)
{
    l10n::LocaleController::instance().load();
    auto* layout = new QVBoxLayout(window);
    auto* label = new QLabel(window);
    label->setTextFormat(Qt::PlainText);
    label->setText(l10n::tr().homeNavBackup());
    layout->addWidget(label);
    return 0;
}

}
