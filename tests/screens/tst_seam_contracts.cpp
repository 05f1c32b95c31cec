// What screens rely on of each service seam, row by row, run on the real service over the
// fixture servers and on its fake: the catalogue's page count, failed reads and quiet
// searches, the detail lookup; the backend's notice list, QR status and login records; the
// guide's reused list. Then the fakes' own promise: deferred answers settle in any order.
#include "account_answer_maps.h"
#include "backend/auth_service.h"
#include "backend_fixture.h"
#include "catalogue/api_service.h"
#include "catalogue_test_util.h"
#include "fake_catalogue.h"
#include "fake_services.h"
#include "guide/epg_service.h"
#include "source_provider_kit.h"
#include "test_http_server.h"
#include "utils/logging.h"
#include "utils/settings_store.h"

#include "fake_clock.h"
#include <QJsonDocument>
#include <QTemporaryDir>

#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// The name doubles as the key, so a source made here can be found by either; the source provider
// test reads key "One" back for that reason. The type is 1 unless a caller overwrites it, as that
// test does for its script source.
SourceModel source(const QString &name, const QString &api)
{
    SourceModel s;
    s.key = name;
    s.name = name;
    s.api = api;
    s.type = 1;
    return s;
}

// Sets only the identity of a title: its id, its source's address and its source's name. The
// checks on scripted titles compare nothing else.
VodModel title(const QString &id, const QString &api, const QString &sourceName)
{
    VodModel v;
    v.vodId = id;
    v.sourceApiUrl = api;
    v.sourceName = sourceName;
    return v;
}

// Gives one fixed text per value, so answers can be compared as strings. The maps sort their keys
// and the compact form has no spaces, so the expected texts in the rows must list their keys
// alphabetically and without spaces. An empty list gives "[]".
QString compact(const QVariant &value)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
}

// The real catalogue client on the fixture catalogue.
struct RealCatalogue
{
    // Members are destroyed in reverse order: the client goes first, then the clock, the catalogue
    // and the server. Keep what the client and the catalogue are built on declared above them.
    TestHttpServer server;
    std::unique_ptr<FakeCatalogue> catalogue;
    FakeClock clock;
    std::unique_ptr<ApiService> api;
    RealCatalogue()
    {
        // The server listens before the catalogue is built on it, and the addresses the tests ask
        // the catalogue for come later still.
        server.listen();
        catalogue = std::make_unique<FakeCatalogue>(server);
        api = std::make_unique<ApiService>(nullptr, clock);
    }
};

} // namespace

class TstSeamContracts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void catalogue_data();
    void catalogue();
    void backend_data();
    void backend();
    void guideListReused_data();
    void guideListReused();
    void fakeAnswersSettleInAnyOrder();
    void sourceProviderKitHoldsTheSources();
};

// Makes two rows for each rule, one for the real client and one for the fake, 14 in all. The
// rule's text is also what catalogue() branches on.
void TstSeamContracts::catalogue_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<bool>("real");
    // The texts are matched again in catalogue(): three in full, the searches by the prefix
    // "search " and by their last word. Whatever matches none of these runs the detail lookup, so
    // a new rule needs its own branch there.
    for (const char *rule : {"page count", "empty page beyond 1", "wrong shape fails", "search 500",
                             "search not json", "search dead source", "detail by address and name"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, ApiService").arg(QLatin1String(rule)))) << rule << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, fake").arg(QLatin1String(rule)))) << rule << false;
    }
}

// Each branch scripts the fake, makes the call through the shared interface and checks the answer,
// so both implementations meet the same assertions. The scripting also runs in the real rows,
// where the queued answers are left untaken.
void TstSeamContracts::catalogue()
{
    QFETCH(QString, rule);
    QFETCH(bool, real);
    RealCatalogue r;
    FakeCatalogueApi fake;
    // The cast gives both arms of the conditional a common type; the two classes are otherwise
    // unrelated and the expression would not build.
    CatalogueApi &api = real ? static_cast<CatalogueApi &>(*r.api) : fake;
    // In a fake row the address is only text to be carried in the scripted titles; the answers
    // come from the queues.
    const QString good = real ? r.catalogue->api() : QStringLiteral("http://fake/api.php");

    if (rule == QLatin1String("page count")) {
        // Category 1 has three pages of two titles.
        api.setCurrentSource(source(QStringLiteral("S"), good));
        fake.listReply.next(
            CatalogueResult<ListPage>::success({{title("1", good, "S"), title("2", good, "S")}, 3}));
        // Page 2 of 3 is asked for so that the count cannot be mistaken for the requested page: 3
        // has to come from the answer.
        const auto page = runTask(api.getList(2, {}, QStringLiteral("1")));
        QVERIFY(page.ok());
        QCOMPARE(page.value.videos.size(), 2);
        QCOMPARE(page.value.pageCount, std::optional(3));
    } else if (rule == QLatin1String("empty page beyond 1")) {
        // An empty page beyond page 1 becomes the page count.
        api.setCurrentSource(source(QStringLiteral("S"), good));
        fake.listReply.next(CatalogueResult<ListPage>::success({{}, 5}));
        // The same category ends at page 3, so page 5 is empty and the count reported is 5, the
        // page asked for, not 3. It is still a success, not a failed read.
        const auto page = runTask(api.getList(5, {}, QStringLiteral("1")));
        QVERIFY(page.ok());
        QVERIFY(page.value.videos.isEmpty());
        QCOMPARE(page.value.pageCount, std::optional(5));
    } else if (rule == QLatin1String("wrong shape fails")) {
        // A `list` that is not a list: the read fails with the error's text (the Part's "raises").
        const QString bad = real ? r.catalogue->shape(QStringLiteral("list-not-list")) : good;
        api.setCurrentSource(source(QStringLiteral("S"), bad));
        fake.listReply.next(CatalogueResult<ListPage>::failure(QStringLiteral("list is not a list")));
        const auto page = runTask(api.getList(1));
        QVERIFY(page.failed);
        // Only the presence of a text is checked, so the real client's wording need not match the
        // scripted one.
        QVERIFY(!page.error.isEmpty());
    } else if (rule.startsWith(QLatin1String("search "))) {
        // A search never fails for a 500, a non-JSON answer or a dead source: it is empty.
        QString address = good;
        // The three suffixes exclude one another, so at most one of these conditions replaces the
        // address. Fake rows keep the good address, because their empty result is scripted.
        if (real && rule.endsWith(QLatin1String("500")))
            address = r.catalogue->shape(QStringLiteral("status-500"));
        if (real && rule.endsWith(QLatin1String("json")))
            address = r.catalogue->shape(QStringLiteral("not-json"));
        if (real && rule.endsWith(QLatin1String("source"))) {
            // A server is started just to obtain an address that had a listener. It leaves scope
            // at the end of this block, before the search runs, so nothing answers there any more.
            // The address has to be taken while the server is still listening.
            TestHttpServer gone;
            gone.listen();
            address = gone.url(QStringLiteral("/api.php"));
        }
        fake.searchReply.next(CatalogueResult<QList<VodModel>>::success({}));
        // The address is given twice, as the argument and inside the source, so both name the same
        // broken place.
        const auto hits = runTask(
            api.searchSource(address, QStringLiteral("omega"), source(QStringLiteral("S"), address)));
        QVERIFY(hits.ok());
        QVERIFY(hits.value.isEmpty());
    } else {
        // Found by address and name, then by address alone; either way the title carries the
        // given address and name.
        if (real)
            r.api->bindSources({source(QStringLiteral("Vod"), good)});
        // Two answers are queued because two lookups follow, and they are taken in that order: the
        // first carries "Vod", the second "Other".
        fake.detailReply.next(CatalogueResult<std::optional<VodModel>>::success(title("201", good, "Vod")));
        fake.detailReply.next(CatalogueResult<std::optional<VodModel>>::success(title("201", good, "Other")));
        const auto byName = runTask(api.getDetailAt(good, QStringLiteral("201"), QStringLiteral("Vod")));
        // The optional is tested together with the result, since a successful lookup may still
        // hold no title; the lines below dereference it.
        QVERIFY(byName.ok() && byName.value);
        QCOMPARE(byName.value->vodId, QStringLiteral("201"));
        QCOMPARE(byName.value->sourceName, QStringLiteral("Vod"));
        QCOMPARE(byName.value->sourceApiUrl, good);
        // The one bound source is called "Vod", so "Other" can match by address alone. The title
        // must still come back as "Other", the name the caller gave, not the name of the source
        // that was found.
        const auto byAddress = runTask(api.getDetailAt(good, QStringLiteral("201"), QStringLiteral("Other")));
        QVERIFY(byAddress.ok() && byAddress.value);
        QCOMPARE(byAddress.value->sourceName, QStringLiteral("Other"));
        QCOMPARE(byAddress.value->sourceApiUrl, good);
    }
    // Shows that a fake row really went through the fake: had the reference been bound to the real
    // client, no call would be recorded.
    if (!real)
        QVERIFY(!fake.calls.isEmpty());
}

// Builds 11 cases, each once for the real client and once for the fake. One case ties three forms
// of an answer together: the backend's body, the client's map and the record a screen gets.
void TstSeamContracts::backend_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("reply"); // the backend's reply body; "500" an HTTP 500
    QTest::addColumn<QString>("wire");     // the client's answer map, which the fake is scripted with
    QTest::addColumn<QString>("expected"); // what the seam answers
    struct Row
    {
        const char *name, *op;
        QByteArray reply;
        QString wire, expected;
    };
    // A fragment without its outer braces, to be placed right after "{". That works because
    // "account" sorts before the other keys of these records.
    const QString noAccount
        = QStringLiteral("\"account\":{\"fen\":null,\"id\":\"\",\"name\":\"\",\"pic\":\"\"}");
    // Some conversions to keep in mind: a numeric id 7 becomes the string "7", an empty "fen" in
    // the map becomes null in the record, and fields missing from the account become empty
    // strings. The record's code is 0 in each login row, also where the body says 400. A refusal
    // takes its message from a text `msg`, else from its `result`, else from a fixed sentence. The
    // notice rows leave the map empty, as it is not compared for them.
    const QList<Row> rows{
        {"notice on HTTP 500", "notice", "500", {}, "[]"},
        {"notice on malformed JSON", "notice", "{\"code\":", {}, "[]"},
        {"qr status expired", "qrStatus", "{\"code\":402}", "{\"expired\":true,\"ok\":false}",
         "{" + noAccount + ",\"state\":\"expired\",\"token\":\"\"}"},
        {"qr status waiting", "qrStatus", "{\"code\":200,\"status\":0}", "{\"ok\":true,\"status\":0}",
         "{" + noAccount + ",\"state\":\"waiting\",\"token\":\"\"}"},
        {"qr status confirmed", "qrStatus",
         "{\"code\":200,\"status\":1,\"msg\":{\"token\":\"t\",\"info\":{\"id\":\"7\"}}}",
         "{\"login\":{\"info\":{\"id\":\"7\"},\"token\":\"t\"},\"ok\":true,\"status\":1}",
         "{\"account\":{\"fen\":null,\"id\":\"7\",\"name\":\"\",\"pic\":\"\"},\"state\":\"confirmed\","
         "\"token\":"
         "\"t\"}"},
        {"login ok", "login", "{\"code\":200,\"msg\":{\"token\":\"tk\",\"info\":{\"id\":7,\"name\":\"n\"}}}",
         "{\"success\":true,\"token\":\"tk\",\"user\":{\"fen\":\"\",\"id\":\"7\",\"name\":\"n\",\"pic\":\"\"}"
         "}",
         "{\"account\":{\"fen\":null,\"id\":\"7\",\"name\":\"n\",\"pic\":\"\"},\"code\":0,\"message\":\"\","
         "\"success\":true,\"token\":\"tk\"}"},
        {"login 200 without a map", "login", "{\"code\":200,\"msg\":\"x\"}",
         "{\"message\":\"سانلىق بۇزۇق\",\"success\":false}",
         "{" + noAccount + ",\"code\":0,\"message\":\"سانلىق بۇزۇق\",\"success\":false,\"token\":\"\"}"},
        {"login refused, text", "login", "{\"code\":400,\"msg\":\"no\"}",
         "{\"message\":\"no\",\"success\":false}",
         "{" + noAccount + ",\"code\":0,\"message\":\"no\",\"success\":false,\"token\":\"\"}"},
        {"login refused, result", "login", "{\"code\":400,\"msg\":{\"result\":\"خاتا\"}}",
         "{\"message\":\"خاتا\",\"success\":false}",
         "{" + noAccount + ",\"code\":0,\"message\":\"خاتا\",\"success\":false,\"token\":\"\"}"},
        {"login refused, bare", "login", "{\"code\":400,\"msg\":{}}",
         "{\"message\":\"كىرىش مەغلۇپ بولدى\",\"success\":false}",
         "{" + noAccount
             + ",\"code\":0,\"message\":\"كىرىش مەغلۇپ بولدى\",\"success\":false,\"token\":\"\"}"},
        {"login network error", "login", "500",
         "{\"message\":\"تور خاتالىقى: HTTP status 500\",\"success\":false}",
         "{" + noAccount
             + ",\"code\":0,\"message\":\"تور خاتالىقى: HTTP status 500\",\"success\":false,\"token\":\"\"}"},
    };
    for (const Row &row : rows) {
        // The fake's row gets an empty body, and backend() tells the two kinds apart by that
        // alone. A real case therefore cannot use an empty body as its reply.
        for (const bool real : {true, false}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
                QLatin1String(row.name), real ? QStringLiteral("AuthService") : QStringLiteral("fake"))))
                << QString::fromLatin1(row.op) << (real ? row.reply : QByteArray()) << row.wire
                << row.expected;
        }
    }
}

// A real row is checked in two steps, first the client's map against `wire`, then the record
// against `expected`. A fake row starts from that same `wire`, so a change in the real map fails
// the real row and shows that the fake's script is out of date.
void TstSeamContracts::backend()
{
    QFETCH(QString, op);
    QFETCH(QByteArray, reply);
    QFETCH(QString, wire);
    QFETCH(QString, expected);
    const bool real = !reply.isEmpty();
    BackendFixture f;
    FakeBackendApi fake;
    BackendApi &backend = real ? static_cast<BackendApi &>(*f.auth) : fake;
    if (real) {
        // The body is captured by value because the fixture keeps the handler. For QR status and
        // login the client asks twice, once for the map and once through the seam, so the handler
        // must give the same answer each time.
        const auto handler = [reply](const BackendCall &) {
            return reply == "500" ? ActReply::body("{}", 500) : ActReply::body(reply);
        };
        // QR status has a handler of its own, while the other operations are registered by act
        // name; the "login" operation is the act "user_logon".
        if (op == QLatin1String("qrStatus"))
            f.fake.setQrHandler(handler);
        else
            f.fake.addAct(op == QLatin1String("notice") ? QStringLiteral("notice")
                                                        : QStringLiteral("user_logon"),
                          handler);
        // The client's answer map is the one the fake is scripted with.
        if (op == QLatin1String("qrStatus"))
            QCOMPARE(compact(runTask(f.auth->qrStatusReply(QStringLiteral("q1")))), wire);
        else if (op == QLatin1String("login"))
            QCOMPARE(compact(runTask(f.auth->loginReply(QStringLiteral("u"), QStringLiteral("p")))), wire);
    } else {
        // The fake answers what the contract says the real one answers.
        const QVariant value = QJsonDocument::fromJson(wire.toUtf8()).toVariant();
        // All three queues are filled, though the row's operation takes from one only. Notices are
        // built from `expected`, since their `wire` is empty; that empty text parses to an empty
        // map for the other two queues.
        fake.noticeReply.next(Notice::listFrom(OJson::parse(expected.toStdString())));
        fake.qrStatusReply.next(value.toMap());
        fake.loginReply.next(value.toMap());
    }
    QString answer;
    if (op == QLatin1String("notice")) {
        // Notices are turned back into plain maps to be compared as text. Both notice rows expect
        // "[]": a failed read reaches the screen as an empty list, not as an error.
        QVariantList rows;
        for (const Notice &n : runTask(backend.getNotice()))
            rows << QVariantMap{{QStringLiteral("content"), n.content}, {QStringLiteral("title"), n.title}};
        answer = compact(rows);
    } else if (op == QLatin1String("qrStatus"))
        answer = answerText(runTask(backend.qrStatus(QStringLiteral("q1"))));
    else
        answer = answerText(runTask(backend.login(QStringLiteral("u"), QStringLiteral("p"))));
    QCOMPARE(answer, expected);
}

// A day's list within its 10 minutes is the very object handed out before; after them a new one.
void TstSeamContracts::guideListReused_data()
{
    QTest::addColumn<bool>("real");
    QTest::newRow("EpgService") << true;
    QTest::newRow("fake") << false;
}

// Reuse is judged by the address of the list and not by its contents, which stay the same
// throughout. The three reads come at age 0, one second before the limit and exactly at it.
void TstSeamContracts::guideListReused()
{
    QFETCH(bool, real);
    TestHttpServer server;
    QVERIFY(server.listen());
    // Each request gets the same programme, so a new read can be told from a reused list only by
    // the object handed out.
    server.route("/api/TVLiveV100/TVGuideList", [](const RecordedRequest &) {
        return Reply::json(R"({"data":[{"Name":"A","StartTime":"08:00","EndTime":"09:00"}]})");
    });
    // The clock starts at noon, so moving it on by the freshness time cannot cross midnight and
    // change the day being asked for.
    FakeClock clock(QDateTime(QDate(2024, 5, 7), QTime(12, 0)).toMSecsSinceEpoch());
    EpgService epg(EpgService::Options{server.baseUrl(), QStringLiteral("https://guide-site.test/")}, clock);
    FakeGuideApi fake;
    const auto first = std::make_shared<const QList<EpgProgram>>(
        QList<EpgProgram>{EpgProgram(QStringLiteral("A"), QDateTime(QDate(2024, 5, 7), QTime(8, 0)),
                                     QDateTime(QDate(2024, 5, 7), QTime(9, 0)))});
    // The same pointer is queued twice and then a copy of the list, which gives the fake the real
    // service's pattern: same object, same object, then a new object with equal contents.
    fake.guideReply.next(first);
    fake.guideReply.next(first);
    fake.guideReply.next(std::make_shared<const QList<EpgProgram>>(*first));
    GuideApi &guide = real ? static_cast<GuideApi &>(epg) : fake;

    const EpgProgramList a = runTask(guide.guide(7));
    QCOMPARE(a->size(), 1);
    clock.advance(EpgService::kGuideFreshMs - 1000);
    const EpgProgramList b = runTask(guide.guide(7));
    QCOMPARE(b.get(), a.get());
    // This brings the age to exactly kGuideFreshMs, which already counts as too old. It also shows
    // that the read one second earlier did not renew the list, or it would still be fresh here.
    clock.advance(1000);
    const EpgProgramList c = runTask(guide.guide(7));
    // `a` still holds the first list, so its memory cannot be used again for the new one, and
    // differing addresses do mean differing objects.
    QVERIFY(c.get() != a.get());
    QCOMPARE(*c, *a);
}

// Deferred answers of a fake reach each caller, whichever is settled first; a queued failure
// is thrown to its caller only.
void TstSeamContracts::fakeAnswersSettleInAnyOrder()
{
    FakeCatalogueApi catalogue;
    // Each handle settles one later call, matched by order: the first belongs to the first
    // getDetail call and the second to the next.
    auto first = catalogue.detailReply.nextDeferred();
    auto second = catalogue.detailReply.nextDeferred();
    // Empty means not answered yet. An answer without a title is stored as "none", so the two
    // states stay distinct.
    std::optional<QString> a, b;
    // The coroutine reads the captured catalogue through this lambda object, so the lambda must
    // outlive the tasks it starts; a temporary would not. The id is taken by value so that the
    // coroutine keeps its own copy while it is suspended.
    auto ask = [&catalogue](QString id, std::optional<QString> &out) -> QCoro::Task<void> {
        const auto r = co_await catalogue.getDetail(id);
        out = r.value ? r.value->vodId : QStringLiteral("none");
    };
    startDetached(ask(QStringLiteral("1"), a));
    startDetached(ask(QStringLiteral("2"), b));
    // Both calls are already recorded without the event loop having run, because each task runs at
    // once up to its first suspension.
    QCOMPARE(catalogue.calls, (QStringList{"getDetail(1)", "getDetail(2)"}));
    // The later call is answered first. Waiting for `b` runs the event loop, so an answer wrongly
    // delivered to the first caller would have the chance to show up in `a`.
    second->resolve(CatalogueResult<std::optional<VodModel>>::success(title("two", {}, {})));
    QTRY_COMPARE(b, std::optional<QString>(QStringLiteral("two")));
    QVERIFY(!a);
    first->resolve(CatalogueResult<std::optional<VodModel>>::success(std::nullopt));
    QTRY_COMPARE(a, std::optional<QString>(QStringLiteral("none")));

    FakeScriptCacheApi scripts;
    // One failure is queued for two reloads, so exactly one of them, the first, may see it.
    scripts.reloadReply.nextThrows("engine did not start");
    bool thrown = false, second2 = false;
    // The exception is caught inside the coroutine because the task is started detached and no
    // caller awaits it.
    auto reload = [&scripts](bool &threw) -> QCoro::Task<void> {
        try {
            co_await scripts.reload(std::nullopt);
        } catch (const std::exception &) {
            threw = true;
        }
    };
    startDetached(reload(thrown));
    startDetached(reload(second2));
    QTRY_VERIFY(thrown);
    QVERIFY(!second2);
    int ticks = 0;
    QObject listener;
    scripts.onReloadTick(&listener, [&] { ++ticks; });
    // The count is checked straight after this call with no waiting, so listeners have to run
    // before it returns.
    scripts.raiseReloadTick();
    QCOMPARE(ticks, 1);
    QCOMPARE(scripts.reloadTick(), 1);
}

// The kit's real SourceProvider: the given sources in order, the first selected, registered
// with the catalogue client.
void TstSeamContracts::sourceProviderKitHoldsTheSources()
{
    // Declared first so that the directory is removed last, after the settings, the client and the
    // kit that use it are gone.
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
    FakeClock clock;
    ApiService api(nullptr, clock);
    SourceProviderKit kit(settings, clock, &api);
    SourceModel script = source(QStringLiteral("Js"), QStringLiteral("http://h/spider.js"));
    // Replaces the type set by source(), so the list holds one source of each kind and the check
    // below shows that the type survives loading.
    script.type = SourceModel::kScriptType;
    QVERIFY(kit.load({source(QStringLiteral("One"), QStringLiteral("http://h/1.php")), script},
                     {LiveGroup{QStringLiteral("G"),
                                {LiveChannel{QStringLiteral("c"), QStringLiteral("http://l/c.txt"), {}}}}}));
    const QList<SourceModel> sources = kit.provider().sources();
    QCOMPARE(sources.size(), 2);
    QCOMPARE(sources[0].name, QStringLiteral("One"));
    QCOMPARE(sources[1].type, SourceModel::kScriptType);
    QCOMPARE(kit.provider().selectedSource()->key, QStringLiteral("One"));
    QCOMPARE(kit.provider().liveGroups().size(), 1);
    // The client was handed only to the kit and never given sources here, so an equal list proves
    // that loading registered them, in the same order.
    QCOMPARE(api.allSources(), sources);
}

// The test class is defined in this .cpp, so its generated moc code has to be included below it
// for the program to link.
QTEST_MAIN(TstSeamContracts)
#include "tst_seam_contracts.moc"
