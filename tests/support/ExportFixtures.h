#pragma once

#include "records/Records.h"

namespace tw::test {

// A small backup result with records of every category that exercise the export cells: names
// added to numbers, French value words, media placeholders, texts that need quoting or look like
// formulas, and é, € and ★.
BackupResult exportSample();

}
