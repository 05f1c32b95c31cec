// Source configuration against fixture configurations: primary and backup addresses, boxes
// and their plain fallback, merging and de-duplication, parsers, and the restored selection.
#include "catalogue/api_service.h"
#include "catalogue_test_util.h"
#include "fake_catalogue.h"
#include "fake_clock.h"
#include "fake_startup_config.h"
#include "log_capture.h"
#include "providers/source_provider.h"
#include "test_http_server.h"
#include "utils/logging.h"
#include "utils/settings_store.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;

namespace {

using FakeStartup = FakeStartupConfig;

// Stands in for the box download: a test fills boxes before loading and reads calls afterwards to
// see which addresses were tried and in what order.
class FakeBox : public catalogue::SourceBoxFetcher
{
public:
    QHash<QString, OJson> boxes; // by address; absent: no box
    // One entry per fetch, its three arguments joined by spaces, such as an address followed by
    // "mark-1 2.1.21+33".
    QStringList calls;

    bool isBoxUrl(const QString &address) const override
    {
        const QString lower = address.toLower();
        return lower.startsWith(QLatin1String("vorlu3://"))
               || lower.contains(QLatin1String("/js/index.json"));
    }
    QCoro::Task<std::optional<OJson>> fetch(QString address, QString did, QString pv) override
    {
        // Recorded before the lookup, so an attempt that finds no box is counted too; the fallback
        // tests rely on that.
        calls << address + QLatin1Char(' ') + did + QLatin1Char(' ') + pv;
        // The lookup uses the address as given, not lower-cased, so a test must insert a box under
        // exactly the spelling it puts in the configuration.
        if (!boxes.contains(address))
            co_return std::nullopt;
        co_return boxes.value(address);
    }
};

QStringList names(const QList<SourceModel> &sources)
{
    QStringList out;
    for (const SourceModel &s : sources)
        out << s.name;
    return out;
}

QString groupsText(const QList<LiveGroup> &groups)
{
    QStringList out;
    for (const LiveGroup &g : groups) {
        QStringList channels;
        for (const LiveChannel &c : g.channels)
            channels << c.name + QLatin1Char('=') + c.url;
        out << g.name + QLatin1Char(':') + channels.join(QLatin1Char(','));
    }
    return out.join(QLatin1Char('|'));
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function and each data row, so every
// case gets its own server, settings file and provider. A typical case serves configurations,
// names them with setIni(), calls load() and compares the result.
class TstSourceProvider : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void primaryOk();
    void primaryOnlyLivesUsesBackups();
    void missingPrimaryAddress();
    void onlyBackendIndex();
    void boxOk();
    void indexBoxFallsBackToPlain_data();
    void indexBoxFallsBackToPlain();
    void vorlu3NeverPlain();
    void siteAndChannelDeduplication();
    void plainSiteFields();
    void plainLiveGroups_data();
    void plainLiveGroups();
    void failingAddressesAreSkipped_data();
    void failingAddressesAreSkipped();
    void noStartupConfig();
    void selectionRestore_data();
    void selectionRestore();
    void selectStoresChoice();
    void readableFromQml();

private:
    QString url(const QString &path) const { return m_server->url(path); }
    void setIni(const OJson &ini) { m_startup.ini = ini; }
    // Runs the loading coroutine to its end, so the provider can be inspected on the next line.
    void load() { runTask(m_provider->loadSources()); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<FakeCatalogue> m_fixture;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<ApiService> m_api;
    std::unique_ptr<FakeClock> m_clock;
    // This and the box are plain members that live as long as the test object, which is why init()
    // empties them by hand.
    FakeStartup m_startup;
    FakeBox m_box;
    // Declared last so that it is also destroyed first, before the objects whose pointers it was
    // given.
    std::unique_ptr<SourceProvider> m_provider;
};

void TstSourceProvider::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<TestHttpServer>();
    // A failed check returns from init(), and Qt Test then skips the test function, so no test
    // meets a provider that was not built.
    QVERIFY(m_server->listen());
    m_fixture = std::make_unique<FakeCatalogue>(*m_server);
    m_settings = std::make_unique<SettingsStore>(m_dir->filePath(QStringLiteral("settings.ini")));
    m_clock = std::make_unique<FakeClock>();
    m_api = std::make_unique<ApiService>(nullptr, *m_clock);
    m_startup.ini.reset();
    m_box.boxes.clear();
    m_box.calls.clear();
    // Only the struct is local; what it points to belongs to the fixture and has to outlive the
    // provider.
    SourceProvider::Dependencies deps;
    deps.api = m_api.get();
    deps.settings = m_settings.get();
    deps.startup = &m_startup;
    deps.box = &m_box;
    // A fixed version, so that tests can compare the last part of a recorded box call literally.
    deps.fullVersion = [] { return QStringLiteral("2.1.21+33"); };
    deps.backendBase = m_server->baseUrl();
    deps.clock = m_clock.get();
    m_provider = std::make_unique<SourceProvider>(deps);
}

// Tears down users before what they use: the provider before the client and settings, the fixture
// before the server it was built on. The clock and directory stay until the next init() replaces
// them, by which time their users are gone.
void TstSourceProvider::cleanup()
{
    m_provider.reset();
    m_api.reset();
    m_fixture.reset();
    m_server.reset();
    m_settings.reset();
}

void TstSourceProvider::primaryOk()
{
    m_fixture->serve("/cfg/a.json", R"({"sites":[{"key":"k1","name":"One","api":"http://h/1.php"},
        {"key":"k2","name":"Two","api":"http://h/2.php"}],
        "lives":[{"group":"央视","channels":[{"name":"直播","urls":["http://l/tv.txt"]}]}]})");
    // The spaces around the primary address show that it is trimmed before the request. The backup
    // is named but not served, because a primary with sites must end the load.
    setIni({{"app_json", (" " + url("/cfg/a.json") + " ").toStdString()},
            {"app_jsonb", url("/cfg/b.json").toStdString()}});
    LogCapture logs;
    // Attached before loading so that no signal is missed. One load is expected to signal twice,
    // whereas selectSource() signals once.
    QSignalSpy changed(m_provider.get(), &SourceProvider::changed);
    load();
    QCOMPARE(names(m_provider->sources()), (QStringList{"One", "Two"}));
    QCOMPARE(groupsText(m_provider->liveGroups()), QStringLiteral("央视:直播=http://l/tv.txt"));
    QCOMPARE(m_provider->selectedSource()->key, QStringLiteral("k1"));
    QCOMPARE(m_api->allSources(), m_provider->sources());
    QCOMPARE(changed.count(), 2);
    QVERIFY(logs.contains(QStringLiteral("✅ 获取到 2 个数据源")));
    QCOMPARE(m_server->requestCount(), 1); // no backup fetched
    const RecordedRequest request = m_server->lastRequest();
    QCOMPARE(request.header("User-Agent"), QByteArray("vorlutv"));
    QCOMPARE(request.header("Cache-Control"), QByteArray("no-cache"));
    QVERIFY(m_box.calls.isEmpty());
}

// A primary with only live groups sends the load on to the backups; its groups stay.
void TstSourceProvider::primaryOnlyLivesUsesBackups()
{
    // The repeated c1 is deliberate: the primary's own channels are taken as they stand, and
    // duplicates are dropped only when a later configuration is merged in.
    m_fixture->serve("/cfg/a.json", R"({"sites":[],"lives":[{"group":"央视","channels":[
        {"name":"c1","urls":"http://l/1"},{"name":"c1","urls":"http://l/1"}]}]})");
    m_fixture->serve("/cfg/b.json", R"({"sites":[{"name":"B","api":"http://h/b.php"}],"lives":[
        {"group":"卫视","channels":[{"name":"w","urls":"http://l/w"}]},
        {"group":"央视","channels":[{"name":"c1","urls":"http://l/1"},{"name":"c2","urls":"http://l/2"}]}]})");
    setIni({{"app_json", url("/cfg/a.json").toStdString()}, {"app_jsonb", url("/cfg/b.json").toStdString()}});
    LogCapture logs;
    load();
    QCOMPARE(names(m_provider->sources()), QStringList{"B"});
    // The backup's c1 matches an existing name and address and is dropped, while c2 joins the
    // group already there. 卫视 comes second although the backup lists it first, since the primary's
    // group was stored earlier.
    QCOMPARE(groupsText(m_provider->liveGroups()),
             QStringLiteral("央视:c1=http://l/1,c1=http://l/1,c2=http://l/2|卫视:w=http://l/w"));
    QVERIFY(logs.contains(QStringLiteral("⚠️ 主源不可用，尝试备用源（含加密源）")));
    // b gave sites, but the backend's index is still tried (every backup address is loaded).
    QCOMPARE(m_box.calls.size(), 1);
}

void TstSourceProvider::missingPrimaryAddress()
{
    m_fixture->serve("/cfg/b.json", R"({"sites":[{"name":"B","api":"http://h/b.php"}]})");
    // A null and a text of blanks both count as no address, which leaves app_jsonb as the one
    // usable key.
    setIni({{"app_json", nullptr}, {"app_jsonb", url("/cfg/b.json").toStdString()}, {"app_jsonc", "  "}});
    LogCapture logs;
    load();
    QCOMPARE(names(m_provider->sources()), QStringList{"B"});
    const QStringList lines = logs.lines();
    // Gives the index of the first log line containing the text, or -1. The order check needs the
    // separate test for >= 0, because -1 would pass as "earlier" and hide a missing line.
    const auto at = [&](const QString &needle) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(needle))
                return i;
        return -1;
    };
    QVERIFY(at(QStringLiteral("❌ 后台未返回源地址(app_json)")) >= 0);
    QVERIFY(at(QStringLiteral("❌ 后台未返回源地址(app_json)"))
            < at(QStringLiteral("⚠️ 主源不可用")));
}

// With none of the three keys, only the backend's index is tried: as a box, then as plain JSON.
void TstSourceProvider::onlyBackendIndex()
{
    m_fixture->serve("/js/index.json", R"({"sites":[{"name":"Idx","api":"./api.php"}]})");
    // An empty object is still a startup configuration, so the load goes on to the backend's
    // index; noStartupConfig() covers having none, where nothing is requested.
    setIni(OJson::object());
    load();
    QCOMPARE(m_box.calls, QStringList{url("/js/index.json") + " mark-1 2.1.21+33"});
    QCOMPARE(names(m_provider->sources()), QStringList{"Idx"});
    // The site's "./api.php" is resolved against the address of the configuration that holds it,
    // /js/index.json, which gives /js/api.php.
    QCOMPARE(m_provider->sources()[0].api, url("/js/api.php"));
    // Box fetches go to the fake and do not reach the server, so the single request is the plain
    // fallback.
    QCOMPARE(m_server->requestCount(), 1);
}

void TstSourceProvider::boxOk()
{
    const QString address = QStringLiteral("VORLU3://box.invalid/cfg");
    // The entries cover the tolerant parsing of a box: addresses are trimmed, the blank "x" of A
    // means no ext, and both the site with a blank address and the bare text "junk" are skipped
    // without failing the rest.
    m_box.boxes.insert(address, OJson::parse(R"({"f":"vorlu3",
        "s":[{"k":"a","n":"A","a":" http://x/spider.js ","x":"  ","q":"0"},
             {"n":"B","a":"./rel.php","t":"1","se":"0","x":" http://x/ext.js "},
             {"n":"no api","a":"  "}, "junk", {"n":"C","a":"http://x/c.php","t":"x","se":"x"}],
        "l":[{"g":"央视","c":[{"n":"c1","u":["http://l/1.txt","http://l/alt"]},{"n":"c2","u":""},{"n":"c3"},
                             {"n":"c4","u":"http://l/4.txt"}]},
             {"g":"空","c":[{"n":"x","u":""}]}]})"));
    setIni({{"app_json", address.toStdString()}});
    load();
    const QList<SourceModel> s = m_provider->sources();
    QCOMPARE(names(s), (QStringList{"A", "B", "C"}));
    QCOMPARE(s[0].api, QStringLiteral("http://x/spider.js"));
    // A has no "t" and C has an unreadable one; both get type 3. Plain sites default to 1 instead,
    // as plainSiteFields() shows, so the two defaults must stay apart.
    QCOMPARE(s[0].type, 3);
    QVERIFY(!s[0].hasExt());
    QCOMPARE(s[1].api, QStringLiteral("./rel.php")); // box addresses are not resolved
    QCOMPARE(s[1].type, 1);
    QCOMPARE(s[1].searchable, 0);
    QCOMPARE(s[1].ext, QStringLiteral("http://x/ext.js"));
    QCOMPARE(s[2].type, 3);
    // An unreadable "se" leaves the site searchable; the "0" of B, given as text, does switch it
    // off.
    QCOMPARE(s[2].searchable, 1);
    // c1 uses the first of its two addresses. c2 has an empty address and c3 none, so both are
    // dropped, and 空 disappears because no channel is left in it.
    QCOMPARE(groupsText(m_provider->liveGroups()),
             QStringLiteral("央视:c1=http://l/1.txt,c4=http://l/4.txt"));
    QCOMPARE(m_box.calls, QStringList{address + " mark-1 2.1.21+33"});
    QCOMPARE(m_server->requestCount(), 0);
}

// An index address whose box fails or holds no site is fetched as plain JSON.
void TstSourceProvider::indexBoxFallsBackToPlain_data()
{
    QTest::addColumn<QString>("box"); // empty: no box
    QTest::newRow("no box") << "";
    // This box opens properly and has a live group, yet still leads to the plain download: what
    // decides is the lack of sites, not a failed fetch.
    QTest::newRow("box without sites")
        << R"({"f":"vorlu3","s":[],"l":[{"g":"G","c":[{"n":"x","u":"http://l/x"}]}]})";
}

void TstSourceProvider::indexBoxFallsBackToPlain()
{
    QFETCH(QString, box);
    const QString address = url("/other/js/index.json?v=1");
    // Without an entry the fake answers with no result, which is the "no box" row.
    if (!box.isEmpty())
        m_box.boxes.insert(address, OJson::parse(box.toStdString()));
    m_fixture->serve("/other/js/index.json", R"({"sites":[{"name":"Plain","api":"http://h/p.php"}]})");
    setIni({{"app_json", address.toStdString()}});
    load();
    QCOMPARE(names(m_provider->sources()), QStringList{"Plain"});
    // One box attempt and one plain download suffice: the plain answer has a site, so the
    // backend's index is not tried as well.
    QCOMPARE(m_box.calls.size(), 1);
    QCOMPARE(m_server->requestCount(QByteArrayLiteral("/other/js/index.json")), 1);
    QVERIFY(m_provider->liveGroups().isEmpty()); // the box's groups are not used
}

void TstSourceProvider::vorlu3NeverPlain()
{
    // Answers whatever reaches the server with 404, so the index fails too and the load ends with
    // nothing to select.
    m_server->setFallback([](const RecordedRequest &) { return Reply::text("gone", 404); });
    setIni({{"app_json", "vorlu3://box.invalid/cfg"}});
    LogCapture logs;
    load();
    QVERIFY(m_provider->sources().isEmpty());
    QVERIFY(m_provider->liveGroups().isEmpty());
    QVERIFY(!m_provider->selectedSource());
    QVERIFY(m_api->allSources().isEmpty());
    QCOMPARE(m_box.calls.size(), 2); // the vorlu3 box, then the backend's index box
    // Only the index falls back to a plain download; the vorlu3 address never reaches HTTP.
    QCOMPARE(m_server->requestCount(), 1);
    QCOMPARE(m_server->lastRequest().path, QByteArray("/js/index.json"));
    QVERIFY(logs.contains(
        QStringLiteral("⚠️ 后台不可用，源列表为空。请检查网络或后台 ini 接口。")));
}

// The first site with a name|api identity wins across configurations; the same api under
// another name is another source; channels merge by (name, url).
void TstSourceProvider::siteAndChannelDeduplication()
{
    // Having no sites, this primary sends the load on to both backups, so three configurations are
    // merged.
    m_fixture->serve("/cfg/a.json",
                     R"({"lives":[{"group":"央视","channels":[{"name":"c1","urls":"http://l/1"}]}]})");
    m_fixture->serve("/cfg/b.json", R"({"sites":[{"key":"b1","name":"X","api":"http://h/1"},
        {"key":"b2","name":"X","api":"http://h/1"},{"key":"b3","name":"Y","api":"http://h/1"}],
        "lives":[{"group":"央视","channels":[{"name":"c1","urls":"http://l/1"},{"name":"c1","urls":"http://l/other"}]}]})");
    m_fixture->serve("/cfg/c.json", R"({"sites":[{"key":"c1","name":"X","api":"http://h/1"},
        {"key":"c2","name":"Z","api":"http://h/1"}],
        "lives":[{"group":"央视","channels":[{"name":"c1","urls":"http://l/other"},{"name":"c9","urls":"http://l/9"}]}]})");
    setIni({{"app_json", url("/cfg/a.json").toStdString()},
            {"app_jsonb", url("/cfg/b.json").toStdString()},
            {"app_jsonc", url("/cfg/c.json").toStdString()}});
    load();
    QStringList keys;
    // Compares keys, because three of the entries are named X and names would not tell which one
    // was kept.
    for (const SourceModel &s : m_provider->sources())
        keys << s.key;
    QCOMPARE(keys, (QStringList{"b1", "b3", "c2"}));
    // The second c1 has another address and so is a channel of its own; from the last
    // configuration only c9 is new.
    QCOMPARE(groupsText(m_provider->liveGroups()),
             QStringLiteral("央视:c1=http://l/1,c1=http://l/other,c9=http://l/9"));
}

// Plain sites: addresses resolved against the configuration, integers read from text.
void TstSourceProvider::plainSiteFields()
{
    // Seven entries give five sites: the one with a blank api and the bare number 7 are skipped.
    // Against /cfg/sub/a.json, "./spider.js" becomes /cfg/sub/spider.js and "../ext/e.js" becomes
    // /cfg/ext/e.js.
    m_fixture->serve("/cfg/sub/a.json", R"({"sites":[
        {"key":"js","name":"Js","api":"./spider.js","ext":"../ext/e.js","type":3},
        {"key":"abs","name":"Abs","api":"/abs.php","ext":"   "},
        {"key":"asset","name":"Asset","api":"assets://js/x.js","searchable":"abc","type":"zz"},
        {"key":"off","name":"Off","api":"https://h/o.php","searchable":0,"type":"2","quickSearch":0},
        {"name":"Empty","api":"  "}, 7, {"key":5,"api":"q.php?x=1"}]})");
    setIni({{"app_json", url("/cfg/sub/a.json").toStdString()}});
    load();
    const QList<SourceModel> s = m_provider->sources();
    QCOMPARE(s.size(), 5);
    QCOMPARE(s[0].api, url("/cfg/sub/spider.js"));
    QCOMPARE(s[0].ext, url("/cfg/ext/e.js"));
    QCOMPARE(s[0].type, 3);
    QCOMPARE(s[1].api, url("/abs.php"));
    QVERIFY(!s[1].hasExt());
    QCOMPARE(s[1].type, 1);
    QCOMPARE(s[1].searchable, 1);
    // An address that already has a scheme is left alone, even one that is not http.
    QCOMPARE(s[2].api, QStringLiteral("assets://js/x.js"));
    // Text that is no number falls back to the default, 1 for both fields, while the "2" of the
    // next site is read as a number.
    QCOMPARE(s[2].searchable, 1);
    QCOMPARE(s[2].type, 1);
    QCOMPARE(s[3].searchable, 0);
    QCOMPARE(s[3].type, 2);
    // A numeric key is accepted as text, and a missing name leaves the name empty instead of
    // dropping the site.
    QCOMPARE(s[4].key, QStringLiteral("5"));
    QVERIFY(s[4].name.isEmpty());
    QCOMPARE(s[4].api, url("/cfg/sub/q.php?x=1"));
}

// Plain live groups: a malformed group fails the whole configuration (which then routes to
// the backups); groups without channels are left out.
void TstSourceProvider::plainLiveGroups_data()
{
    QTest::addColumn<QString>("lives");
    QTest::addColumn<bool>("configFails");
    QTest::addColumn<QString>("groups");
    // a takes the first of its addresses. b keeps its empty address, unlike in a box, and the
    // nameless channel keeps an empty name. An empty list, a number, a missing address and a bare
    // text each drop the channel quietly.
    QTest::newRow("url forms")
        << R"([{"group":"G","channels":[{"name":"a","urls":["http://a",2]},{"name":"b","urls":""},
              {"name":"c","urls":[]},{"name":"d","urls":5},{"name":"e"},"x",{"urls":"http://n"}]}])"
        << false << "G:a=http://a,b=,=http://n";
    QTest::newRow("group without channels left out")
        << R"([{"group":"E","channels":[]},{"group":5},{"channels":null}])" << false << "";
    // The same numeric group name was harmless in the row above, where the group had no channels;
    // it becomes an error once there is a channel to keep.
    QTest::newRow("numeric group with a channel")
        << R"([{"group":5,"channels":[{"name":"a","urls":"http://a"}]}])" << true << "";
    QTest::newRow("channels not a list") << R"([{"group":"G","channels":{"a":1}}])" << true << "";
    QTest::newRow("numeric channel name")
        << R"([{"group":"G","channels":[{"name":7,"urls":"http://a"}]}])" << true << "";
    // Without an address the channel is dropped before its numeric name matters, so this row
    // passes where the previous one fails.
    QTest::newRow("numeric name without address")
        << R"([{"group":"G","channels":[{"name":7}]}])" << false << "";
    QTest::newRow("no group name") << R"([{"channels":[{"name":"a","urls":"http://a"}]}])" << false
                                   << ":a=http://a";
}

void TstSourceProvider::plainLiveGroups()
{
    QFETCH(QString, lives);
    QFETCH(bool, configFails);
    QFETCH(QString, groups);
    // Splices the row's JSON in beside a valid site, so that a failing row shows the site being
    // discarded along with the groups.
    m_fixture->serve("/cfg/a.json", QByteArray(R"({"sites":[{"name":"A","api":"http://h/a.php"}],"lives":)")
                                        + lives.toUtf8() + "}");
    m_fixture->serve("/cfg/b.json", R"({"sites":[{"name":"B","api":"http://h/b.php"}]})");
    setIni({{"app_json", url("/cfg/a.json").toStdString()}, {"app_jsonb", url("/cfg/b.json").toStdString()}});
    LogCapture logs;
    load();
    // B can appear only if the load went on to the backup, so the site's name tells which path was
    // taken.
    QCOMPARE(names(m_provider->sources()), QStringList{configFails ? "B" : "A"});
    QCOMPARE(logs.contains(QStringLiteral("❌ 源配置加载失败(") + url("/cfg/a.json") + QStringLiteral("): ")),
             configFails);
    QCOMPARE(groupsText(m_provider->liveGroups()), groups);
}

// Failing addresses are logged and skipped; non-http(s) addresses are refused.
void TstSourceProvider::failingAddressesAreSkipped_data()
{
    QTest::addColumn<QString>("primary"); // "@" stands for the fixture's base address
    // Whether a failure line is expected. An array, an empty body and a 204 give no usable
    // configuration but are passed over without that line.
    QTest::addColumn<bool>("logged");
    QTest::newRow("status 500") << "@/shape/status-500" << true;
    QTest::newRow("not json") << "@/shape/not-json" << true;
    QTest::newRow("json array") << "@/shape/array-answer" << false;
    QTest::newRow("empty body") << "@/shape/empty-body" << false;
    QTest::newRow("status 204") << "@/shape/status-204" << false;
    QTest::newRow("file address") << "file:///etc/hostname" << true;
    QTest::newRow("data address") << "data:application/json,{}" << true;
    QTest::newRow("receive time-out") << "@/shape/hang" << true;
}

void TstSourceProvider::failingAddressesAreSkipped()
{
    QFETCH(QString, primary);
    QFETCH(bool, logged);
    // Done here because data rows cannot know the server's address; the file and data rows contain
    // no "@" and stay as they are.
    primary.replace(QLatin1Char('@'), m_server->baseUrl());
    m_fixture->serve("/cfg/b.json", R"({"sites":[{"name":"B","api":"http://h/b.php"}]})");
    setIni({{"app_json", primary.toStdString()}, {"app_jsonb", url("/cfg/b.json").toStdString()}});
    LogCapture logs;
    // Besides the task this passes the fake clock and a condition that turns true once the hanging
    // request has arrived; in the other rows no such request is made.
    runTask(m_provider->loadSources(),
            {m_clock.get(), [this] { return m_server->requestCount(QByteArrayLiteral("/shape/hang")) > 0; }});
    QCOMPARE(names(m_provider->sources()), QStringList{"B"});
    QCOMPARE(logs.contains(QStringLiteral("❌ 源配置加载失败(") + primary + QStringLiteral("): ")), logged);
}

void TstSourceProvider::noStartupConfig()
{
    // Gives the client an old source first, so the empty list checked below proves that a failed
    // load replaces what was there.
    m_api->bindSources(
        {SourceModel{QStringLiteral("old"), QStringLiteral("Old"), QStringLiteral("http://h/old")}});
    LogCapture logs;
    load();
    QVERIFY(logs.contains(QStringLiteral("❌ 后台未返回初始化配置")));
    QVERIFY(logs.contains(QStringLiteral("⚠️ 后台不可用，源列表为空。")));
    QVERIFY(m_provider->sources().isEmpty());
    QVERIFY(!m_provider->selectedSource());
    QVERIFY(m_api->allSources().isEmpty()); // the catalogue client is given the empty list
    QCOMPARE(m_server->requestCount(), 0);
}

// Stored key, else stored name, else the first source.
void TstSourceProvider::selectionRestore_data()
{
    QTest::addColumn<QString>("key");  // "-": nothing stored
    QTest::addColumn<QString>("name"); // "-": nothing stored
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing stored") << "-"
                                    << "-"
                                    << "A";
    // Key and name point to different sources here, C and B, which shows that a matching key wins.
    QTest::newRow("by key") << "kc"
                            << "B"
                            << "C";
    QTest::newRow("by name") << "zz"
                             << "B"
                             << "B";
    QTest::newRow("key misses, no name") << "zz"
                                         << "-"
                                         << "A";
    QTest::newRow("key and name miss") << "zz"
                                       << "nope"
                                       << "A";
    // D has no key in the configuration, so a stored empty key matches it. That differs from no
    // stored key, which gives A.
    QTest::newRow("empty key matches a keyless source") << ""
                                                        << "-"
                                                        << "D";
    // A name without a stored key is ignored: the name is a second try after a key that misses,
    // not a choice of its own.
    QTest::newRow("name only stored") << "-"
                                      << "B"
                                      << "A";
}

void TstSourceProvider::selectionRestore()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // Skipping the write keeps "nothing stored" distinct from a stored empty text. Both settings
    // must be in place before load(), which restores the selection.
    if (key != QLatin1String("-"))
        m_settings->setString(QStringLiteral("selectedSourceKey"), key);
    if (name != QLatin1String("-"))
        m_settings->setString(QStringLiteral("selectedSourceName"), name);
    m_fixture->serve("/cfg/a.json", R"({"sites":[{"key":"ka","name":"A","api":"http://h/a"},
        {"key":"kb","name":"B","api":"http://h/b"},{"key":"kc","name":"C","api":"http://h/c"},
        {"name":"D","api":"http://h/d"}]})");
    setIni({{"app_json", url("/cfg/a.json").toStdString()}});
    load();
    QVERIFY(m_provider->selectedSource());
    QCOMPARE(m_provider->selectedSource()->name, expected);
}

void TstSourceProvider::selectStoresChoice()
{
    QSignalSpy changed(m_provider.get(), &SourceProvider::changed);
    // Nothing has been loaded, so this also shows that a source can be selected without being in
    // the provider's list.
    const SourceModel chosen{QStringLiteral("k9"), QStringLiteral("Nine"), QStringLiteral("http://h/9")};
    // A QCoro task starts running when called, so the selection is visible before the task is
    // awaited; the stored settings are checked only after it has finished.
    QCoro::Task<void> task = m_provider->selectSource(chosen);
    QCOMPARE(m_provider->selectedSource(), chosen); // at once
    runTask(std::move(task));
    QCOMPARE(m_settings->getString(QStringLiteral("selectedSourceKey")), QStringLiteral("k9"));
    QCOMPARE(m_settings->getString(QStringLiteral("selectedSourceName")), QStringLiteral("Nine"));
    QCOMPARE(changed.count(), 1);
    QVERIFY(m_api->currentApi().isEmpty()); // the catalogue client's current source is not changed
}

// QML reads the lists and the selection as values.
void TstSourceProvider::readableFromQml()
{
    m_fixture->serve("/cfg/a.json", R"({"sites":[{"key":"k","name":"One","api":"http://h/1","type":3}],
        "lives":[{"group":"央视","channels":[{"name":"直播","urls":"http://l/tv.txt"}]}]})");
    setIni({{"app_json", url("/cfg/a.json").toStdString()}});
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The bindings test for length and for a selection because they are first evaluated before any
    // configuration is loaded.
    component.setData(R"(import QtQml
        QtObject {
            property QtObject provider
            property string firstName: provider.sources.length > 0 ? provider.sources[0].name : ""
            property int firstType: provider.sources.length > 0 ? provider.sources[0].type : -1
            property string selected: provider.selectedSource ? provider.selectedSource.api : "none"
            property string channel: provider.liveGroups.length > 0 ? provider.liveGroups[0].channels[0].url : ""
        })",
                      QUrl());
    // Created before load() on purpose: the values checked at the end can only arrive if the
    // provider's properties notify and the bindings are evaluated again.
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{QStringLiteral("provider"), QVariant::fromValue(m_provider.get())}}));
    QVERIFY2(object, qPrintable(component.errorString()));
    // With nothing selected the property has to read as false in QML, or the binding would not
    // take its "none" branch.
    QCOMPARE(object->property("selected").toString(), QStringLiteral("none"));
    load();
    QCOMPARE(object->property("firstName").toString(), QStringLiteral("One"));
    QCOMPARE(object->property("firstType").toInt(), 3);
    QCOMPARE(object->property("selected").toString(), QStringLiteral("http://h/1"));
    QCOMPARE(object->property("channel").toString(), QStringLiteral("http://l/tv.txt"));
}

// A main without a GUI is enough, since the QML above uses only QtQml and shows nothing.
QTEST_GUILESS_MAIN(TstSourceProvider)
#include "tst_source_provider.moc"
