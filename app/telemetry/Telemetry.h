#pragma once

#include "net/ServerAddress.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>

namespace tw {

class ProcessServices;

// Anonymous usage events: fire-and-forget posts to {serverBase}/api/event. Every call comes from the
// UI thread; nothing waits for a post and every failure is ignored.
class Telemetry {
public:
    // An event's properties in wire order: booleans, integers, one-decimal numbers or texts.
    using Properties = nlohmann::ordered_json;

    static bool enabled();
    // "microsoft_store" when the executable runs from the store's folder, else "installateur".
    static const QString& source();

    // Reads the switch stats.enabled (on when absent). A screenshot run posts nothing.
    static void load(bool snapshotRun = false);
    // Writes the first-launch flag on the first launch, then sends "lancement".
    static void launch();
    static void send(const QString& name, Properties properties);
    // As send, at most once per run for a key; the key is used up even when nothing is posted.
    static void sendOnce(const QString& key, const QString& name, Properties properties);
    // Sets the switch at once, then saves it; false when the preference could not be written.
    [[nodiscard]] static bool setEnabled(bool value);

    // Bytes as gigabytes rounded to one decimal, halves away from zero.
    static double gigabytes(qint64 bytes);
    // The compact JSON body of an event, common properties included.
    static QByteArray body(const QString& name, const Properties& properties);

    static constexpr const char* kVersion = TW_VERSION;

    // Posts still under way.
    static int pendingPosts();
    // The limits of a post: for connecting, and for the whole reply.
    static constexpr std::chrono::milliseconds kConnectTimeout{10000};
    static constexpr std::chrono::milliseconds kReplyTimeout{15000};

private:
    friend class ProcessServices;
    // Switched on, no once-key used, not a screenshot run, with these limits; posts under way go on.
    static void reset(std::chrono::milliseconds connect, std::chrono::milliseconds reply);
    static void post(const QString& name, const Properties& properties);
};

}
