// Device facts and the memory tier, the orientation restore, and the application version.
#include "device/app_info.h"
#include "device/desktop_device_channel.h"
#include "device/device_info.h"
#include "fake_device_channel.h"

#include <QtTest>

using namespace vorlu;
using vorlu::test::FakeChannel;

namespace {
// Packs the map into a single QVariant, the form in which the "memory" method answers.
ChannelReply memoryMap(QVariantMap map)
{
    return ChannelReply::answer(QVariant(map));
}
} // namespace

// Most tests here put prepared replies into a fake channel, let DeviceInfo read them in init() and
// then check the values derived from them. AppInfo is tested the same way, with a function in
// place of the channel.
class TstDeviceInfo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The tier and everything derived from it, driven by the channel's answers.
    void tierTable_data()
    {
        // The first two columns are what the channel replies; the others are what DeviceInfo must
        // make of it. "poster420" is the decode width for a poster 420 wide: 294 in the low tier
        // (times 0.7), 420 in the middle one and 567 in the high one (times 1.35).
        QTest::addColumn<ChannelReply>("isTv");
        QTest::addColumn<ChannelReply>("memory");
        QTest::addColumn<bool>("tv");
        QTest::addColumn<int>("totalMb");
        QTest::addColumn<QString>("tier");
        QTest::addColumn<int>("poster420");
        QTest::addColumn<bool>("heroBlur");
        QTest::addColumn<QString>("label");

        const auto no = ChannelReply::answer(false);
        const auto yes = ChannelReply::answer(true);
        // The upper edge of the low tier: 2600 still belongs to it, and one megabyte more is
        // already the middle tier.
        QTest::newRow("2600 low") << no << memoryMap({{"totalMb", 2600}, {"lowRam", false}}) << false << 2600
                                  << "low" << 294 << true << QStringLiteral("RAM 2600MB \u00B7 low");
        QTest::newRow("2601 mid") << no << memoryMap({{"totalMb", 2601}, {"lowRam", false}}) << false << 2601
                                  << "mid" << 420 << true << QStringLiteral("RAM 2601MB \u00B7 mid");
        // The fraction is cut off, not rounded. 4300.9 counts as 4300 and stays in the middle
        // tier, where 4301 would be high.
        QTest::newRow("4300 mid") << no << memoryMap({{"totalMb", 4300.9}}) << false << 4300 << "mid" << 420
                                  << true << QStringLiteral("RAM 4300MB \u00B7 mid");
        QTest::newRow("4301 high") << no << memoryMap({{"totalMb", 4301}}) << false << 4301 << "high" << 567
                                   << true << QStringLiteral("RAM 4301MB \u00B7 high");
        // Zero means that the size is not known. It gets the high tier rather than the low one,
        // and the label then shows neither a size nor a tier.
        QTest::newRow("0 high") << no << memoryMap({{"totalMb", 0}}) << false << 0 << "high" << 567 << true
                                << QStringLiteral("RAM ?");
        // The flag alone is enough for the low tier, whatever the size. The label still has no
        // tier in it because the size is missing.
        QTest::newRow("lowRam without memory") << no << memoryMap({{"lowRam", true}}) << false << 0 << "low"
                                               << 294 << true << QStringLiteral("RAM ?");
        // Only a real boolean counts. The text "true" is passed over, and 8000 decides.
        QTest::newRow("lowRam not exactly true")
            << no << memoryMap({{"totalMb", 8000}, {"lowRam", QStringLiteral("true")}}) << false << 8000
            << "high" << 567 << true << QStringLiteral("RAM 8000MB \u00B7 high");
        // A size of the wrong type spoils the whole answer: lowRam is true here and yet the tier
        // stays high.
        QTest::newRow("totalMb not a number ignored")
            << no << memoryMap({{"totalMb", QStringLiteral("2000")}, {"lowRam", true}}) << false << 0
            << "high" << 567 << true << QStringLiteral("RAM ?");
        QTest::newRow("no channel (this platform)")
            << ChannelReply::failure() << ChannelReply::failure() << false << 0 << "high" << 567 << true
            << QStringLiteral("RAM ?");
        QTest::newRow("TV none answer counts as no TV")
            << ChannelReply::answer({}) << ChannelReply::answer({}) << false << 0 << "high" << 567 << true
            << QStringLiteral("RAM ?");
        // On a TV the hero blur has an edge of its own inside the low tier: off at 1500, on again
        // at 1501. Off a TV it stays on even in the low tier, as the 2600 row shows.
        QTest::newRow("TV 1500: no hero blur")
            << yes << memoryMap({{"totalMb", 1500}}) << true << 1500 << "low" << 294 << false
            << QStringLiteral("RAM 1500MB \u00B7 low");
        QTest::newRow("TV 1501: hero blur") << yes << memoryMap({{"totalMb", 1501}}) << true << 1501 << "low"
                                            << 294 << true << QStringLiteral("RAM 1501MB \u00B7 low");
        // An unknown size is stored as 0, which must not be read as being under the TV's limit of
        // 1500.
        QTest::newRow("TV without memory: hero blur") << yes << ChannelReply::failure() << true << 0 << "high"
                                                      << 567 << true << QStringLiteral("RAM ?");
    }
    void tierTable()
    {
        QFETCH(ChannelReply, isTv);
        QFETCH(ChannelReply, memory);
        FakeChannel channel;
        channel.replies.insert(QStringLiteral("isTv"), isTv);
        channel.replies.insert(QStringLiteral("memory"), memory);
        DeviceInfo info(channel);
        // Before init() the answer is absent, which is not the same as "no TV".
        QVERIFY(!info.isTvValue().has_value());
        QCoro::waitFor(info.init());

        QTEST(info.isTv(), "tv");
        QTEST(info.totalMb(), "totalMb");
        QFETCH(QString, tier);
        // There are flags for two tiers only; the high tier is the case in which both are false.
        QCOMPARE(info.isLowRam(), tier == QLatin1String("low"));
        QCOMPARE(info.isMidRam(), tier == QLatin1String("mid"));
        QTEST(info.posterDecodeWidth(420), "poster420");
        QTEST(info.heroBlurEnabled(), "heroBlur");
        QTEST(info.perfLabel(), "label");
        // One question each, in this order. The checks above have called the getters already, so
        // this also shows that they do not go back to the channel.
        QCOMPARE(channel.calls, (QStringList{QStringLiteral("isTv"), QStringLiteral("memory")}));
    }

    // The desktop channel says the system's total memory, so the facts and the tier follow it; a
    // system that does not say leaves the size unreported. Every other method fails as before.
    void desktopChannel_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<int>("totalMb");
        QTest::addColumn<QString>("label");
        const qint64 mib = 1024 * 1024;
        QTest::newRow("16 GiB") << 16384 * mib << 16384 << QStringLiteral("RAM 16384MB \u00B7 high");
        // Bytes are divided down to whole megabytes, so the extra 5000 do not make it 4097.
        QTest::newRow("4 GiB and a bit")
            << 4096 * mib + 5000 << 4096 << QStringLiteral("RAM 4096MB \u00B7 mid");
        QTest::newRow("2 GiB") << 2048 * mib << 2048 << QStringLiteral("RAM 2048MB \u00B7 low");
        QTest::newRow("not said") << qint64(0) << 0 << QStringLiteral("RAM ?");
        // A negative size is treated like one that was not said, and does not end up as a negative
        // number of megabytes.
        QTest::newRow("nonsense") << qint64(-1) << 0 << QStringLiteral("RAM ?");
    }
    void desktopChannel()
    {
        QFETCH(qint64, bytes);
        // The function stands in for the system's own reading, so the rows do not depend on the
        // machine that runs them.
        DesktopDeviceChannel channel([bytes] { return bytes; });
        DeviceInfo info(channel);
        QCoro::waitFor(info.init());
        QTEST(info.totalMb(), "totalMb");
        QTEST(info.perfLabel(), "label");
        QVERIFY(!info.isTv());
        // lowRam() is the flag from the channel, not the tier. It stays false even in the 2 GiB
        // row, whose label says low.
        QVERIFY(!info.lowRam());
        QVERIFY(QCoro::waitFor(channel.invoke(QStringLiteral("isTv"))).failed);
        QVERIFY(QCoro::waitFor(channel.invoke(QStringLiteral("crashLog"))).failed);
    }

    // This machine's own total memory reaches the facts (Linux reports it).
    void systemMemoryIsRead()
    {
        DesktopDeviceChannel channel;
        DeviceInfo info(channel);
        QCoro::waitFor(info.init());
#ifdef Q_OS_LINUX
        // The real size differs from machine to machine, so this asks only for a plausible one,
        // and the next check leaves the tier out.
        QVERIFY2(info.totalMb() > 64, qPrintable(info.perfLabel()));
        QVERIFY(info.perfLabel().startsWith(QStringLiteral("RAM %1MB \u00B7 ").arg(info.totalMb())));
#else
        QCOMPARE(info.perfLabel(), QStringLiteral("RAM ?"));
#endif
    }

    // Poster widths round halves away from zero.
    void posterRounding()
    {
        FakeChannel channel;
        channel.replies.insert(QStringLiteral("memory"), memoryMap({{"totalMb", 2000}}));
        DeviceInfo low(channel);
        QCoro::waitFor(low.init());
        QCOMPARE(low.posterDecodeWidth(5), 4); // 3.5
        QCOMPARE(low.posterDecodeWidth(320), 224);
        // With no replies prepared the size is unknown, which gives the high tier and its factor
        // of 1.35: 900 becomes 1215.
        FakeChannel none;
        DeviceInfo high(none);
        QCoro::waitFor(high.init());
        QCOMPARE(high.posterDecodeWidth(10), 14); // 13.5
        QCOMPARE(high.posterDecodeWidth(900), 1215);
    }

    // The channel is read once per run, also when init overlaps itself.
    void secondInitAsksNothing()
    {
        FakeChannel channel;
        channel.replies.insert(QStringLiteral("isTv"), ChannelReply::answer(true));
        channel.replies.insert(QStringLiteral("memory"), memoryMap({{"totalMb", 3000}}));
        DeviceInfo info(channel);
        QCoro::waitFor(info.init());
        // Changed between the two calls so that a second reading would show: totalMb() would then
        // be 1000 instead of 3000.
        channel.replies.insert(QStringLiteral("memory"), memoryMap({{"totalMb", 1000}}));
        QCoro::waitFor(info.init());
        QCOMPARE(channel.calls.size(), 2);
        QCOMPARE(info.totalMb(), 3000);
        QVERIFY(info.isTv());
    }

    // Off a TV: the four orientations, then edge to edge; on a TV nothing.
    void restoreOrientations_data()
    {
        QTest::addColumn<bool>("tv");
        QTest::newRow("desktop") << false;
        QTest::newRow("tv") << true;
    }
    void restoreOrientations()
    {
        QFETCH(bool, tv);
        FakeChannel channel;
        channel.replies.insert(QStringLiteral("isTv"), ChannelReply::answer(tv));
        DeviceInfo info(channel);
        QCoro::waitFor(info.init());
        QStringList seen;
        DeviceInfo::PlatformUi ui;
        // Both hooks write to the same list, one entry per call, so the final comparison checks
        // the order of the calls as well as their arguments.
        ui.setPreferredOrientations = [&seen](QList<DeviceInfo::Orientation> list) -> QCoro::Task<void> {
            QStringList names;
            for (auto o : list)
                names << QString::fromLatin1(
                    QMetaEnum::fromType<DeviceInfo::Orientation>().valueToKey(int(o)));
            // The four orientations become one entry joined by commas, which proves that they were
            // set in a single call.
            seen << names.join(QLatin1Char(','));
            co_return;
        };
        ui.setSystemUiMode = [&seen](DeviceInfo::SystemUiMode mode) -> QCoro::Task<void> {
            seen << QString::fromLatin1(
                QMetaEnum::fromType<DeviceInfo::SystemUiMode>().valueToKey(int(mode)));
            co_return;
        };
        info.setPlatformUi(ui);
        QCoro::waitFor(info.restoreOrientations());
        if (tv)
            QVERIFY(seen.isEmpty());
        else
            QCOMPARE(seen,
                     (QStringList{QStringLiteral("PortraitUp,PortraitDown,LandscapeLeft,LandscapeRight"),
                                  QStringLiteral("EdgeToEdge")}));
        // Without hooks (a desktop window) it simply completes.
        DeviceInfo bare(channel);
        QCoro::waitFor(bare.restoreOrientations());
    }

    // The build number is added after a plus sign unless it is empty or exactly "1". The row with
    // 10 shows that the whole text is compared and not just its first digit.
    void fullVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("full");
        QTest::newRow("build 33") << "2.1.21"
                                  << "33"
                                  << "2.1.21+33";
        QTest::newRow("build 1") << "2.1.21"
                                 << "1"
                                 << "2.1.21";
        QTest::newRow("empty build") << "2.1.21"
                                     << ""
                                     << "2.1.21";
        QTest::newRow("build 10") << "2.1.21"
                                  << "10"
                                  << "2.1.21+10";
    }
    void fullVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, build);
        AppInfo info([=]() { return std::optional<AppInfo::VersionInfo>({version, build}); });
        QCoro::waitFor(info.init());
        QTEST(info.fullVersion(), "full");
        // The plain version stays without the build number, also when the full one carries it.
        QCOMPARE(info.version(), version);
    }

    // This build's version information comes from the build settings; unreadable information
    // leaves the values as they were.
    void versionSources()
    {
        AppInfo info;
        QCoro::waitFor(info.init());
        QCOMPARE(info.fullVersion(), QStringLiteral("2.1.21+33"));

        int calls = 0;
        // Answers on the first call only, as a source that becomes unreadable later would. The
        // second init() must not clear 3.0.0+7.
        AppInfo flaky([&calls]() -> std::optional<AppInfo::VersionInfo> {
            if (++calls == 1)
                return AppInfo::VersionInfo{QStringLiteral("3.0.0"), QStringLiteral("7")};
            return std::nullopt;
        });
        QCoro::waitFor(flaky.init());
        QCoro::waitFor(flaky.init());
        QCOMPARE(flaky.fullVersion(), QStringLiteral("3.0.0+7"));
    }
};

QTEST_GUILESS_MAIN(TstDeviceInfo)
#include "tst_device_info.moc"
