#pragma once

#include "records/Records.h"

#include <QString>

namespace tw::report {

// The read's failure of a category: its `errors` entry, or null when the category was read.
const CategoryError* categoryFailure(const BackupResult& result, Category category);

// What the explorer says of a failure: the text of its error, else its code.
QString failureReason(const CategoryError& error);

}
