// The real detail, live and search pages opened a few times each from the real home by keys
// and closed by Back on the demo backend, with libmpv players drawing in a real window (the
// rig is screen_churn_rig.h): every round ends with its page and its libmpv players gone, and
// once the bounded pools are brought to rest (kept connections closed, idle pooled workers
// ended) the process has exactly the threads and descriptors the warm-up rounds left. Under
// the sanitizer build with leak checking, whatever a round keeps unreachable shows at exit.
// VORLU_CHURN_ROUNDS sets the rounds counted after the warm-up (default 3).
#include "screen_churn_rig.h"

#include <link.h>

#include <dlfcn.h>
#include <functional>

Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_ProvidersPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

constexpr int kWarmUpRounds = 2;

// The GL driver (Mesa's *_dri.so) is unloaded when the display closes, before the leak checker
// runs at exit, so what the driver keeps for the process would be reported from an unknown
// module that no suppression can name. Keeping it mapped lets the sanitizer run's suppression
// for the driver apply; our own allocations are checked as before.
void keepGraphicsDriverMapped()
{
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *) {
            const QByteArray path(info->dlpi_name);
            if (path.endsWith("_dri.so"))
                dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

} // namespace

class TstScreenChurn : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void roundsKeepNothing_data();
    void roundsKeepNothing();
    void cleanupTestCase();

private:
    std::unique_ptr<ScreenChurnRig> m_rig;
    int m_rounds = 3;
};

void TstScreenChurn::initTestCase()
{
    prepareVideoOutput();
    QVERIFY(useApplicationLook());
    QVERIFY2(QFile::exists(mediaFixture(QStringLiteral("posters/101.jpg"))), "the media fixtures are made");
    if (const int rounds = qEnvironmentVariableIntValue("VORLU_CHURN_ROUNDS"); rounds > 0)
        m_rounds = rounds;
    m_rig = std::make_unique<ScreenChurnRig>();
    QVERIFY2(m_rig->start(), qPrintable(m_rig->problem));
}

void TstScreenChurn::roundsKeepNothing_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("detail, its preview playing") << QStringLiteral("detail");
    QTest::newRow("live, one zap") << QStringLiteral("live");
    QTest::newRow("search, both hits") << QStringLiteral("search");
}

// The warm-up rounds make what stays for the run (the HTTP threads, the script engine, the
// picture reader); the counted rounds add nothing to it, and every libmpv player they made is
// destroyed.
void TstScreenChurn::roundsKeepNothing()
{
    QFETCH(QString, page);
    ScreenChurnRig &rig = *m_rig;
    const std::function<bool(int)> round = [&](int i) {
        if (page == QLatin1String("detail"))
            return rig.detailRound(i);
        if (page == QLatin1String("live"))
            return rig.liveRound();
        return rig.searchRound();
    };
    for (int i = 0; i < kWarmUpRounds; ++i)
        QVERIFY2(round(i), qPrintable(QStringLiteral("warm-up round %1: %2").arg(i).arg(rig.problem)));
    QVERIFY2(rig.rest(), qPrintable(rig.problem));
    const ScreenChurnRig::Counts warm = ScreenChurnRig::steadyCounts();
    const QStringList warmThreads = ScreenChurnRig::threadNames();
    const QStringList warmDescriptors = ScreenChurnRig::descriptorTargets();

    const int madeBefore = rig.coresMade;
    for (int i = kWarmUpRounds; i < kWarmUpRounds + m_rounds; ++i)
        QVERIFY2(round(i), qPrintable(QStringLiteral("round %1: %2").arg(i).arg(rig.problem)));
    QCOMPARE(MpvCore::liveHandles(), 0);
    if (page != QLatin1String("search"))
        QVERIFY(rig.coresMade - madeBefore >= m_rounds); // one player a round at least

    // A bounded pool comes back to its warm-up state at rest; growth does not.
    QVERIFY2(rig.rest(), qPrintable(rig.problem));
    if (!QTest::qWaitFor([&] { return ScreenChurnRig::steadyCounts() == warm; }, 5'000))
        qInfo("not back at the warm-up counts after 5 s");
    const ScreenChurnRig::Counts after = ScreenChurnRig::steadyCounts();
    QVERIFY2(after.threads == warm.threads,
             qPrintable(QStringLiteral("threads %1 → %2: %3")
                            .arg(warm.threads)
                            .arg(after.threads)
                            .arg(ScreenChurnRig::difference(warmThreads, ScreenChurnRig::threadNames()))));
    // A descriptor the warm-up still had open may close late (a connection of the warm-up's
    // last player); what counts is that the rounds opened none that stays.
    const QStringList descriptors = ScreenChurnRig::descriptorTargets();
    QVERIFY2(ScreenChurnRig::added(warmDescriptors, descriptors).isEmpty()
                 && after.descriptors <= warm.descriptors,
             qPrintable(QStringLiteral("descriptors %1 → %2: %3")
                            .arg(warm.descriptors)
                            .arg(after.descriptors)
                            .arg(ScreenChurnRig::difference(warmDescriptors, descriptors))));
}

void TstScreenChurn::cleanupTestCase()
{
    keepGraphicsDriverMapped();
    m_rig.reset();
    QCOMPARE(MpvCore::liveHandles(), 0);
}

QTEST_MAIN(TstScreenChurn)
#include "tst_screen_churn.moc"
