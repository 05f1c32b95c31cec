// The start-up order, its failure lines, the memory tiers and the image-cache limits.
#include "log_capture.h"
#include "root/startup.h"
#include "utils/logging.h"
#include "widgets/images/net_image_provider.h"

#include <QtTest>
#include <stdexcept>

#include <qcorotimer.h>

using namespace vorlu;

namespace {

// A task that never completes (a crash upload or heartbeat whose server never answers).
QCoro::Task<void> never()
{
    // The hour far exceeds the few seconds QTRY_VERIFY polls for, so the coroutine stays suspended
    // at co_await throughout a test. A start-up that waited for this task would not reach the root
    // step before that poll gives up.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::hours(1));
    co_await timer;
}

// 2048 MB without the low-memory flag falls under the 2600 MB limit, which is why the order test
// expects "imageCache:low". The true in front is the isTv value that the test later finds in
// shownWith.
QCoro::Task<DeviceFacts> facts(QStringList *log)
{
    log->append(QStringLiteral("device"));
    co_return DeviceFacts{true, 2048, false};
}

// The step name is taken by value so the coroutine owns its copy across a suspension. The log is
// only pointed to and must outlive the task.
QCoro::Task<void> record(QStringList *log, QString step)
{
    log->append(step);
    co_return;
}

QCoro::Task<void> failing(QStringList *log, QString step)
{
    log->append(step);
    throw std::runtime_error("no decoder setting");
    // Unreachable, but it makes the function a coroutine. Without it the exception would leave the
    // call itself instead of being held in the task and rethrown where the task is awaited.
    co_return;
}

// Holds the inputs and the recorded results of one start-up. The callbacks from steps() capture
// this object's address, so it must stay in place and outlive the Startup that uses them; the
// tests declare it first for that reason.
struct Run
{
    QStringList log;
    DeviceFacts shownWith;
    QString shownLocale;
    bool shown = false;
    std::optional<QString> storedLocale;
    bool mediaFails = false;
    bool decoderFails = false;

    StartupSteps steps()
    {
        StartupSteps s;
        s.readDeviceFacts = [this] { return facts(&log); };
        // The tier goes into the log entry, so one comparison of the log checks both the position
        // of this step and the tier worked out from the device facts.
        s.sizeImageCache = [this](MemoryTier t) {
            log << QStringLiteral("imageCache:%1")
                       .arg(t == MemoryTier::Low   ? "low"
                            : t == MemoryTier::Mid ? "mid"
                                                   : "high");
        };
        s.installErrorHooks = [this] { log << QStringLiteral("errorHooks"); };
        s.initMediaEngine = [this] {
            log << QStringLiteral("media");
            // This failure is thrown straight from a plain callback, whereas the decoder's arrives
            // through a task, so the two cover both ways a step can fail. The step is logged
            // before the throw and still appears in the log.
            if (mediaFails)
                throw std::runtime_error("libmpv missing");
        };
        s.readLocale = [this] {
            log << QStringLiteral("locale");
            return storedLocale;
        };
        s.loadDecoderMode
            = [this] { return decoderFails ? failing(&log, "decoder") : record(&log, "decoder"); };
        s.initUserProvider = [this] { return record(&log, "user"); };
        s.initAppInfo = [this] { return record(&log, "appInfo"); };
        // The entry is written when the step is called, before the endless task is returned, so
        // the log shows the call although the task stays pending. The heartbeat works the same
        // way.
        s.reportCrashes = [this] {
            log << QStringLiteral("crashReport");
            return never();
        };
        s.startHeartbeat = [this] {
            log << QStringLiteral("heartbeat");
            return never();
        };
        s.showRoot = [this](const DeviceFacts &f, const QString &locale) {
            log << QStringLiteral("root");
            shownWith = f;
            shownLocale = locale;
            // Set last, because the tests poll this flag and then read the facts and the locale at
            // once.
            shown = true;
        };
        return s;
    }
};

} // namespace

class TstStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void orderAndNoWaitForUploads();
    void failuresGiveTheirLineAndTheRootStillShows_data();
    void failuresGiveTheirLineAndTheRootStillShows();
    void memoryTiers_data();
    void memoryTiers();
    void imageCacheBounds();
    void imageDecodeWidth();
    void imageSourceForm_data();
    void imageSourceForm();
};

void TstStartup::orderAndNoWaitForUploads()
{
    Run run;
    Startup startup(run.steps());
    auto task = startup.run();
    // Every step is synchronous or ready at once; the two uploads never answer.
    QTRY_VERIFY(run.shown);
    // The whole list is compared, so a missing, repeated or misplaced step fails. "root" after
    // "heartbeat" shows that neither pending upload held it back.
    QCOMPARE(run.log, (QStringList{"device", "imageCache:low", "errorHooks", "media", "locale", "decoder",
                                   "user", "appInfo", "crashReport", "heartbeat", "root"}));
    QVERIFY(run.shownWith.isTv);
    QCOMPARE(run.shownLocale, QStringLiteral("zh")); // nothing stored

    // A fresh Run is needed because the log and the shown flag keep their values from the first
    // start-up.
    Run stored;
    stored.storedLocale = QStringLiteral("ug");
    Startup second(stored.steps());
    auto task2 = second.run();
    QTRY_VERIFY(stored.shown);
    QCOMPARE(stored.shownLocale, QStringLiteral("ug"));
}

// Each row makes one step fail. The expected line ends with the text of the exception thrown by
// that step.
void TstStartup::failuresGiveTheirLineAndTheRootStillShows_data()
{
    QTest::addColumn<bool>("media");
    QTest::addColumn<bool>("decoder");
    QTest::addColumn<QString>("line");
    QTest::newRow("media engine") << true << false
                                  << QStringLiteral(
                                         "媒体引擎初始化失败（非致命，播放可能不可用）: libmpv missing");
    QTest::newRow("decoder mode") << false << true
                                  << QStringLiteral("解码方式读取失败(用默认自动): no decoder setting");
}

void TstStartup::failuresGiveTheirLineAndTheRootStillShows()
{
    QFETCH(bool, media);
    QFETCH(bool, decoder);
    QFETCH(QString, line);
    // Created before the start-up runs so that it is there when the failure line is logged.
    LogCapture capture;
    Run run;
    run.mediaFails = media;
    run.decoderFails = decoder;
    Startup startup(run.steps());
    auto task = startup.run();
    QTRY_VERIFY(run.shown);
    QCOMPARE(capture.count(line), 1);
    // Both expected lines contain this word, so a second failure worded the same way would raise
    // the count to two.
    QCOMPARE(capture.count(QStringLiteral("失败")), 1); // exactly its one line
    QCOMPARE(run.log.last(), QStringLiteral("root"));
}

// The rows sit on both sides of each limit: 2600 is low and 2601 mid, 4300 is mid and 4301 high. A
// total of 0 means unknown and gives high, not low. A count of 0 stands for no limits; the byte
// values are 32 and 64 MiB.
void TstStartup::memoryTiers_data()
{
    QTest::addColumn<int>("totalMb");
    QTest::addColumn<bool>("lowRam");
    QTest::addColumn<int>("tier");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("bytes");
    const int low = int(MemoryTier::Low), mid = int(MemoryTier::Mid), high = int(MemoryTier::High);
    QTest::newRow("not reported") << 0 << false << high << 0 << qint64(0);
    QTest::newRow("1 MB") << 1 << false << low << 60 << qint64(33554432);
    QTest::newRow("2600 MB") << 2600 << false << low << 60 << qint64(33554432);
    QTest::newRow("2601 MB") << 2601 << false << mid << 120 << qint64(67108864);
    QTest::newRow("4300 MB") << 4300 << false << mid << 120 << qint64(67108864);
    QTest::newRow("4301 MB") << 4301 << false << high << 0 << qint64(0);
    // The flag wins over the size: 8192 MB alone would be high.
    QTest::newRow("low flag, 8 GB") << 8192 << true << low << 60 << qint64(33554432);
}

void TstStartup::memoryTiers()
{
    QFETCH(int, totalMb);
    QFETCH(bool, lowRam);
    QFETCH(int, tier);
    QFETCH(int, count);
    QFETCH(qint64, bytes);
    const MemoryTier t = memoryTierOf(DeviceFacts{false, totalMb, lowRam});
    QCOMPARE(int(t), tier);
    const auto limits = imageCacheLimitsFor(t);
    QCOMPARE(limits.has_value(), count > 0);
    if (limits) {
        QCOMPARE(limits->count, count);
        QCOMPARE(limits->bytes, bytes);
    }
}

// The decoded-image cache keeps within both limits, dropping the least recently used.
void TstStartup::imageCacheBounds()
{
    // One 100 × 100 image at 4 bytes a pixel takes 40000 bytes, so three fill both the count and
    // the 120000 bytes exactly, and a fourth exceeds both.
    DecodedImageCache cache(3, 4 * 100 * 100 * 3);
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::red);
    cache.insert("a", image);
    cache.insert("b", image);
    cache.insert("c", image);
    // Despite its name, take leaves the image in the cache: "a" is still there after "d" goes in,
    // and "b", now the oldest, is dropped.
    QVERIFY(!cache.take("a").isNull()); // a is now the most recent
    cache.insert("d", image);
    QCOMPARE(cache.count(), 3);
    QVERIFY(!cache.contains("b"));
    QVERIFY(cache.contains("a") && cache.contains("c") && cache.contains("d"));
    // Now the bytes decide: 80000 hold two images although ten are allowed. The surplus goes at
    // once, without waiting for an insert.
    cache.setLimits(10, 2 * image.sizeInBytes());
    QCOMPARE(cache.count(), 2);
    QVERIFY(cache.bytes() <= cache.maxBytes());
    // At 16000000 bytes this image alone is over the limit. It is refused without pushing out the
    // two already held.
    QImage huge(2000, 2000, QImage::Format_ARGB32);
    cache.insert("huge", huge);
    QVERIFY(!cache.contains("huge"));
    QCOMPARE(cache.count(), 2);
}

void TstStartup::imageDecodeWidth()
{
    QImage source(400, 200, QImage::Format_RGB32);
    source.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    source.save(&buffer, "PNG");
    // A height of -1 follows from the width: 100 × 200 / 400 = 50. The default QSize below asks
    // for no scaling.
    QCOMPARE(NetImageProvider::decode(png, QSize(100, -1)).size(), QSize(100, 50));
    QCOMPARE(NetImageProvider::decode(png, QSize()).size(), QSize(400, 200));
    QCOMPARE(NetImageProvider::decode(png, QSize(800, -1)).size(), QSize(400, 200)); // never enlarged
    // Only http(s) addresses load.
    QCOMPARE(NetImageProvider::addressOf(QStringLiteral("https%3A%2F%2Fexample.org%2Fa.png")),
             QStringLiteral("https://example.org/a.png"));
    QVERIFY(NetImageProvider::addressOf(QStringLiteral("file:///etc/passwd")).isEmpty());
    QVERIFY(NetImageProvider::addressOf(QStringLiteral("qrc:/x.png")).isEmpty());
    QVERIFY(NetImageProvider::addressOf(QStringLiteral("data:image/png;base64,AAAA")).isEmpty());
}

// One address form for every image: the options in their order, the address percent-encoded
// (its "?", "#" and "/" kept inside it), read back by the provider.
void TstStartup::imageSourceForm_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("request");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("source");
    const int plain = int(NetImageRequest::Plain);
    const int ua = int(NetImageRequest::AppUserAgent);
    QTest::newRow("plain") << "https://h.invalid/p/a.jpg" << plain << ""
                           << "image://net/https%3A%2F%2Fh.invalid%2Fp%2Fa.jpg";
    QTest::newRow("query and fragment") << "http://h.invalid/a.png?v=17#x" << plain << ""
                                        << "image://net/http%3A%2F%2Fh.invalid%2Fa.png%3Fv%3D17%23x";
    QTest::newRow("user agent") << "https://h.invalid/a.png" << ua << ""
                                << "image://net/ua/https%3A%2F%2Fh.invalid%2Fa.png";
    QTest::newRow("keyed") << "https://h.invalid/a.png" << plain << "avatar_1_9"
                           << "image://net/keyed/avatar_1_9/https%3A%2F%2Fh.invalid%2Fa.png";
    // The key's own slash becomes %2F, so the key stays one path segment and cannot be mistaken
    // for the start of the address.
    QTest::newRow("both, key with a slash") << "https://h.invalid/a.png" << ua << "a/b"
                                            << "image://net/ua/keyed/a%2Fb/https%3A%2F%2Fh.invalid%2Fa.png";
    // Without an address the source is empty, whatever the options and the key.
    QTest::newRow("no address") << "" << ua << "k"
                                << "";
}

void TstStartup::imageSourceForm()
{
    QFETCH(QString, address);
    QFETCH(int, request);
    QFETCH(QString, key);
    QFETCH(QString, source);
    QCOMPARE(netImageSource(address, NetImageRequest(request), key), source);
    if (source.isEmpty())
        return;
    // The provider's functions take the id without the scheme and host, for example
    // "ua/keyed/a%2Fb/https%3A…", from which they must recover "a/b", the address and the
    // user-agent choice.
    const QString id = source.mid(QStringLiteral("image://net/").size());
    QCOMPARE(NetImageProvider::addressOf(id), QUrl(address).toString(QUrl::FullyEncoded));
    QCOMPARE(NetImageProvider::cacheKeyOf(id), key);
    QCOMPARE(NetImageProvider::wantsUserAgent(id), request == int(NetImageRequest::AppUserAgent));
}

// No window is opened here, and QImage works without a GUI application; the event loop is still
// there for timers and polling.
QTEST_GUILESS_MAIN(TstStartup)
#include "tst_startup.moc"
