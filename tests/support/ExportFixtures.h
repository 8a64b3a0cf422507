#pragma once

#include "records/Records.h"

namespace tw::test {

// A small backup result with records of every category that exercise the export cells: names
// added to numbers, French value words, media placeholders, texts that need quoting or look like
// formulas, and é, € and ★.
BackupResult exportSample();

// Messages written right to left: an Arabic conversation with a named contact, Latin names and a
// number inside the text, and a Hebrew one ending in "!".
BackupResult rightToLeftSample();

// The Arabic contact's name and number in rightToLeftSample.
inline const char* const kArabicName = "محمد العلي";
inline const char* const kArabicNumber = "+971501234567";


}
