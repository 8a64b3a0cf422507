#pragma once

#include <QWidget>

class QHBoxLayout;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tw {
class ElidedLabel;
}

namespace tw::report {

// The explorer's header: back button, the device name and backup line, and the actions. Below
// kCompactWidth of its own width, or when their labels would leave the device name less than its
// width (at most kTitleRoom), the actions are icon buttons whose tooltip is their label.
class ReportHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCompactWidth = 720;
    static constexpr int kTitleRoom = 240;

    explicit ReportHeader(const QString& deviceName, QWidget* parent = nullptr);

    void setSubtitle(const QString& subtitle);
    struct Actions {
        bool shown = false;      // once loaded
        bool messaging = false;  // sms or whatsapp
        bool askAi = false;      // enabled states
        bool exports = false;
        bool media = false;
    };
    void setActions(const Actions& actions);
    bool isCompact() const { return _compact; }

    QToolButton* backButton() const { return _back; }
    QPushButton* askAiButton() const { return _askAi; }
    QPushButton* evidenceButton() const { return _evidence; }
    QPushButton* csvButton() const { return _csv; }
    QPushButton* pdfButton() const { return _pdf; }
    QPushButton* mediaButton() const { return _media; }
    QMenu* mediaMenu() const { return _mediaMenu; }
    ElidedLabel* titleLabel() const { return _title; }
    ElidedLabel* subtitleLabel() const { return _subtitle; }

signals:
    void back();
    void askAi();
    void evidence();
    void exportCsv();
    void exportPdf();
    void exportMedia(bool all);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* makeBackButton();
    QVBoxLayout* names(const QString& deviceName);
    QHBoxLayout* actions();
    void addMediaMenu();
    void applyCompact();
    void updateCompact(int width);
    int labelledActionsWidth() const;
    QPushButton* action(const QString& icon, const QString& label, bool filled);

    QToolButton* _back;
    ElidedLabel* _title;
    ElidedLabel* _subtitle;
    QHBoxLayout* _actionsRow;
    QPushButton* _askAi;
    QPushButton* _evidence;
    QPushButton* _csv;
    QPushButton* _pdf;
    QPushButton* _media;
    QMenu* _mediaMenu;
    bool _compact = false;
};

}
