// The update service against the loopback fixture server on virtual time: the manifest
// request and its 8 s time-out; the checks through a recording page (once per process, gone
// pages, tips, one dialog at a time); and downloads: whole file, chunked, refused status, a
// body cut short, a stall, cancel, addresses that are not http(s), compression refused; every
// failure leaves no file, a second download replaces the first, nothing is executable.
#include "demo_update.h"
#include "fake_clock.h"
#include "log_capture.h"
#include "test_http_server.h"
#include "update/update_service.h"
#include "utils/deferred.h"
#include "utils/logging.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// JSON written with single quotes, for readable tables.
QByteArray j(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

const QByteArray kOffer = j("{'version':'2.1.22','url':'URL','notes':['a','b']}");

// Records what a check shows; its dialog stays open until the test closes it.
class RecordingPage : public UpdatePage
{
public:
    bool shown = true;
    QStringList tips;
    QList<AppUpdateInfo> dialogs;
    std::shared_ptr<Deferred<bool>> open;

    bool alive() const override { return shown; }
    void showTip(const QString &text) override { tips << text; }
    QCoro::Task<void> showDialog(QString, AppUpdateInfo offer) override
    {
        dialogs << offer;
        open = std::make_shared<Deferred<bool>>();
        co_await Deferred<bool>::wait(open);
    }
};

QByteArray payload(int size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 7 + i / 251) & 0xFF);
    return out;
}

} // namespace

class TstUpdateService : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<UpdateService> m_update;
    std::unique_ptr<QTemporaryDir> m_dir;

    QString url(const char *path) const { return m_server->url(QString::fromLatin1(path)); }
    void offer(const QByteArray &json) const
    {
        m_server->route("/update.json", [json](const RecordedRequest &) { return Reply::json(json); });
    }
    // Runs a task to its end on real sockets and virtual time.
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return QCoro::waitFor(std::move(task));
    }
    DownloadResult download(const QString &address, QPointer<DownloadCancel> cancel = {},
                            QList<qint64> *events = nullptr)
    {
        AppUpdateInfo info{QStringLiteral("2.1.22"), {}, address, false};
        return run(m_update->downloadUpdate(info, cancel, [events](qint64 r, qint64 t, double) {
            if (events)
                *events << r << t;
        }));
    }
    QStringList filesLeft() const { return QDir(m_dir->path()).entryList(QDir::Files); }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->listen());
        m_clock = std::make_unique<FakeClock>(1'700'000'000'123);
        m_dir = std::make_unique<QTemporaryDir>();
        UpdateService::Options o;
        o.baseUrl = m_server->baseUrl();
        o.version = [] { return QStringLiteral("2.1.21"); };
        o.buildNumber = [] { return QStringLiteral("33"); };
        o.saveDir = m_dir->filePath(QStringLiteral("support"));
        m_update = std::make_unique<UpdateService>(o, *m_clock);
    }
    void cleanup()
    {
        m_update.reset();
        m_server.reset();
    }

    void constants()
    {
        QCOMPARE(UpdateService::kManifestConnectMs, 8000);
        QCOMPARE(UpdateService::kManifestReceiveMs, 8000);
        QCOMPARE(UpdateService::kDownloadConnectMs, 20000);
        QCOMPARE(UpdateService::kStallMs, 60000);
        QCOMPARE(m_update->currentVersion(), QStringLiteral("2.1.21+33"));
    }

    // update.json with t, v, p in that order and no-cache; the offer read from it.
    void manifestRequest()
    {
        offer(kOffer);
        const std::optional<AppUpdateInfo> got = run(m_update->fetchUpdateInfo());
        QVERIFY(got);
        QCOMPARE(got->notes, QStringLiteral("• a\n• b"));
        const RecordedRequest r = m_server->lastRequest();
        QCOMPARE(r.path, QByteArray("/update.json"));
        QCOMPARE(r.rawQuery, QByteArray("t=1700000000123&v=2.1.21&p=windows"));
        QCOMPARE(r.header("Cache-Control"), QByteArray("no-cache"));
    }

    // A manifest that never answers: no offer at 8 s virtual, not before; silent on start-up,
    // the failure tip manually.
    void manifestTimeout()
    {
        m_server->route("/update.json",
                        [](const RecordedRequest &) { return Reply::withFault(Fault::Hang); });
        auto page = std::make_shared<RecordingPage>();
        bool done = false;
        startDetached([](UpdateService &u, std::shared_ptr<RecordingPage> p, bool &d) -> QCoro::Task<void> {
            co_await u.checkManually(p);
            d = true;
        }(*m_update, page, done));
        QTRY_COMPARE(m_server->requestCount("/update.json"), 1);
        const qint64 due = m_clock->monotonicMs() + UpdateService::kManifestReceiveMs;
        QTRY_VERIFY(m_clock->hasDueAt(due)); // the client waits for the answer
        m_clock->advance(7999);
        QCoreApplication::processEvents();
        QVERIFY(!done);
        m_clock->advance(1);
        QTRY_VERIFY(done);
        QCOMPARE(page->tips, (QStringList{UpdateService::checkingText(), UpdateService::failedText()}));
        QVERIFY(page->dialogs.isEmpty());
    }

    // Start-up: one fetch per process, also after a failed first; a gone page shows nothing.
    void startupOnce()
    {
        m_server->route("/update.json", [](const RecordedRequest &) { return Reply::text("down", 500); });
        auto page = std::make_shared<RecordingPage>();
        run(m_update->checkOnStartup(page));
        offer(QByteArray(kOffer).replace("URL", "http://h/a.zip"));
        run(m_update->checkOnStartup(page));
        QCOMPARE(m_server->requestCount("/update.json"), 1);
        QVERIFY(page->tips.isEmpty());
        QVERIFY(page->dialogs.isEmpty());
    }

    void startupPageGone()
    {
        offer(QByteArray(kOffer).replace("URL", "http://h/a.zip"));
        auto page = std::make_shared<RecordingPage>();
        page->shown = false;
        run(m_update->checkOnStartup(page));
        QVERIFY(page->dialogs.isEmpty());
        QVERIFY(page->tips.isEmpty());
    }

    // Manual checks: not newer, newer (the dialog; the first tip left to run out), and an
    // offer while the dialog is open opens no second one.
    void manualOutcomes()
    {
        auto page = std::make_shared<RecordingPage>();
        offer(j("{'version':'2.1.21+33','url':'http://h/a.zip'}"));
        run(m_update->checkManually(page));
        QCOMPARE(page->tips, (QStringList{UpdateService::checkingText(), UpdateService::latestText()}));

        page->tips.clear();
        offer(QByteArray(kOffer).replace("URL", "http://h/a.zip"));
        run(m_update->checkManually(page));
        QCOMPARE(page->tips, QStringList{UpdateService::checkingText()});
        QTRY_COMPARE(page->dialogs.size(), 1);
        QVERIFY(m_update->dialogOpen());
        run(m_update->checkManually(page));
        QCoreApplication::processEvents();
        QCOMPARE(page->dialogs.size(), 1);
        page->open->resolve(true);
        QTRY_VERIFY(!m_update->dialogOpen());
    }

    // A whole file with its length: equal bytes, no .part, not executable; progress events
    // carry the total; a second download replaces the first.
    void wholeFile()
    {
        const QByteArray body = payload(300 * 1024);
        m_server->route("/f/app-2.zip", [body](const RecordedRequest &) {
            return Reply::text(body, 200, "application/zip");
        });
        QList<qint64> events;
        const DownloadResult r = download(url("/f/app-2.zip?x=1"), {}, &events);
        QVERIFY2(r.path, qPrintable(r.errorText));
        QCOMPARE(QFileInfo(*r.path).fileName(), QStringLiteral("update_app-2.zip"));
        QFile f(*r.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), body);
        QVERIFY(!(f.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther)));
        QCOMPARE(QDir(QFileInfo(*r.path).absolutePath()).entryList(QDir::Files),
                 QStringList{"update_app-2.zip"});
        QVERIFY(!events.isEmpty());
        QCOMPARE(events.last(), qint64(body.size()));
        QCOMPARE(m_server->lastRequest().header("Accept-Encoding"), QByteArray("identity"));
        QCOMPARE(m_server->lastRequest().header("Cache-Control"), QByteArray("no-cache"));

        const QByteArray second = payload(1000).repeated(3);
        m_server->route("/f/app-2.zip", [second](const RecordedRequest &) { return Reply::text(second); });
        const DownloadResult again = download(url("/f/app-2.zip"));
        QVERIFY(again.path);
        QFile g(*again.path);
        QVERIFY(g.open(QIODevice::ReadOnly));
        QCOMPARE(g.readAll(), second);
    }

    // Chunked: no total (-1), the amount grows, the file is whole.
    void chunked()
    {
        const QByteArray body = payload(90000);
        m_server->route("/c.bin", [body](const RecordedRequest &) {
            Reply r = Reply::text(body);
            r.chunked = true;
            return r;
        });
        QList<qint64> events;
        const DownloadResult r = download(url("/c.bin"), {}, &events);
        QVERIFY2(r.path, qPrintable(r.errorText));
        // Sizes are unknown until the end (Qt reports the total once the body is complete).
        for (qsizetype i = 1; i + 2 < events.size(); i += 2)
            QCOMPARE(events.at(i), qint64(-1));
        QCOMPARE(QFileInfo(*r.path).size(), qint64(body.size()));
    }

    // Each failure leaves neither the file nor its .part.
    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("404") << "404";
        QTest::newRow("cut short") << "short";
        QTest::newRow("file url") << "file";
        QTest::newRow("redirect to file") << "redirect";
    }
    void failures()
    {
        QFETCH(QString, kind);
        m_server->route("/404.zip", [](const RecordedRequest &) { return Reply::text("nope", 404); });
        m_server->route("/short.zip", [](const RecordedRequest &) {
            return Reply::raw("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly this");
        });
        m_server->route("/redirect.zip",
                        [](const RecordedRequest &) { return Reply::redirect("file:///etc/passwd"); });
        const QString address = kind == QLatin1String("file")
                                    ? QStringLiteral("file:///etc/passwd")
                                    : url(("/" + kind + ".zip").toLatin1().constData());
        LogCapture log;
        const DownloadResult r = download(address);
        QVERIFY(!r.path);
        QVERIFY(!r.errorText.isEmpty());
        // One line says why, and never the address.
        QCOMPARE(log.count(QStringLiteral("update download failed:")), 1);
        QCOMPARE(log.count(QStringLiteral("127.0.0.1")) + log.count(QStringLiteral("passwd")), 0);
        QVERIFY(filesLeft().isEmpty());
        QVERIFY(QDir(m_dir->filePath(QStringLiteral("support"))).entryList(QDir::Files).isEmpty());
    }

    // Headers then silence: failed at 60 s virtual, not at 59.999 s.
    void stall()
    {
        m_server->route("/stall.zip", [](const RecordedRequest &) {
            Reply r = Reply::withFault(Fault::StallAfterHeaders);
            r.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("5000")));
            return r;
        });
        std::optional<DownloadResult> result;
        startDetached([](TstUpdateService *t, std::optional<DownloadResult> &out) -> QCoro::Task<void> {
            AppUpdateInfo info{QStringLiteral("2"), {}, t->url("/stall.zip"), false};
            out = co_await t->m_update->downloadUpdate(info, {}, {});
        }(this, result));
        QTRY_COMPARE(m_server->requestCount("/stall.zip"), 1);
        QTRY_VERIFY(
            m_clock->hasDueAt(m_clock->monotonicMs() + UpdateService::kStallMs)); // the body's wait began
        m_clock->advance(59999);
        QCoreApplication::processEvents();
        QVERIFY2(!result, result ? qPrintable(result->errorText) : "");
        m_clock->advance(1);
        QTRY_VERIFY(result);
        QCOMPARE(result->error, HttpError::ReceiveTimeout);
        QVERIFY(QDir(m_dir->filePath(QStringLiteral("support"))).entryList(QDir::Files).isEmpty());
    }

    // Cancel mid-way: cancelled, nothing left.
    void cancelMidway()
    {
        m_server->route("/slow.zip", [](const RecordedRequest &) {
            Reply r = Reply::text(QByteArray(4000, 'x'));
            r.fault = Fault::Trickle;
            r.trickleIntervalMs = 5;
            return r;
        });
        auto *cancel = new DownloadCancel(this);
        std::optional<DownloadResult> result;
        QList<qint64> events;
        startDetached([](TstUpdateService *t, QPointer<DownloadCancel> c, std::optional<DownloadResult> &out,
                         QList<qint64> &ev) -> QCoro::Task<void> {
            AppUpdateInfo info{QStringLiteral("2"), {}, t->url("/slow.zip"), false};
            out = co_await t->m_update->downloadUpdate(info, c, [&ev](qint64 r, qint64, double) { ev << r; });
        }(this, cancel, result, events));
        QTRY_VERIFY(!events.isEmpty() && events.last() > 10);
        cancel->cancel();
        QTRY_VERIFY(result);
        QVERIFY(result->cancelled());
        QVERIFY(QDir(m_dir->filePath(QStringLiteral("support"))).entryList(QDir::Files).isEmpty());
    }

    // A server that compresses when allowed: identity is asked for, the file is byte-equal.
    void noCompression()
    {
        const QByteArray body = payload(50000);
        m_server->route("/z.zip", [body](const RecordedRequest &r) {
            if (r.header("Accept-Encoding").contains("gzip")) {
                QByteArray packed = qCompress(body).mid(4);
                Reply reply = Reply::text(packed);
                reply.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("deflate")));
                return reply;
            }
            return Reply::text(body);
        });
        const DownloadResult r = download(url("/z.zip"));
        QVERIFY(r.path);
        QFile f(*r.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), body);
    }

    // The demo backend's offer: newer than the installed version, not mandatory, three notes;
    // its file arrives whole with its length (8 MiB at about 2 MiB/s: a few seconds).
    void demoOffer()
    {
        demo::installUpdate(*m_server);
        const std::optional<AppUpdateInfo> got = run(m_update->fetchUpdateInfo());
        QVERIFY(got);
        QCOMPARE(got->version, QStringLiteral("2.1.22"));
        QCOMPARE(compareVersion(got->version, m_update->currentVersion()), 1);
        QVERIFY(!got->force);
        QCOMPARE(got->notes.count(QStringLiteral("• ")), 3);
        QList<qint64> events;
        const DownloadResult r = run(m_update->downloadUpdate(
            *got, {}, [&events](qint64 received, qint64 total, double) { events << received << total; }));
        QVERIFY2(r.path, qPrintable(r.errorText));
        QCOMPARE(QFileInfo(*r.path).fileName(), QStringLiteral("update_VorluTv_2.1.22.zip"));
        QFile f(*r.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(bytes.size(), demo::kUpdateFileBytes);
        for (qint64 i = 0; i < bytes.size(); i += 4093)
            QCOMPARE(bytes.at(i), demo::updateFileByte(i));
        QCOMPARE(events.value(1), demo::kUpdateFileBytes);
        QVERIFY(events.size() > 8); // progress moves in steps
    }
};

QTEST_GUILESS_MAIN(TstUpdateService)
#include "tst_update_service.moc"
