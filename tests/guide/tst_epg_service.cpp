// EpgService: programme parsing, the guide and channel caches (virtual monotonic time) against
// the loopback fixture server, channel-name matching and the time tests of EpgProgram.
#include "demo_guide.h"
#include "fake_clock.h"
#include "guide/epg_service.h"
#include "log_capture.h"
#include "test_http_server.h"
#include "utils/logging.h"

#include <QTest>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// Used both to register the routes and to look up request counts, so a count covers one endpoint
// and isn't disturbed by calls to the other.
const QByteArray kGuidePath = "/api/TVLiveV100/TVGuideList";
const QByteArray kChannelsPath = "/api/TVLiveV100/TVChannelSimpleList";
const QString kReferer = QStringLiteral("https://guide-site.test/");

// Builds a local time, the same kind the parsed programmes are compared with, so the tests don't
// depend on the machine's zone.
QDateTime at(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

EpgProgram program(const QString &title, const QDateTime &start, const QDateTime &end)
{
    return EpgProgram(title, start, end);
}

} // namespace

// Runs a new service against a loopback server for each test, so caches start empty. Tests steer
// the answers through the body, type and status members, and move time by advancing the fake
// clock. Request counts then tell a cached answer from a fetched one.
class TstEpgService : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<FakeClock> m_clock;
    // Works with the clock and server above it, so it is declared last and destroyed first.
    std::unique_ptr<EpgService> m_epg;
    QByteArray m_guideBody;
    QByteArray m_guideType;
    int m_guideStatus = 200;
    QByteArray m_channelsBody;
    int m_channelsStatus = 200;

    // Runs the event loop until the answer is there. This suits tests whose server replies;
    // guideReceiveTimeout can't use it, because it must advance the clock while the request is
    // still open.
    EpgProgramList guide(int id, std::optional<QDateTime> date = {})
    {
        return QCoro::waitFor(m_epg->guide(id, date));
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->listen());
        // One valid programme, so tests that keep this default can tell a real answer (size 1)
        // from a failed or empty one (size 0).
        m_guideBody = R"({"data":[{"Name":"A","StartTime":"08:00","EndTime":"09:00"}]})";
        m_guideType = "application/json";
        m_guideStatus = 200;
        m_channelsBody = R"({"data":[]})";
        m_channelsStatus = 200;
        // The handler reads the members when a request arrives, not when the route is set. A test
        // can therefore change the body or status between two calls without registering the route
        // again.
        m_server->route(kGuidePath, [this](const RecordedRequest &) {
            return Reply::json(m_guideBody, m_guideStatus, m_guideType);
        });
        m_server->route(kChannelsPath, [this](const RecordedRequest &) {
            return Reply::json(m_channelsBody, m_channelsStatus);
        });
        // Noon leaves room on both sides: tests can move forward by minutes or hours without
        // crossing into another day, which would change the cache key.
        m_clock = std::make_unique<FakeClock>(at(2024, 5, 7, 12, 0).toMSecsSinceEpoch());
        m_epg = std::make_unique<EpgService>(EpgService::Options{m_server->baseUrl(), kReferer}, *m_clock);
    }

    void cleanup()
    {
        // The service goes before the server it talks to. It must also be gone before the next
        // init, which replaces the clock it was given.
        m_epg.reset();
        m_server.reset();
    }

    // One programme item read onto the requested day.
    void parseProgram_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end"); // invalid: the item drops out
        QTest::addColumn<QString>("catchUp");

        // An invalid date, put in both columns of the rejected items. parseProgram takes an
        // invalid end to mean that no programme may come back.
        const QDateTime none;
        QTest::newRow("plain") << QByteArray(
            "{\"Name\":\" News "
            "\",\"StartTime\":\"08:00\",\"EndTime\":\"09:30\",\"RecordFileUrl\":\"http://r/1.m3u8\"}")
                               << at(2024, 5, 7, 8, 0) << at(2024, 5, 7, 9, 30) << "http://r/1.m3u8";
        // An end earlier than the start belongs to the following day: 23:30 to 00:30 ends on 8
        // May.
        QTest::newRow("rolls past midnight")
            << QByteArray(R"({"Name":"N","StartTime":"23:30","EndTime":"00:30"})") << at(2024, 5, 7, 23, 30)
            << at(2024, 5, 8, 0, 30) << QString();
        // 24:00 is read as 00:00. That isn't after 23:00, so the same rule moves the end to
        // midnight of 8 May.
        QTest::newRow("end 24:00") << QByteArray(R"({"Name":"N","StartTime":"23:00","EndTime":"24:00"})")
                                   << at(2024, 5, 7, 23, 0) << at(2024, 5, 8, 0, 0) << QString();
        // For a start, 24:00 also becomes 00:00 but stays on the requested day, so the programme
        // runs from 00:00 to 01:00 on 7 May.
        QTest::newRow("start 24:00") << QByteArray(R"({"Name":"N","StartTime":"24:00","EndTime":"01:00"})")
                                     << at(2024, 5, 7, 0, 0) << at(2024, 5, 7, 1, 0) << QString();
        // Equal times count as crossing midnight too, which gives a programme of 24 hours and not
        // one of zero length.
        QTest::newRow("end equals start")
            << QByteArray(R"({"Name":"N","StartTime":"10:00","EndTime":"10:00"})") << at(2024, 5, 7, 10, 0)
            << at(2024, 5, 8, 10, 0) << QString();
        // Single digits and outer blanks are accepted, and seconds are dropped: " 12:30:45 " ends
        // at 12:30.
        QTest::newRow("7:5") << QByteArray(R"({"Name":"N","StartTime":"7:5","EndTime":" 12:30:45 "})")
                             << at(2024, 5, 7, 7, 5) << at(2024, 5, 7, 12, 30) << QString();
        // An empty address must read as no recording, otherwise the programme would seem to offer
        // catch-up with nothing to play.
        QTest::newRow("empty record url")
            << QByteArray(R"({"Name":"N","StartTime":"1:00","EndTime":"2:00","RecordFileUrl":""})")
            << at(2024, 5, 7, 1, 0) << at(2024, 5, 7, 2, 0) << QString();
        // 24 is the highest hour accepted. A bad start drops the item even though its end is
        // valid.
        QTest::newRow("hour 25") << QByteArray(R"({"Name":"N","StartTime":"25:00","EndTime":"2:00"})") << none
                                 << none << QString();
        QTest::newRow("minute 60") << QByteArray(R"({"Name":"N","StartTime":"12:60","EndTime":"13:00"})")
                                   << none << none << QString();
        QTest::newRow("lone hour") << QByteArray(R"({"Name":"N","StartTime":"12","EndTime":"13:00"})") << none
                                   << none << QString();
        QTest::newRow("empty start") << QByteArray(R"({"Name":"N","StartTime":"","EndTime":"13:00"})") << none
                                     << none << QString();
        QTest::newRow("missing end") << QByteArray(R"({"Name":"N","StartTime":"12:00"})") << none << none
                                     << QString();
        QTest::newRow("letters") << QByteArray(R"({"Name":"N","StartTime":"ab:cd","EndTime":"13:00"})")
                                 << none << none << QString();
        // The name is trimmed before it is tested, so blanks alone count as no title and the item
        // is dropped.
        QTest::newRow("blank name") << QByteArray(R"({"Name":"  ","StartTime":"12:00","EndTime":"13:00"})")
                                    << none << none << QString();
        QTest::newRow("not an object") << QByteArray(R"(["N","12:00","13:00"])") << none << none << QString();
    }

    void parseProgram()
    {
        QFETCH(QByteArray, item);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, catchUp);
        // The parse result is dereferenced unchecked, so an item in the table must be valid JSON,
        // even one that the service should reject.
        const std::optional<EpgProgram> p
            = EpgService::parseProgram(*json::parse(item, json::Outside::Guide), QDate(2024, 5, 7));
        QCOMPARE(p.has_value(), end.isValid());
        if (!p)
            return;
        QCOMPARE(p->startTime(), start);
        QCOMPARE(p->endTime(), end);
        QVERIFY(!p->title().isEmpty() && p->title() == p->title().trimmed());
        // The two accessors differ when there is no recording: catchUpUrl has no value, while
        // catchUpText gives an empty string.
        QCOMPARE(p->catchUpUrl().has_value(), !catchUp.isEmpty());
        QCOMPARE(p->catchUpText(), catchUp);
    }

    // The request: path, query order, the three headers; the answer sorted, bad items dropped.
    void guideRequestAndAnswer()
    {
        // Sent out of order with a nameless item in the middle. Dropping that item and sorting by
        // start leaves A at 7:05 and B at 10:00.
        m_guideBody = R"({"data":[{"Name":"B","StartTime":"10:00","EndTime":"11:00"},
                                  {"Name":"","StartTime":"09:00","EndTime":"10:00"},
                                  {"Name":"A","StartTime":"7:05","EndTime":"10:00"}]})";
        // The time of day is one minute before midnight to show that it has no effect: the query
        // carries 2024-05-09, and programme times are placed on that date.
        const EpgProgramList list = guide(3, at(2024, 5, 9, 23, 59));
        QCOMPARE(m_server->requestCount(kGuidePath), 1);
        const RecordedRequest r = m_server->lastRequest();
        QCOMPARE(r.method, QByteArray("GET"));
        // Compared as raw text, so both the order of the parameters and the zero-padded date are
        // fixed.
        QCOMPARE(r.rawQuery, QByteArray("TVChannelId=3&Date=2024-05-09"));
        QCOMPARE(r.header("User-Agent"), QByteArray(EpgService::kUserAgent));
        QCOMPARE(r.header("Referer"), kReferer.toUtf8());
        QCOMPARE(r.header("Accept"), QByteArray("application/json, text/plain, */*"));
        QCOMPARE(list->size(), 2);
        QCOMPARE(list->at(0).title(), QStringLiteral("A"));
        QCOMPARE(list->at(0).startText(), QStringLiteral("07:05"));
        QCOMPARE(list->at(1).title(), QStringLiteral("B"));
        QCOMPARE(list->at(1).startTime(), at(2024, 5, 9, 10, 0));
    }

    // Envelopes: JSON declared as text, a bare list, no "data", text that is not JSON.
    void guideEnvelopes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("count");
        QTest::newRow("json as text")
            << QByteArray(R"({"data":[{"Name":"A","StartTime":"1:00","EndTime":"2:00"}]})")
            << QByteArray("text/plain") << 1;
        QTest::newRow("bare list") << QByteArray(R"([{"Name":"A","StartTime":"1:00","EndTime":"2:00"}])")
                                   << QByteArray("application/json; charset=utf-8") << 1;
        QTest::newRow("no data") << QByteArray(R"({"code":0})") << QByteArray("application/json") << 0;
        QTest::newRow("data not a list")
            << QByteArray(R"({"data":{"a":1}})") << QByteArray("application/json") << 0;
        // Text that isn't JSON counts as an empty guide when the type doesn't claim JSON. The same
        // kind of body declared as application/json is a failure, as guideFailures shows.
        QTest::newRow("text not json") << QByteArray("<html>busy</html>") << QByteArray("text/html") << 0;
    }

    void guideEnvelopes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QFETCH(int, count);
        m_guideBody = body;
        m_guideType = type;
        LogCapture log;
        const EpgProgramList first = guide(1);
        QCOMPARE(first->size(), count);
        // This text is the log line of a failed guide load. Its absence separates an answer that
        // was read and held no programmes from one that failed, since both give a list of size 0.
        QVERIFY(!log.contains(QStringLiteral("EPG 节目单加载失败")));
        // Read answers are cached, empty ones too.
        QVERIFY(guide(1) == first);
        // Still one request after two calls. If empty answers weren't cached, a channel without a
        // guide would be asked for again on each call.
        QCOMPARE(m_server->requestCount(kGuidePath), 1);
    }

    // Fresh for 10 minutes of monotonic time: same list object, no request; then a new object.
    void guideCache()
    {
        const EpgProgramList first = guide(1);
        // 599,000 ms, one second short of the limit. The later step of 1,000 ms reaches exactly
        // 600,000, where the entry already counts as stale.
        m_clock->advance(9 * 60 * 1000 + 59 * 1000);
        // A wall clock set forward does not age the entry (same calendar day).
        m_clock->setEpochMs(at(2024, 5, 7, 23, 0).toMSecsSinceEpoch());
        QVERIFY(guide(1) == first);
        QCOMPARE(m_server->requestCount(kGuidePath), 1);
        // Another day or channel is another key.
        (void)guide(1, at(2024, 5, 8, 1, 0));
        (void)guide(2);
        // One request for the first list, one for the other day and one for the other channel; the
        // repeated call added none.
        QCOMPARE(m_server->requestCount(kGuidePath), 3);
        m_clock->advance(1000);
        const EpgProgramList second = guide(1);
        QCOMPARE(m_server->requestCount(kGuidePath), 4);
        // The pointers differ while the contents are equal. Callers can thus notice a refetch by
        // comparing pointers, and a list they still hold isn't changed under them.
        QVERIFY(second != first);
        QCOMPARE(*second, *first);
        // The list handed out before is untouched by the refetch.
        QCOMPARE(first->size(), 1);
    }

    // A failed refetch serves the stale list and asks again next time; a failed first read is empty.
    void guideFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("status 500") << 500 << QByteArray("{}") << QByteArray("application/json");
        // A redirect isn't followed but handled as a failed load, like a server error.
        QTest::newRow("status 302") << 302 << QByteArray("") << QByteArray("text/plain");
        QTest::newRow("bad json declared json")
            << 200 << QByteArray("{oops") << QByteArray("application/json");
    }

    void guideFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        const EpgProgramList first = guide(1);
        QCOMPARE(first->size(), 1);
        // Exactly the freshness time, so the entry is stale and the next call has to ask the
        // server.
        m_clock->advance(EpgService::kGuideFreshMs);
        m_guideStatus = status;
        m_guideBody = body;
        m_guideType = type;
        LogCapture log;
        // Compares pointers: the old list object itself comes back, not a copy or an empty list.
        QVERIFY(guide(1) == first);
        QCOMPARE(log.count(QStringLiteral("EPG 节目单加载失败: ")), 1);
        QVERIFY(guide(1) == first);
        // One good request and two failed ones. A failure doesn't renew the entry's age, so the
        // second call asks again and doesn't settle for the old list for another ten minutes.
        QCOMPARE(m_server->requestCount(kGuidePath), 3);
        // Channel 7 has no earlier list to fall back on, so the answer is empty. It brings the
        // failure lines to three: two for channel 1 and one here.
        QCOMPARE(guide(7)->size(), 0);
        QCOMPARE(log.count(QStringLiteral("EPG 节目单加载失败: ")), 3);
    }

    void guideConnectionRefused()
    {
        // Read before the server is destroyed, so that the new service is pointed at a port which
        // was just in use and is now closed.
        const QString base = m_server->baseUrl();
        m_server.reset(); // nothing listens there any more
        EpgService epg(EpgService::Options{base, kReferer}, *m_clock);
        LogCapture log;
        const EpgProgramList list = QCoro::waitFor(epg.guide(1));
        // Even a failed first load hands back a list object. Callers may dereference the result
        // without testing for null.
        QVERIFY(list);
        QVERIFY(list->isEmpty());
        QVERIFY(log.contains(QStringLiteral("EPG 节目单加载失败: ")));
    }

    // A guide service that accepts and never answers fails after the 10 s receive time-out.
    void guideReceiveTimeout()
    {
        m_server->route(kGuidePath, [](const RecordedRequest &) { return Reply::withFault(Fault::Hang); });
        // Shared between the test and the coroutine. If a check below fails and the test returns
        // early, the coroutine may still be waiting, and a plain local variable would be gone when
        // it writes.
        auto out = std::make_shared<std::optional<EpgProgramList>>();
        LogCapture log;
        // The service and the result are passed as arguments and not captured. The lambda object
        // dies at the end of this statement, while arguments live in the coroutine's own frame
        // until it finishes.
        startDetached(
            [](EpgService &epg, std::shared_ptr<std::optional<EpgProgramList>> o) -> QCoro::Task<void> {
                *o = co_await epg.guide(1);
            }(*m_epg, out));
        QTRY_COMPARE(m_server->requestCount(kGuidePath), 1);
        // Waits until the timer is set. Advancing the clock earlier would start the countdown from
        // the later time, and the expected moment would pass with nothing due.
        QTRY_VERIFY(m_clock->hasDueAt(m_clock->monotonicMs() + EpgService::kReceiveTimeoutMs));
        // Stops one millisecond short; the events are then processed so that an answer arriving
        // too early has a chance to show up. The last millisecond must bring the result.
        m_clock->advance(EpgService::kReceiveTimeoutMs - 1);
        QCoreApplication::processEvents();
        QVERIFY(!out->has_value());
        m_clock->advance(1);
        QTRY_VERIFY(out->has_value());
        QVERIFY((**out)->isEmpty());
        QCOMPARE(log.count(QStringLiteral("EPG 节目单加载失败: ")), 1);
        // Ties the constants to real durations. The steps above use the constant itself and would
        // pass with any value.
        QCOMPARE(EpgService::kConnectTimeoutMs, 8000);
        QCOMPARE(EpgService::kReceiveTimeoutMs, 10000);
    }

    // Channel items: numeric and text ids, skipped items; the 12-hour cache; empty answers.
    void channels()
    {
        // 5.0 reads as 5 and the text "12" as 12, while -7.9 is cut towards zero to -7. The item
        // with id "ab" and the one with an empty name are skipped, which leaves three.
        m_channelsBody = R"({"data":[{"Id":5.0,"ChineseName":"五台"},{"Id":"12","ChineseName":"十二台"},
                                     {"Id":"ab","ChineseName":"x"},{"Id":3,"ChineseName":""},{"Id":-7.9,"ChineseName":"负"}]})";
        const EpgChannelList list = QCoro::waitFor(m_epg->channels());
        const QList<EpgChannel> expected{
            {5, QStringLiteral("五台")}, {12, QStringLiteral("十二台")}, {-7, QStringLiteral("负")}};
        QCOMPARE(*list, expected);
        // One millisecond before the limit the same list object is still served. The single
        // millisecond added afterwards makes it stale.
        m_clock->advance(EpgService::kChannelsFreshMs - 1);
        QVERIFY(QCoro::waitFor(m_epg->channels()) == list);
        QCOMPARE(m_server->requestCount(kChannelsPath), 1);
        m_clock->advance(1);
        // Stale and the answer is empty: the old list stays, and the next call asks again.
        m_channelsBody = R"({"data":[]})";
        QVERIFY(QCoro::waitFor(m_epg->channels()) == list);
        QVERIFY(QCoro::waitFor(m_epg->channels()) == list);
        // The first load plus two calls that got an empty answer. An empty channel list neither
        // replaces the old one nor renews its age, unlike an empty guide, which is cached.
        QCOMPARE(m_server->requestCount(kChannelsPath), 3);
        // A failure keeps it too.
        m_channelsStatus = 503;
        LogCapture log;
        QVERIFY(QCoro::waitFor(m_epg->channels()) == list);
        QCOMPARE(log.count(QStringLiteral("EPG 频道表加载失败: ")), 1);
    }

    // One entry that isn't an object fails the whole answer, so the valid channel before it is
    // lost as well. This is stricter than for an unusable id or name, which skips just that item,
    // and with no earlier list the result is empty.
    void channelsItemNotObject()
    {
        m_channelsBody = R"({"data":[{"Id":1,"ChineseName":"一"},"junk"]})";
        LogCapture log;
        QVERIFY(QCoro::waitFor(m_epg->channels())->isEmpty());
        QCOMPARE(log.count(QStringLiteral("EPG 频道表加载失败: ")), 1);
    }

    void normalize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("normalized");
        // Case is folded, then the hyphen, the space and the quality mark HD are removed, leaving
        // "xjtv1".
        QTest::newRow("separators and quality") << "XJTV-1 HD"
                                                << "xjtv1";
        QTest::newRow("brackets") << QStringLiteral("【新疆】（卫视）[超清]·•_")
                                  << QStringLiteral("新疆卫视");
        // Quality marks are removed inside words too. "shdow" loses "hd" and becomes "sow", "sdx"
        // loses "sd" and becomes "x", and with the space gone the result is "sowx".
        QTest::newRow("inside words") << "Shdow SDx"
                                      << "sowx";
        // A name may vanish completely, so code that compares normalized names has to deal with an
        // empty one.
        QTest::newRow("only noise") << QStringLiteral(" (高清) - 标清 ") << QString();
    }

    void normalize()
    {
        QFETCH(QString, name);
        QFETCH(QString, normalized);
        QCOMPARE(EpgService::normalize(name), normalized);
    }

    // The keyword table in its order, then the channel list by containment either way.
    void matchChannelId_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("id"); // -1: none
        QTest::addColumn<int>("listRequests");
        // Both the variety and the Uyghur keyword occur in this name, so the table's order
        // decides. Reordering its records can change the channel found. No list request is made
        // when the table gives the answer.
        QTest::newRow("variety before uyghur") << QStringLiteral("新疆维吾尔综艺频道") << 16 << 0;
        QTest::newRow("record 1 before record 6") << QStringLiteral("维吾尔语影视") << 17 << 0;
        QTest::newRow("xjtv-1 hd") << QStringLiteral("XJTV-1 HD") << 1 << 0;
        QTest::newRow("kids") << QStringLiteral("XJTV-8") << 23 << 0;
        QTest::newRow("empty") << QString() << -1 << 0;
        // Nothing is left after normalizing, so the search ends without a channel and without
        // fetching the list.
        QTest::newRow("only noise") << QStringLiteral("【高清】") << -1 << 0;
        // Normalizing gives "cctv13新闻", which contains the list's "cctv13". The table has no match
        // for it, so this costs one request.
        QTest::newRow("list name inside live name") << QStringLiteral("CCTV-13 新闻 HD") << 13 << 1;
        // The name is contained in both 兵团卫视 (40) and 兵团二台 (41); the earlier entry wins.
        QTest::newRow("live name inside list name") << QStringLiteral("兵团") << 40 << 1;
        QTest::newRow("no match") << QStringLiteral("Nothing") << -1 << 1;
    }

    void matchChannelId()
    {
        QFETCH(QString, name);
        QFETCH(int, id);
        QFETCH(int, listRequests);
        // Channel 99 normalizes to an empty name, and an empty string is contained in any other.
        // It must be passed over, or it would win first and even "Nothing" would get 99.
        m_channelsBody = R"({"data":[{"Id":99,"ChineseName":"【高清】"},{"Id":13,"ChineseName":"CCTV13"},
                                     {"Id":40,"ChineseName":"兵团卫视"},{"Id":41,"ChineseName":"兵团二台"}]})";
        const std::optional<int> got = QCoro::waitFor(m_epg->matchChannelId(name));
        QCOMPARE(got.value_or(-1), id);
        QCOMPARE(m_server->requestCount(kChannelsPath), listRequests);
    }

    void pick_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::newRow("before all") << at(2024, 5, 7, 7, 0) << QString() << "A";
        QTest::newRow("inside first") << at(2024, 5, 7, 8, 30) << "A"
                                      << "B";
        // The end is exclusive: at 09:00 A is over. B starts at 09:30, so nothing is current and B
        // is next.
        QTest::newRow("exact end of first, in a gap") << at(2024, 5, 7, 9, 0) << QString() << "B";
        QTest::newRow("inside gap") << at(2024, 5, 7, 9, 10) << QString() << "B";
        // The start is inclusive: at 09:30 B is already current and C becomes next.
        QTest::newRow("exact start") << at(2024, 5, 7, 9, 30) << "B"
                                     << "C";
        QTest::newRow("last") << at(2024, 5, 7, 23, 0) << "C" << QString();
        QTest::newRow("after the day") << at(2024, 5, 8, 1, 0) << QString() << QString();
    }

    void pick()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, current);
        QFETCH(QString, next);
        // Holds a gap from 09:00 to 09:30 and then two programmes that touch at 12:00. The last
        // one ends at midnight, past which neither a current nor a next one exists.
        const QList<EpgProgram> list{program("A", at(2024, 5, 7, 8, 0), at(2024, 5, 7, 9, 0)),
                                     program("B", at(2024, 5, 7, 9, 30), at(2024, 5, 7, 12, 0)),
                                     program("C", at(2024, 5, 7, 12, 0), at(2024, 5, 8, 0, 0))};
        const EpgPick p = EpgService::pick(list, now);
        QCOMPARE(p.current ? p.current->title() : QString(), current);
        QCOMPARE(p.next ? p.next->title() : QString(), next);
        const EpgPick empty = EpgService::pick({}, now);
        QVERIFY(!empty.current && !empty.next);
    }

    void programTimeTests()
    {
        const EpgProgram p = program("A", at(2024, 5, 7, 7, 5), at(2024, 5, 7, 8, 5));
        QCOMPARE(p.progressAt(at(2024, 5, 7, 6, 0)), 0.0);
        // 30 of 60 minutes have passed, hence 0.5. Times before the start and after the end are
        // held at 0.0 and 1.0, so a progress bar can use the value directly.
        QCOMPARE(p.progressAt(at(2024, 5, 7, 7, 35)), 0.5);
        QCOMPARE(p.progressAt(at(2024, 5, 7, 9, 0)), 1.0);
        QVERIFY(p.isLiveAt(at(2024, 5, 7, 7, 5)));
        // At the exact end the programme stops being live and is past from the same instant, so
        // the two states neither overlap nor leave a moment between them.
        QVERIFY(!p.isLiveAt(at(2024, 5, 7, 8, 5)));
        QVERIFY(p.isPastAt(at(2024, 5, 7, 8, 5)));
        QVERIFY(!p.isPastAt(at(2024, 5, 7, 8, 4, 59)));
        QCOMPARE(p.startText(), QStringLiteral("07:05"));
        QCOMPARE(p.endText(), QStringLiteral("08:05"));
        // Channel id and ISO date form the key, which is why another day or channel in guideCache
        // leads to its own request.
        QCOMPARE(EpgService::guideKey(3, QDate(2024, 5, 7)), QStringLiteral("3_2024-05-07"));
    }

    void asInt_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected"); // INT_MIN: none
        QTest::newRow("int") << QByteArray("5") << 5;
        QTest::newRow("real") << QByteArray("5.0") << 5;
        QTest::newRow("negative real") << QByteArray("-2.7") << -2;
        QTest::newRow("text") << QByteArray("\"12\"") << 12;
        // Text must be a whole number: "5.0" in quotes is refused although the JSON number 5.0
        // gives 5.
        QTest::newRow("real text") << QByteArray("\"5.0\"") << INT_MIN;
        QTest::newRow("letters") << QByteArray("\"ab\"") << INT_MIN;
        QTest::newRow("null") << QByteArray("null") << INT_MIN;
        // Too large for an int, so it gives no value; converting such a double directly would be
        // undefined behaviour in C++.
        QTest::newRow("huge") << QByteArray("1e300") << INT_MIN;
    }

    void asInt()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        QCOMPARE(EpgService::asInt(*json::parse(value, json::Outside::Guide)).value_or(INT_MIN), expected);
    }

    // The demo backend's guide answers what the client reads, for the demo channel names.
    void demoGuide()
    {
        // Uses its own server and service, because the routes set in init answer with fixed
        // bodies. The clock can be shared.
        TestHttpServer demo;
        demo::installGuide(demo);
        QVERIFY(demo.listen());
        EpgService epg(EpgService::Options{demo.baseUrl(), kReferer}, *m_clock);
        // Pairs a demo channel name with the id it has to resolve to, so the demo data and the
        // matching rules can't drift apart unnoticed.
        const QList<QPair<QString, int>> names{
            {QStringLiteral("XJTV-1"), 1},        {QStringLiteral("XJTV-2"), 3},
            {QStringLiteral("XJTV-6"), 30},       {QStringLiteral("XJTV-8"), 23},
            {QStringLiteral("CCTV-1 综合"), 101}, {QStringLiteral("Demo Music"), 102}};
        for (const auto &[name, id] : names)
            QCOMPARE(QCoro::waitFor(epg.matchChannelId(name)).value_or(-1), id);
        const EpgProgramList day = QCoro::waitFor(epg.guide(3, at(2024, 5, 7, 12, 0)));
        // Fifteen programmes fill the day from midnight to midnight, and the loop below checks
        // that each starts where the one before ended. Without gaps, 12:10 is sure to fall inside
        // a programme.
        QCOMPARE(day->size(), 15);
        QCOMPARE(day->first().startTime(), at(2024, 5, 7, 0, 0));
        QCOMPARE(day->last().endTime(), at(2024, 5, 8, 0, 0));
        for (int i = 1; i < day->size(); ++i)
            QCOMPARE(day->at(i).startTime(), day->at(i - 1).endTime());
        // A past day has recordings throughout.
        QVERIFY(day->first().catchUpUrl().has_value());
        const EpgPick p = EpgService::pick(*day, at(2024, 5, 7, 12, 10));
        // Both must be found at 12:10: a current programme because the day has no gaps, and a next
        // one because the day runs on past it.
        QVERIFY(p.current && p.next);
    }
};

QTEST_GUILESS_MAIN(TstEpgService)
#include "tst_epg_service.moc"
