/*
 * Declares a passive progress widget: the code that runs the export feeds it counts through
 * setProcessed and acts on stopRequested itself.
 */
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tw {
class Meter;
}

namespace tw::photos {

// The photo export's progress: title, bar, "n / total files" and Stop.
class PhotoExportDialog : public QWidget {
    Q_OBJECT
public:
    explicit PhotoExportDialog(qsizetype total, QWidget* parent = nullptr);

    // Takes the absolute number of files handled so far, not an increment.
    void setProcessed(qsizetype processed);
    QPushButton* stopButton() const { return _stop; }
    QString progressText() const;

signals:
    void stopRequested();
    void processedChanged(qsizetype processed);

private:
    qsizetype _total;
    Meter* _bar;
    QLabel* _text;
    QPushButton* _stop;
};

}
