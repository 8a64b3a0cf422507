#pragma once

class QString;
class QWidget;

namespace tw {

// Opens a file of the backup in the system's application (media::MediaFiles::open). When it cannot,
// the failure is logged and its text shown on the snack bar of the surface that holds `from`.
void openMediaFile(QWidget* from, const QString& path, const QString& ext);

}
