#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tw {
class Meter;
}

namespace tw::report {

// The content of the media export's progress dialog: title, bar, "n / total files" and Stop.
class MediaExportDialog : public QWidget {
    Q_OBJECT
public:
    // The progress line for (processed, total).
    using Progress = std::function<QString(qint64 processed, qint64 total)>;

    explicit MediaExportDialog(qsizetype total, QWidget* parent = nullptr);
    // The same dialog with other texts (the photo export's).
    MediaExportDialog(qsizetype total, const QString& title, const QString& stop, Progress progress,
                      QWidget* parent = nullptr);

    void setProcessed(qsizetype processed);
    QPushButton* stopButton() const { return _stop; }
    QString progressText() const;

signals:
    void stopRequested();
    void processedChanged(qsizetype processed);

private:
    qsizetype _total;
    Progress _progress;
    Meter* _bar;
    QLabel* _text;
    QPushButton* _stop;
};

}
