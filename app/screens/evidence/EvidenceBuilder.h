#pragma once

#include "assistant/AssistantService.h"
#include "evidence/EvidenceState.h"
#include "screens/evidence/EvidenceSetupPage.h"
#include "widgets/Overlay.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QToolButton;

namespace tw {

class EvidenceReviewPage;

// The evidence builder dialog: setup, running, review, building and done, over one EvidenceState.
// While it runs or builds it has no close button and refuses Escape and clicks outside. Work that
// ends after the dialog closed is dropped.
class EvidenceBuilder : public QWidget {
    Q_OBJECT
public:
    using CaptureDone = std::function<void(std::optional<QByteArray> png)>;
    // Renders a message of a source to PNG (one capture at a time).
    using Capture = std::function<void(const evidence::EvidenceSource& source, const report::MessageRow* row, CaptureDone done)>;
    using Reveal = std::function<void(const QString& path)>;

    EvidenceBuilder(std::vector<evidence::EvidenceSource> sources, const QStringList& preselected, Capture capture,
                    Reveal reveal, EvidenceSetupPage::PickDay pickDay = {}, QWidget* parent = nullptr);
    ~EvidenceBuilder() override;

    evidence::EvidenceState& state() { return _state; }
    EvidenceSetupPage* setupPage() const { return _setup; }
    EvidenceReviewPage* reviewPage() const { return _review; }
    // The error of the last failed build, shown on the review page.
    const QString& buildError() const { return _buildError; }

    // How the opener shows the dialog: 860 × 760 at most, closed only by its close button.
    static OverlayOptions overlayOptions();
    // Set by the opener: the overlay that shows the dialog.
    void setOverlay(Overlay* overlay);

    // Runs the analysis; `then` runs when the answer has been taken (not when the dialog closed).
    void run(std::function<void()> then = {});
    // Builds the PDF of the kept items: to `to` when given, else to a path asked with the save
    // dialog. `then` gets whether the file was written and the error when it was not.
    void build(std::optional<QString> to = std::nullopt, std::function<void(bool written, const QString& error)> then = {});
    // Shows the state's step.
    void refresh();

signals:
    void closeRequested();

private:
    void capture(std::shared_ptr<std::vector<std::optional<QByteArray>>> captures, std::vector<assistant::EvidenceItem> kept,
                 QString path, std::function<void(bool, const QString&)> then);
    void writePdf(std::vector<std::optional<QByteArray>> captures, const std::vector<assistant::EvidenceItem>& kept,
                  const QString& path, std::function<void(bool, const QString&)> then);
    QHBoxLayout* header();
    QWidget* waitingView();
    QWidget* doneView();

    evidence::EvidenceState _state;
    Capture _capture;
    Reveal _reveal;
    QPointer<Overlay> _overlay;
    QToolButton* _close;
    QStackedWidget* _pages;
    EvidenceSetupPage* _setup;
    QWidget* _waiting;
    QLabel* _waitingText;
    EvidenceReviewPage* _review;
    QWidget* _done;
    QLabel* _savedText;
    QString _buildError;
    assistant::AiCall _call;
};

}
