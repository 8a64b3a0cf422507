/*
 * Checks how SnapshotSettings turns environment variables into typed values, and that a
 * SnapshotRun keeps the values it was made with. Each table row sets one variable, with or without
 * ZQ_SNAPSHOT to switch the mode on, and names the setting to look at; render then picks the
 * getter and turns its value into text to compare. The table works on an environment object of its
 * own, while the last test changes the real environment of the process.
 */
#include "platform/SnapshotRun.h"
#include "platform/SnapshotSettings.h"

#include <QtTest>

using tw::SnapshotRun;
using tw::SnapshotSettings;

namespace {

// The quotes keep a present but empty string, shown as "", apart from an absent one, shown as
// none.
QString show(const std::optional<QString>& v)
{
    return v ? QStringLiteral("\"%1\"").arg(*v) : QStringLiteral("none");
}

template <class T>
QString showNumber(const std::optional<T>& v)
{
    // For a floating-point value QString::number gives up to six significant digits without
    // trailing zeros, so 1e3 is expected as "1000" and 120.5 as "120.5".
    return v ? QString::number(*v) : QStringLiteral("none");
}

// One setting of the table as text, so that rows of different types share one table.
QString render(const SnapshotSettings& s, const QString& setting)
{
    if (setting == u"mode")
        return s.modeOn() ? QStringLiteral("on") : QStringLiteral("off");
    if (setting == u"path")
        return show(s.snapshotPath());
    if (setting == u"wait")
        return QString::number(s.snapshotWait());
    if (setting == u"size") {
        const auto& size = s.snapshotSize();
        return size ? QStringLiteral("%1x%2").arg(size->width()).arg(size->height()) : QStringLiteral("none");
    }
    if (setting == u"dark")
        return s.snapshotDark() ? QStringLiteral("true") : QStringLiteral("false");
    if (setting == u"dir")
        return show(s.snapshotDir());
    if (setting == u"page")
        return s.snapshotPage();
    if (setting == u"pct")
        return showNumber(s.snapshotPct());
    if (setting == u"device")
        return s.snapshotDevice() ? QStringLiteral("true") : QStringLiteral("false");
    if (setting == u"problem")
        return show(s.snapshotProblem());
    if (setting == u"search")
        return show(s.snapshotSearch());
    if (setting == u"from") {
        const auto& from = s.snapshotFrom();
        // Qt::ISODate adds no offset to a local time, so the expected texts carry none.
        return from ? from->toString(Qt::ISODate) : QStringLiteral("none");
    }
    if (setting == u"scroll")
        return showNumber(s.snapshotScroll());
    if (setting == u"view")
        return showNumber(s.snapshotView());
    if (setting == u"themes") {
        QStringList parts;
        for (int n : s.snapshotEvidenceThemes())
            parts.append(QString::number(n));
        return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    if (setting == u"run")
        return s.snapshotEvidenceRun() ? QStringLiteral("true") : QStringLiteral("false");
    if (setting == u"keep")
        return s.snapshotEvidenceKeepAi() ? QStringLiteral("true") : QStringLiteral("false");
    // No row expects this text, so a misspelt setting name fails its comparison.
    return QStringLiteral("?");
}

}

class TestSnapshotSettings : public QObject {
    Q_OBJECT
private slots:
    void settings_data()
    {
        QTest::addColumn<bool>("modeOn");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected");

        // Mode off: only the ungated variables act.
        QTest::newRow("off: wait") << false << "ZQ_WAIT" << "3" << "wait" << "8";
        QTest::newRow("off: pct") << false << "ZQ_PCT" << "40" << "pct" << "none";
        QTest::newRow("off: device") << false << "ZQ_DEVICE" << "1" << "device" << "false";
        QTest::newRow("off: size") << false << "ZQ_SIZE" << "1280x800" << "size" << "none";
        // ZQ_DARK, ZQ_DIR, ZQ_PAGE and ZQ_EVIDENCE_RUN act even with the mode off. The wait,
        // percentage, device and size above ignore their variables and give 8, none, false and
        // none.
        QTest::newRow("off: dark") << false << "ZQ_DARK" << "1" << "dark" << "true";
        QTest::newRow("off: dir") << false << "ZQ_DIR" << "/data/backups" << "dir" << "\"/data/backups\"";
        QTest::newRow("off: page") << false << "ZQ_PAGE" << "library" << "page" << "library";
        QTest::newRow("off: evidence run") << false << "ZQ_EVIDENCE_RUN" << "0" << "run" << "false";
        QTest::newRow("off: path") << false << "ZQ_WAIT" << "1" << "path" << "none";

        // The presence of ZQ_SNAPSHOT switches the mode on, even when its value is empty.
        QTest::newRow("empty snapshot path") << false << "ZQ_SNAPSHOT" << "" << "mode" << "on";
        QTest::newRow("empty dir means default") << true << "ZQ_DIR" << "" << "dir" << "\"\"";
        // The variable is an unrelated one, so the row shows the page used when ZQ_PAGE is not
        // set.
        QTest::newRow("page absent") << true << "ZQ_OTHER" << "x" << "page" << "backup";

        // Text that is not a whole number gives the default of 8, whereas a number out of range is
        // moved to the nearest bound: -5 becomes 0.
        QTest::newRow("wait letters") << true << "ZQ_WAIT" << "abc" << "wait" << "8";
        QTest::newRow("wait empty") << true << "ZQ_WAIT" << "" << "wait" << "8";
        QTest::newRow("wait plain") << true << "ZQ_WAIT" << "3" << "wait" << "3";
        QTest::newRow("wait signed") << true << "ZQ_WAIT" << "+3" << "wait" << "3";
        // A sign is accepted, as in the row above, but a leading blank makes the value unusable.
        QTest::newRow("wait blank") << true << "ZQ_WAIT" << " 3" << "wait" << "8";
        QTest::newRow("wait fraction") << true << "ZQ_WAIT" << "2.5" << "wait" << "8";
        QTest::newRow("wait negative") << true << "ZQ_WAIT" << "-5" << "wait" << "0";
        // Too large for a 64-bit integer, yet still treated as a number: the result is the upper
        // bound of 86400, not the default.
        QTest::newRow("wait huge") << true << "ZQ_WAIT" << "99999999999999999999999" << "wait" << "86400";

        QTest::newRow("size") << true << "ZQ_SIZE" << "1280x800" << "size" << "1280x800";
        QTest::newRow("size times sign") << true << "ZQ_SIZE" << "1280\u00D7800" << "size" << "none";
        QTest::newRow("size unit") << true << "ZQ_SIZE" << "1280x800px" << "size" << "none";
        QTest::newRow("size upper X") << true << "ZQ_SIZE" << "1280X800" << "size" << "none";
        QTest::newRow("size zero side") << true << "ZQ_SIZE" << "0x800" << "size" << "none";
        QTest::newRow("size largest") << true << "ZQ_SIZE" << "8192x10" << "size" << "8192x10";
        // A side above 8192 drops the whole size; it is not reduced to the limit the way a
        // percentage is.
        QTest::newRow("size too large") << true << "ZQ_SIZE" << "8193x10" << "size" << "none";
        QTest::newRow("size enormous") << true << "ZQ_SIZE" << "100000000000x5" << "size" << "none";

        QTest::newRow("pct") << true << "ZQ_PCT" << "40" << "pct" << "40";
        // Numbers are held within 0 to 100, so 250 gives 100 and -3 gives 0; a word gives no value
        // at all.
        QTest::newRow("pct above") << true << "ZQ_PCT" << "250" << "pct" << "100";
        QTest::newRow("pct below") << true << "ZQ_PCT" << "-3" << "pct" << "0";
        QTest::newRow("pct word") << true << "ZQ_PCT" << "half" << "pct" << "none";

        // Only the exact text "1" turns the flag on: neither "true" nor "1 " with a blank does.
        QTest::newRow("dark word") << true << "ZQ_DARK" << "true" << "dark" << "false";
        QTest::newRow("dark blank") << true << "ZQ_DARK" << "1 " << "dark" << "false";
        QTest::newRow("device exact") << true << "ZQ_DEVICE" << "1" << "device" << "true";
        QTest::newRow("device other") << true << "ZQ_DEVICE" << "yes" << "device" << "false";
        QTest::newRow("keep ai") << true << "ZQ_EVIDENCE_KEEP" << "ai" << "keep" << "true";
        QTest::newRow("keep AI") << true << "ZQ_EVIDENCE_KEEP" << "AI" << "keep" << "false";
        // This flag works the other way round from dark and device: "no" leaves it true, while "0"
        // in the mode-off rows makes it false.
        QTest::newRow("run other") << true << "ZQ_EVIDENCE_RUN" << "no" << "run" << "true";

        QTest::newRow("problem untrimmed") << true << "ZQ_PROBLEM" << " tool" << "problem" << "\" tool\"";
        QTest::newRow("search kept") << true << "ZQ_SEARCH" << "" << "search" << "\"\"";

        // Entries that are not plain numbers are left out and the others keep their order. In the
        // next row the empty entry and " 4" with its blank are dropped.
        QTest::newRow("themes") << true << "ZQ_EVIDENCE_THEMES" << "2,x,5" << "themes" << "[2,5]";
        QTest::newRow("themes gaps") << true << "ZQ_EVIDENCE_THEMES" << "1,,3, 4" << "themes" << "[1,3]";

        // A date without a time means midnight.
        QTest::newRow("from date") << true << "ZQ_FROM" << "2024-03-05" << "from" << "2024-03-05T00:00:00";
        // 10:00 UTC is expected as 11:00, which holds for a local zone one hour ahead of UTC in
        // March.
        QTest::newRow("from utc") << true << "ZQ_FROM" << "2024-03-05T10:00:00Z" << "from" << "2024-03-05T11:00:00";
        // 10:00 at -04:00 is 14:00 UTC, expected as 16:00: the same zone is two hours ahead in
        // July. A blank may stand in place of the "T".
        QTest::newRow("from offset") << true << "ZQ_FROM" << "2024-07-05 10:00:00-04:00" << "from"
                                     << "2024-07-05T16:00:00";
        QTest::newRow("from no date") << true << "ZQ_FROM" << "05/03/2024" << "from" << "none";
        QTest::newRow("from impossible") << true << "ZQ_FROM" << "2024-02-30" << "from" << "none";

        QTest::newRow("scroll") << true << "ZQ_SCROLL" << "120.5" << "scroll" << "120.5";
        QTest::newRow("scroll exponent") << true << "ZQ_SCROLL" << "1e3" << "scroll" << "1000";
        // Qt's own number parsing accepts "inf", so this value needs to be refused separately.
        QTest::newRow("scroll word") << true << "ZQ_SCROLL" << "inf" << "scroll" << "none";
        QTest::newRow("view") << true << "ZQ_VIEW" << "4" << "view" << "4";
        QTest::newRow("view word") << true << "ZQ_VIEW" << "four" << "view" << "none";
    }

    void settings()
    {
        QFETCH(bool, modeOn);
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        // Starts empty, so variables set on the machine that runs the tests cannot change a row.
        QProcessEnvironment env;
        if (modeOn)
            env.insert(QStringLiteral("ZQ_SNAPSHOT"), QStringLiteral("/tmp/out.png"));
        env.insert(variable, value);
        const SnapshotSettings settings(env);
        QCOMPARE(render(settings, setting), expected);
    }

    void valuesAreFixedWhenTheRunIsMade()
    {
        qputenv("ZQ_SNAPSHOT", "/tmp/out.png");
        qputenv("ZQ_WAIT", "3");
        const SnapshotRun run(SnapshotSettings(QProcessEnvironment::systemEnvironment()));
        QCOMPARE(run.settings().snapshotWait(), 3);
        qputenv("ZQ_WAIT", "5");
        // ZQ_PCT is set for the first time after the run was made, so it must still read as
        // absent, just as the changed ZQ_WAIT must still read 3.
        qputenv("ZQ_PCT", "70");
        // Every value was read at the start: later changes of the environment have no effect.
        QCOMPARE(run.settings().snapshotWait(), 3);
        QCOMPARE(run.settings().snapshotPct(), std::optional<int>());
        // qputenv changes the whole process, so the variables are taken out again.
        qunsetenv("ZQ_SNAPSHOT");
        qunsetenv("ZQ_WAIT");
        qunsetenv("ZQ_PCT");
    }
};

QTEST_GUILESS_MAIN(TestSnapshotSettings)
#include "tst_snapshot_settings.moc"
