// Every reader of outside JSON given a 100,000-deep answer (nested arrays, nested objects and
// the two in turn), an answer past its size cap and a wrong-typed answer: each ends in its own failure
// result, tells it in one log line where it logs, and never crashes (deep values used to overflow the stack
// in copies and conversions).
#include "backend/auth_service.h"
#include "backend/backend_config.h"
#include "backend/backend_crypto.h"
#include "backend/secure_channel.h"
#include "backend/source_box.h"
#include "catalogue/api_service.h"
#include "fake_clock.h"
#include "guide/epg_service.h"
#include "log_capture.h"
#include "models/banner_model.h"
#include "models/notice_model.h"
#include "providers/source_provider.h"
#include "scripting/js_spider_service.h"
#include "stores/favorite_service.h"
#include "stores/stored_list.h"
#include "test_http_server.h"
#include "update/update_manifest.h"
#include "utils/ordered_json.h"
#include "utils/settings_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <functional>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// Far past the 256 levels that the expected log text names, so a reader which recursed into the
// value would use up its stack rather than merely slow down.
constexpr int kDeep = 100'000;
// In seconds. The clock of the class starts at the same instant in milliseconds, so a box sealed
// with this time is exactly zero seconds old when it is opened.
constexpr qint64 kBoxTs = 1'700'000'000;
const QString kRc4Key = QStringLiteral("backend.example");
// Test-only keys: they seal the answers of this file and nothing else.
const QByteArray kKey = QByteArrayLiteral("test-only key, sealing answers.."); // 32 bytes
const QByteArray kIv = QByteArrayLiteral("test-iv-0123");
// Sealing and opening must use the same bytes here. AES-GCM refuses a text whose additional data
// differs, and the row would then fail before its JSON was ever read.
const QByteArray kAad = QByteArray(65, '\x04');

// Opens and closes the same number of brackets, so the 200,000 bytes are valid JSON and depth is
// the only ground for refusing them.
QByteArray deepArrays()
{
    return QByteArray(kDeep, '[') + QByteArray(kDeep, ']');
}

// Each level costs five bytes to open and one to close, so the reserve of 600,000 covers all but
// the innermost "1". That value is needed because an object member cannot be empty.
QByteArray deepObjects()
{
    QByteArray out;
    out.reserve(kDeep * 6);
    for (int i = 0; i < kDeep; ++i)
        out += "{\"a\":";
    return out + "1" + QByteArray(kDeep, '}');
}

// Objects and arrays in turn: a cap that counts only one kind lets this through.
QByteArray deepMixed()
{
    QByteArray out;
    // A pair of levels takes six bytes to open and two to close, which is four per level. With
    // 50,000 pairs the depth is again 100,000.
    out.reserve(kDeep * 4);
    for (int i = 0; i < kDeep / 2; ++i)
        out += "[{\"a\":";
    out += "1";
    // The object is the inner one of each pair, so its brace has to close before the bracket.
    for (int i = 0; i < kDeep / 2; ++i)
        out += "}]";
    return out;
}

// A text member of `bytes` characters: past the cap of the reader's kind.
QByteArray longText(qsizetype bytes)
{
    // The two quotes count as well: 4 MiB of text becomes 4,194,306 bytes before the reader's own
    // members are put around it.
    return '"' + QByteArray(bytes, 'x') + '"';
}

// Drives a task to its end from plain test code by pumping the event loop, and gives its value
// back. It waits at most 60 seconds, so a reader that hangs ends the run with a message instead of
// blocking it.
template<typename T>
T run(QCoro::Task<T> task)
{
    std::optional<T> result;
    // The lambda captures nothing and takes the task and the result as parameters. Parameters are
    // kept in the coroutine's frame, while captures would stay in the lambda object, which is gone
    // after this statement. The result is held by reference, so it must outlive the coroutine.
    auto wrapper = [](QCoro::Task<T> t, std::optional<T> &out) -> QCoro::Task<void> {
        out = co_await std::move(t);
    }(std::move(task), result);
    QElapsedTimer wall;
    wall.start();
    // The task may have finished already when it was started, in which case the loop body does not
    // run.
    while (!result && wall.elapsed() < 60'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns as soon as nothing is pending, so without this pause the loop
        // would keep a core busy while it waits for the network.
        QThread::msleep(1);
    }
    // Ends the process rather than returning: there is no value to hand back, and the coroutine
    // still holds a reference to the local result.
    if (!result)
        qFatal("task did not finish");
    return std::move(*result);
}

// What a reader made of an answer: failed or not, and the error it handed back (if it hands
// one back rather than logging it).
struct Outcome
{
    bool failed = false;
    QString error;
};

// Wraps a plain text as the channel's sealed body: the IV, the ciphertext and the 16-byte tag
// joined and written as one base64 text. For "[200]" that is 12 + 5 + 16 = 33 bytes, or 44
// characters. The seal is valid, so a refusal has to come from what is inside.
QByteArray sealedChannelReply(const QByteArray &plain)
{
    const auto sealed = crypto::aesGcmEncrypt(kKey, kIv, plain, kAad);
    if (!sealed)
        qFatal("sealing failed");
    OJson reply = OJson::object();
    reply["e"] = 3;
    reply["d"] = (kIv + *sealed).toBase64().toStdString();
    return json::dump(reply);
}

// The same cipher in another layout: IV, ciphertext and tag are separate base64url members. The
// time goes into the additional data as well as into "ts", and the two must agree for the box to
// open.
OJson sealedBox(const QByteArray &plain)
{
    const auto sealed = crypto::aesGcmEncrypt(kKey, kIv, plain,
                                              SourceBox::aad(BackendConfig::fromBuild().boxReplyAad, kBoxTs));
    if (!sealed)
        qFatal("sealing failed");
    OJson envelope = OJson::object();
    envelope["v"] = 3;
    envelope["ts"] = kBoxTs;
    envelope["iv"] = SourceBox::b64uEncode(kIv).toStdString();
    // aesGcmEncrypt puts the tag in the last 16 bytes of its result, so what stands before them is
    // the ciphertext, as long as the plain text.
    envelope["ct"] = SourceBox::b64uEncode(sealed->first(sealed->size() - 16)).toStdString();
    envelope["tag"] = SourceBox::b64uEncode(sealed->last(16)).toStdString();
    return envelope;
}

} // namespace

// A table of readers run against a table of answers. initTestCase fills m_readers once, each row
// of answers_data names one reader and a body, and answers() looks the reader up, runs it and
// checks its outcome together with what was logged. A new reader needs an entry in the map and
// rows carrying exactly the same name.
class TstDeepOrOversizedAnswers : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Serves the row's body to the catalogue and the programme guide, which fetch their answers
    // over HTTP. The other readers are handed the bytes directly.
    TestHttpServer m_server;
    FakeClock m_clock{kBoxTs * 1000};
    // Keyed by the text in the "reader" column. Some entries use the server and the clock through
    // this object, so they are valid only as long as it lives.
    QHash<QString, std::function<Outcome(const QByteArray &)>> m_readers;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.listen());
        // Each entry reduces its reader's own way of failing, such as no value, an empty list or
        // an exception, to one Outcome. Readers and services are built anew in each call, so a row
        // does not inherit state from the one before it.
        m_readers = {
            {QStringLiteral("start-up configuration"),
             [](const QByteArray &body) {
                 return Outcome{!AuthService::readIni(body, kRc4Key), {}};
             }},
            {QStringLiteral("backend reply"),
             [](const QByteArray &body) {
                 const std::optional<OJson> envelope = AuthService::parseResponse(body);
                 // Two stages can refuse. A deep or oversized body gives no envelope, while a
                 // notice that is a number passes the parser and is dropped by readNotices.
                 return Outcome{!envelope || AuthService::readNotices(*envelope).isEmpty(), {}};
             }},
            {QStringLiteral("banners"),
             [](const QByteArray &body) {
                 return Outcome{AuthService::readHomeAd(body, kRc4Key).isEmpty(), {}};
             }},
            {QStringLiteral("banner and notice records"),
             [](const QByteArray &body) {
                 const std::optional<OJson> answer = json::parse(body, json::Outside::Backend);
                 // A body that could not be parsed becomes an empty value, so the two models are
                 // also shown to make nothing of that.
                 const OJson &msg = answer ? json::member(*answer, "msg") : OJson();
                 return Outcome{Banner::listFrom(msg).isEmpty() && Notice::listFrom(msg).isEmpty(), {}};
             }},
            {QStringLiteral("sealed channel"),
             [](const QByteArray &plain) {
                 // What the channel's interceptor hands on in place of the sealed body.
                 const std::optional<OJson> opened
                     = SecureChannel::open(sealedChannelReply(plain), kKey, kAad);
                 // An opened answer is also written out again, since serialising walks the whole
                 // value. Any answer that opens gives some text, so the row passes only if open()
                 // refuses it.
                 return Outcome{!opened || json::dump(*opened).isEmpty(), {}};
             }},
            {QStringLiteral("source box"),
             [this](const QByteArray &plain) {
                 SourceBox box(BackendConfig::fromBuild(), m_clock);
                 const std::optional<OJson> opened = box.open(kKey, sealedBox(plain));
                 // A box that opens may still hold no usable sites: "s" given as a text has to end
                 // in an empty list here rather than in a failure of open().
                 return Outcome{!opened || SourceProvider::parseBox(*opened).sites.isEmpty(), {}};
             }},
            {QStringLiteral("source configuration"),
             [](const QByteArray &body) {
                 const auto payload
                     = SourceProvider::readConfigAnswer(body, QStringLiteral("http://cfg.example/a.json"));
                 return Outcome{!payload || payload->sites.isEmpty(), {}};
             }},
            {QStringLiteral("catalogue"),
             [this](const QByteArray &body) {
                 // The body is captured by value because the handler stays in the server after
                 // this call returns. The next row that uses the server replaces it.
                 m_server.setFallback([body](const RecordedRequest &) { return Reply::json(body); });
                 ApiService api(nullptr, m_clock);
                 SourceModel source;
                 source.key = source.name = QStringLiteral("S");
                 source.api = m_server.url(QStringLiteral("/api.php"));
                 source.type = 1;
                 api.setCurrentSource(source);
                 const auto list = run(api.getList(1));
                 // The catalogue hands its error back, so it is passed on. A list that is an
                 // object writes no log line, and its reason can be found only here.
                 return Outcome{list.failed || list.value.videos.isEmpty(), list.error};
             }},
            {QStringLiteral("script answer"),
             [](const QByteArray &body) {
                 // A script that answers with JSON text, as its call hands it across the bridge.
                 SourceModel source;
                 source.api = QStringLiteral("http://s.example/spider.js");
                 try {
                     const OJson answer = JsSpiderService::answerObject(OJson(body.toStdString()),
                                                                        QStringLiteral("homeContent"));
                     return Outcome{JsSpiderService::mapList(json::member(answer, "list"), source).isEmpty(),
                                    {}};
                 } catch (const std::exception &e) {
                     // Depth, size and type errors reach the caller as exceptions, whose text
                     // stands in for a log line. That is why the script rows expect zero lines and
                     // still name a reason.
                     return Outcome{true, QString::fromUtf8(e.what())};
                 }
             }},
            {QStringLiteral("programme guide"),
             [this](const QByteArray &body) {
                 m_server.setFallback([body](const RecordedRequest &) { return Reply::json(body); });
                 EpgService guide(
                     EpgService::Options{m_server.baseUrl(), QStringLiteral("http://ref.example/")}, m_clock);
                 // This reader gives back a guide and no error text, so an empty guide is its
                 // failure and the reason must be in the log.
                 return Outcome{run(guide.guide(1))->isEmpty(), {}};
             }},
            {QStringLiteral("update manifest"),
             [](const QByteArray &body) {
                 return Outcome{!readUpdateManifest(body), {}};
             }},
            {QStringLiteral("stored list"),
             [](const QByteArray &body) {
                 // A settings file of its own each time: an oversized one would count as damaged.
                 const QTemporaryDir dir;
                 // Declared after the directory and so destroyed before it: the settings are done
                 // with their file when the directory is removed.
                 SettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
                 settings.setString(QString(FavoriteService::key), QString::fromUtf8(body));
                 const StoredList list(settings, FavoriteService::key);
                 return Outcome{list.items<FavoriteItem>().isEmpty(), {}};
             }},
        };
    }

    // Five rows for each of the twelve readers: three deep, one oversized and one of the wrong
    // type. The bad value sits inside an otherwise well-formed answer, so the reader has to cope
    // with it where it would really turn up.
    void answers_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("lines");      // log lines the reader writes
        QTest::addColumn<QString>("reason"); // in that line (or in the error it hands back)

        // Every deep row three times: nested arrays, nested objects, and the two in turn.
        const std::pair<QString, QByteArray> deeps[]
            = {{QStringLiteral("deep arrays"), deepArrays()},
               {QStringLiteral("deep objects"), deepObjects()},
               {QStringLiteral("deep objects and arrays"), deepMixed()}};
        const QString tooDeep = QStringLiteral("nested deeper than 256 levels");
        // Leaves out the size because the caps differ: the rows go past 1, 4, 8 or 16 MiB
        // depending on the reader.
        const QString tooLarge = QStringLiteral("larger than");
        constexpr qsizetype MiB = 1024 * 1024;

        // Gives names such as "start-up configuration: deep arrays". The part before the colon is
        // for people only; the lookup uses the first column.
        for (const auto &[kind, deep] : deeps)
            QTest::newRow(qPrintable(QStringLiteral("start-up configuration: ") + kind))
                << "start-up configuration"
                << "{\"code\":200,\"msg\":{\"ui_logo\":" + deep + "}}" << 1 << tooDeep;
        QTest::newRow("start-up configuration: oversized")
            << "start-up configuration"
            << "{\"code\":200,\"msg\":{\"ui_logo\":" + longText(4 * MiB) + "}}" << 1 << tooLarge;
        // Valid JSON of the wrong shape. The reader gives up without logging, so zero lines and an
        // empty reason leave only the failure itself to check.
        QTest::newRow("start-up configuration: msg a list")
            << "start-up configuration" << QByteArray("{\"code\":200,\"msg\":[\"ui_logo\"]}") << 0
            << QString();

        for (const auto &[kind, deep] : deeps)
            QTest::newRow(qPrintable(QStringLiteral("backend reply: ") + kind))
                << "backend reply"
                << "{\"code\":200,\"msg\":[{\"title\":" + deep + "}]}" << 1 << tooDeep;
        QTest::newRow("backend reply: oversized")
            << "backend reply"
            << "{\"code\":200,\"msg\":[{\"title\":" + longText(4 * MiB) + "}]}" << 1 << tooLarge;
        // Here the wrong type is one level further down, in an entry of the list, and that is
        // logged.
        QTest::newRow("backend reply: notice a number")
            << "backend reply" << QByteArray("{\"code\":200,\"msg\":[12345]}") << 1
            << QStringLiteral("a notice is not an object");

        for (const auto &[kind, deep] : deeps)
            QTest::newRow(qPrintable(QStringLiteral("banners: ") + kind))
                << "banners"
                << "{\"code\":200,\"msg\":[{\"img\":" + deep + "}]}" << 1 << tooDeep;
        QTest::newRow("banners: oversized")
            << "banners"
            << "{\"code\":200,\"msg\":[{\"img\":" + longText(4 * MiB) + "}]}" << 1 << tooLarge;
        QTest::newRow("banners: banner a text") << "banners" << QByteArray("{\"code\":200,\"msg\":[\"img\"]}")
                                                << 1 << QStringLiteral("a banner is not an object");

        for (const auto &[kind, deep] : deeps)
            QTest::newRow(qPrintable(QStringLiteral("banner and notice records: ") + kind))
                << "banner and notice records"
                << "{\"msg\":[{\"title\":\"t\",\"name\":" + deep + "}]}" << 1 << tooDeep;
        QTest::newRow("banner and notice records: oversized")
            << "banner and notice records"
            << "{\"msg\":[{\"content\":" + longText(4 * MiB) + "}]}" << 1 << tooLarge;
        // The object has the members of a record, yet must not be taken for a list holding one.
        QTest::newRow("banner and notice records: msg an object")
            << "banner and notice records" << QByteArray("{\"msg\":{\"title\":\"t\",\"img\":\"i\"}}") << 0
            << QString();

        for (const auto &[kind, deep] : deeps)
            QTest::newRow(qPrintable(QStringLiteral("sealed channel: ") + kind))
                << "sealed channel"
                << "{\"code\":200,\"msg\":" + deep + "}" << 1 << tooDeep;
        QTest::newRow("sealed channel: oversized")
            << "sealed channel"
            << "{\"code\":200,\"msg\":" + longText(4 * MiB) + "}" << 1 << tooLarge;
        // Decrypts and parses without trouble; it is refused only because the top level is not an
        // object.
        QTest::newRow("sealed channel: a list") << "sealed channel" << QByteArray("[200]") << 0 << QString();

        for (const auto &[kind, deep] : deeps)
            QTest::newRow(qPrintable(QStringLiteral("source box: ") + kind))
                << "source box"
                << "{\"f\":\"vorlu3\",\"s\":" + deep + "}" << 1 << tooDeep;
        QTest::newRow("source box: oversized")
            << "source box"
            << "{\"f\":\"vorlu3\",\"s\":[{\"k\":\"a\",\"n\":" + longText(8 * MiB) + "}]}" << 1 << tooLarge;
        QTest::newRow("source box: sites a text")
            << "source box" << QByteArray("{\"f\":\"vorlu3\",\"s\":\"a\"}") << 0 << QString();

        for (const auto &[kind, deep] : deeps)
            QTest::newRow(qPrintable(QStringLiteral("source configuration: ") + kind))
                << "source configuration"
                << "{\"sites\":[{\"key\":\"k\",\"name\":" + deep + "}]}" << 1 << tooDeep;
        // The site has a key and an api as well, so that the length of its name is what decides.
        QTest::newRow("source configuration: oversized")
            << "source configuration"
            << "{\"sites\":[{\"key\":\"k\",\"name\":" + longText(8 * MiB) + ",\"api\":\"http://h/1.php\"}]}"
            << 1 << tooLarge;
        QTest::newRow("source configuration: sites a number")
            << "source configuration" << QByteArray("{\"sites\":12345}") << 0 << QString();

        for (const auto &[kind, deep] : deeps)
            QTest::newRow(qPrintable(QStringLiteral("catalogue: ") + kind))
                << "catalogue"
                << "{\"list\":[{\"vod_id\":1,\"vod_name\":" + deep + "}]}" << 1 << tooDeep;
        QTest::newRow("catalogue: oversized")
            << "catalogue"
            << "{\"list\":[{\"vod_id\":1,\"vod_name\":" + longText(16 * MiB) + "}]}" << 1 << tooLarge;
        // No log line but a reason: answers() finds it in the error that the catalogue hands back.
        QTest::newRow("catalogue: list an object")
            << "catalogue" << QByteArray("{\"list\":{\"vod_id\":1}}") << 0 << QStringLiteral("is not a list");

        for (const auto &[kind, deep] : deeps)
            QTest::newRow(qPrintable(QStringLiteral("script answer: ") + kind))
                << "script answer"
                << "{\"list\":[{\"vod_id\":\"1\",\"vod_name\":" + deep + "}]}" << 0 << tooDeep;
        QTest::newRow("script answer: oversized")
            << "script answer"
            << "{\"list\":[{\"vod_id\":\"1\",\"vod_name\":" + longText(16 * MiB) + "}]}" << 0 << tooLarge;
        QTest::newRow("script answer: list a text")
            << "script answer" << QByteArray("{\"list\":\"vod\"}") << 0 << QString();

        for (const auto &[kind, deep] : deeps)
            QTest::newRow(qPrintable(QStringLiteral("programme guide: ") + kind))
                << "programme guide"
                << "{\"data\":[{\"Name\":" + deep + ",\"StartTime\":\"08:00\"}]}" << 1 << tooDeep;
        QTest::newRow("programme guide: oversized")
            << "programme guide"
            << "{\"data\":[{\"Name\":" + longText(16 * MiB) + "}]}" << 1 << tooLarge;
        QTest::newRow("programme guide: data a text")
            << "programme guide" << QByteArray("{\"data\":\"08:00\"}") << 0 << QString();

        for (const auto &[kind, deep] : deeps)
            QTest::newRow(qPrintable(QStringLiteral("update manifest: ") + kind))
                << "update manifest"
                << "{\"version\":\"2\",\"url\":\"http://u/a.exe\",\"notes\":" + deep + "}" << 1 << tooDeep;
        // A manifest has the smallest cap in this table, so 1 MiB of notes is already too much.
        QTest::newRow("update manifest: oversized")
            << "update manifest"
            << "{\"version\":\"2\",\"url\":\"http://u/a.exe\",\"notes\":" + longText(MiB) + "}" << 1
            << tooLarge;
        // Both members are present but neither is a text, so a check for mere presence would let
        // this manifest through.
        QTest::newRow("update manifest: version a list")
            << "update manifest" << QByteArray("{\"version\":[2],\"url\":{\"a\":1}}") << 0 << QString();

        for (const auto &[kind, deep] : deeps)
            QTest::newRow(qPrintable(QStringLiteral("stored list: ") + kind))
                << "stored list"
                << "[{\"vodId\":\"7\",\"vodName\":" + deep + "}]" << 1 << tooDeep;
        QTest::newRow("stored list: oversized")
            << "stored list"
            << "[{\"vodId\":\"7\",\"vodName\":" + longText(8 * MiB) + "}]" << 1 << tooLarge;
        // Unlike most other answers of the wrong shape, this one is logged, so one line is
        // expected.
        QTest::newRow("stored list: an object")
            << "stored list" << QByteArray("{\"vodId\":\"7\"}") << 1 << QStringLiteral("not a list");
    }

    void answers()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, body);
        QFETCH(int, lines);
        QFETCH(QString, reason);
        QVERIFY(m_readers.contains(reader));
        // Must exist before the reader runs, and is new for each row, so that it counts this row's
        // lines and no earlier ones.
        LogCapture logs;
        const Outcome outcome = m_readers.value(reader)(body);
        QVERIFY2(outcome.failed, qPrintable(reader + QStringLiteral(" took the answer")));
        const QStringList written = logs.lines();
        // The count is exact: a second line for the same answer fails the row just as silence
        // does. The message is cut to 2000 characters because a faulty reader might log the whole
        // body.
        QVERIFY2(written.size() == lines, qPrintable(written.join(QLatin1Char('\n')).left(2000)));
        // Log and error are searched as one text, since a reader uses one or the other. An empty
        // reason means that there is nothing to look for.
        if (!reason.isEmpty())
            QVERIFY2((written.join(QLatin1Char('\n')) + outcome.error).contains(reason),
                     qPrintable(written.join(QLatin1Char('\n')).left(2000) + outcome.error.left(500)));
    }
};

QTEST_GUILESS_MAIN(TstDeepOrOversizedAnswers)
#include "tst_deep_or_oversized_answers.moc"
