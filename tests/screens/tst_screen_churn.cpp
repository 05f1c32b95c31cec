// The real detail, live and search pages opened and closed a few times each on the demo
// backend, with libmpv players drawing in a real window: every round ends with its page and
// its libmpv players gone, and the threads and descriptors of the process back where the
// first rounds left them. Under the sanitizer build with leak
// checking, whatever a round keeps unreachable shows at exit.
#include "screen_churn_rig.h"

#include <QDir>
#include <functional>

Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_ProvidersPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

int entriesOf(const char *dir)
{
    return int(QDir(QString::fromLatin1(dir))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
                   .size());
}

// The threads by name.
QStringList threadList()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::NoDotAndDotDot | QDir::Dirs)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll().trimmed());
    }
    names.sort();
    return names;
}

// Qt's global thread pool (picture decoding) keeps up to one idle worker a core for 30 s and
// is bounded: its workers are not counted as kept threads.
int threads()
{
    int n = 0;
    for (const QString &name : threadList())
        n += name == QLatin1String("Thread (pooled)") ? 0 : 1;
    return n;
}

// For the message of a failed comparison.
QString threadNames()
{
    return threadList().join(u',');
}

int descriptors()
{
    return entriesOf("/proc/self/fd");
}

// Teardown that finishes on other threads (libmpv's own, the HTTP thread) settles first.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(100);
    }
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
};

void TstScreenChurn::initTestCase()
{
    prepareVideoOutput();
    QVERIFY(useApplicationLook());
    QVERIFY2(QFile::exists(mediaFixture(QStringLiteral("posters/101.jpg"))), "the media fixtures are made");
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

// After a first round has made what stays for the run (the HTTP threads, the script engine,
// kept connections), further rounds add no thread and no descriptor, and every libmpv player
// made is destroyed.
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
    const int madeBefore = rig.coresMade;
    QVERIFY2(round(0), qPrintable(rig.problem));
    QVERIFY2(round(1), qPrintable(rig.problem));
    settle();
    const int warmThreads = threads();
    const QString warmNames = threadNames();
    const int warmDescriptors = descriptors();
    for (int i = 2; i < 5; ++i)
        QVERIFY2(round(i), qPrintable(QStringLiteral("round %1: %2").arg(i).arg(rig.problem)));
    settle();
    QCOMPARE(MpvCore::liveHandles(), 0);
    if (page != QLatin1String("search"))
        QVERIFY(rig.coresMade - madeBefore >= 5); // one player a round at least
    // Idle pool threads and kept connections may end meanwhile; none may be added.
    QVERIFY2(threads() <= warmThreads, qPrintable(QStringLiteral("%1 → %2").arg(warmNames, threadNames())));
    QVERIFY2(descriptors() <= warmDescriptors,
             qPrintable(QStringLiteral("%1 → %2").arg(warmDescriptors).arg(descriptors())));
}

void TstScreenChurn::cleanupTestCase()
{
    m_rig.reset();
    QCOMPARE(MpvCore::liveHandles(), 0);
}

QTEST_MAIN(TstScreenChurn)
#include "tst_screen_churn.moc"
