#pragma once

#include <QWidget>

#include <functional>

namespace tw {

class EvidenceBuilder;
class ReportScreen;
class SnapshotRun;

// Opens the evidence builder over an explorer: every one-to-one SMS and WhatsApp conversation,
// unfiltered, those titled like the open conversation ticked, captures through the explorer's
// thread, and the screenshot mode's hooks.
class EvidenceOpener {
public:
    // Asks for the assistant's consent; done(true) when the builder may send.
    using EnsureConsent = std::function<void(QWidget* context, std::function<void(bool)> done)>;

    // Opens the builder on the screen's evidenceRequested, after the consent step (the assistant's
    // consent dialog). Without one, the builder opens in the screenshot mode or once consent was
    // given, and never otherwise. In the screenshot mode of `run` the builder takes its hooks.
    static void attach(ReportScreen* screen, EnsureConsent ensure = {}, SnapshotRun* run = nullptr);
    // After consent: the builder shown in an overlay, or null when the backup is not loaded.
    static void open(ReportScreen* screen, const EnsureConsent& ensure, SnapshotRun* run = nullptr,
                     std::function<void(EvidenceBuilder*)> opened = {});
};

}
