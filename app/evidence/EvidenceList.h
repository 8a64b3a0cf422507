#pragma once

#include "evidence/EvidenceState.h"

#include <QByteArray>

namespace tw::evidence {

// The item list of the screenshot mode: a JSON array indented by two blanks, one object per item
// (kept or not) with keep, force, date (local, milliseconds, no zone, or null), source,
// conversation, author, text, theme and why, in this order.
QByteArray itemListJson(const EvidenceState& state, const QString& me);

// The local date of a record as the list writes it.
QString listDate(const report::MessageRow& row);

}
