#pragma once

#include "records/Records.h"

#include <QString>
#include <QStringList>

namespace tw::exports {

// A stored record value in the interface language ("Vidéo" → video, "(sans nom)" → no name…);
// any other value unchanged.
QString valueLabel(const QString& value);
QString directionLabel(MessageDirection direction);
QString directionLabel(CallDirection direction);
QString mediaLabel(MediaKind kind);

// The record fields a category shows and exports, in column order.
const QStringList& columnFields(Category category);
// The label of a column of a category; a field the category does not show is its own label.
QString columnLabel(Category category, const QString& field);

}
