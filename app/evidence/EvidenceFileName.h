#pragma once

#include <QString>

namespace tw::evidence {

// The proposed file name: `base`, " - ", the titles and ".pdf", with \ / : * ? " < > | and control
// characters (titles come from the backup) made "-".
QString suggestedPdfName(const QString& base, const QString& titles);

// The chosen path with ".pdf" appended unless it already ends so, in any case.
QString withPdfExtension(const QString& path);

// The part of a path after its last "/" or "\".
QString fileNameOf(const QString& path);

}
