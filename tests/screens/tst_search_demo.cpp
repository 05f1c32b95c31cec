// The search page end to end on the in-process demo backend: the start-up configuration and
// the sealed source box read through the real backend client, the real source list, catalogue
// client and script-source service behind the page, the real detail page (a scripted player in
// place of libmpv). One keyword finds the title on the demo catalogue and on the demo script
// source; the cards show both with their source tags and posters, the ended status line counts
// the box's searchable sources, and each hit opens its own source's detail. Both layouts;
// screenshots land in build/screenshots.
#include "quick_fixture.h"

#include "demo_stack.h"
#include "fake_app_player.h"
#include "player/player_manager.h"
#include "screens/detail/detail_screen.h"
#include "screens/search/search_screen.h"
#include "screenshot.h"
#include "widgets/images/net_image_provider.h"
#include "widgets/kit/app_fonts.h"

Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_ProvidersPlugin)

using namespace vorlu;
using namespace vorlu::test;
using namespace std::chrono_literals;

namespace {

constexpr char kKeyword[] = "Qeshqer";
constexpr char kTitle[] = "Qeshqer Hikayisi";
constexpr char kTitleId[] = "105";

// The window with the services of the composition root over the demo backend, one clock for
// all as there.
struct DemoApp : KitFixture, DemoServices
{
    DemoBackend &demo;
    // libmpv's place: players that play any address as a 20 s title.
    QList<std::shared_ptr<FakeAppPlayer>> players;
    PlayerManager playerManager{*settings, [this](PlayerType, DecoderMode) {
                                    auto p = std::make_shared<FakeAppPlayer>(clock);
                                    p->setFallback(FakeMedia{20s});
                                    players << p;
                                    return std::static_pointer_cast<AppPlayer>(p);
                                }};

    explicit DemoApp(DemoBackend &d)
        : DemoServices(d, context, clock)
        , demo(d)
    {
        context.players = &playerManager;
        navigator.setTransitionsEnabled(false);
        engine.addImageProvider(QStringLiteral("net"), new NetImageProvider(QString()));
    }

    // Pages go before the services they use.
    ~DemoApp()
    {
        navigator.reset();
        window.reset();
        sources.reset();
    }

    bool show(QSize size)
    {
        if (!KitFixture::show())
            return false;
        window->resize(size);
        palette.setViewSize(QSizeF(size));
        return QTest::qWaitFor([&] { return window->contentItem()->size() == QSizeF(size); });
    }

    QQuickItem *root() const { return window->contentItem(); }

    void tap(QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    void press(QQuickItem *item)
    {
        item->forceActiveFocus();
        click(Qt::Key_Return);
    }

    QString top() const
    {
        Route *route = navigator.topRoute();
        return route ? route->name() : QString();
    }

    void shot(const QString &name) { SCREENSHOT(window.get(), name); }
};

// The first shown item named `name` at or under `root` (a card may hold hidden ones by that
// name, as the Zandu poster's unused tag).
QQuickItem *findShown(QQuickItem *root, const QString &name)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findShown(child, name))
            return found;
    }
    return nullptr;
}

// Every text drawn under `item`, in tree order.
QStringList textsUnder(const QQuickItem *item)
{
    QStringList out;
    if (!item || !item->isVisible())
        return out;
    const QVariant content = item->property("content");
    if (content.isValid() && !content.toString().isEmpty())
        out << content.toString();
    for (const QQuickItem *child : item->childItems())
        out << textsUnder(child);
    return out;
}

// Each demo source's copy of the title, by hand: the source's name in the box, its detail's
// year and episodes, and its first episode (a media path on the server, or the script's id).
struct SourceExpectation
{
    const char *apiPath;
    const char *tag;
    const char *year;
    int episodes;
    const char *firstEpisode;
    bool episodeOnServer;
    const char *shotName;
};

const SourceExpectation kSources[] = {
    {demo::kCatalogueApiPath, "Demo كىنو", "2022", 4, "/media/hls/ep1.m3u8", true, "catalogue"},
    {demo::kScriptApiPath, "Demo script source", "2024", 3, "105-1", false, "script"},
};

} // namespace

class TstSearchDemo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void keywordOverBothSources_data();
    void keywordOverBothSources();
    void uyghurTitleFromTheOnScreenKeys();
};

void TstSearchDemo::initTestCase()
{
    QVERIFY(useApplicationLook());
    QVERIFY2(QFile::exists(mediaFixture(QStringLiteral("posters/105.jpg"))), "the media fixtures are made");
}

void TstSearchDemo::keywordOverBothSources_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("arrangement");
    QTest::newRow("portrait") << QSize(540, 960) << QStringLiteral("searchMerav");
    QTest::newRow("zandu") << QSize(1280, 720) << QStringLiteral("searchZandu");
}

// The keyword goes in as a user gives it: typed into the portrait field and sent with Enter;
// on Zandu, whose keyboard has Uyghur letters only, the history entry of an earlier search.
void TstSearchDemo::keywordOverBothSources()
{
    QFETCH(QSize, size);
    QFETCH(QString, arrangement);
    const bool zandu = arrangement == QLatin1String("searchZandu");
    const QString keyword = QString::fromLatin1(kKeyword);
    const QString title = QString::fromLatin1(kTitle);

    DemoBackend demo;
    DemoApp app(demo);
    QVERIFY(app.loadSources());
    const int searchable = demo.searchableSources();
    QVERIFY(searchable >= 2);
    QCOMPARE(searchParticipants(app.sources->sources()).size(), searchable);
    if (zandu)
        app.settings->setStringList(QStringLiteral("search_history"), {keyword});

    QVERIFY(app.show(size));
    app.navigator.push(kitQml("PlainPage.qml"));
    Route *route = app.navigator.push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/SearchScreen.qml")), {},
                                      {{QStringLiteral("name"), QStringLiteral("search")}});
    QVERIFY(route);
    QPointer<QQuickItem> page = route->rootItem();
    QTRY_VERIFY(findItem(page, arrangement));
    QPointer<SearchScreenState> state = page->findChild<SearchScreenState *>(QStringLiteral("searchState"));
    QVERIFY(state);

    if (zandu) {
        QQuickItem *entry = nullptr;
        QTRY_VERIFY((entry = findItem(page, QStringLiteral("historyEntry0"))));
        app.press(entry);
    } else {
        QTRY_VERIFY(findItem(page, QStringLiteral("searchField"))->hasActiveFocus());
        for (const QChar c : keyword)
            QTest::keyClick(app.window.get(), c.toLatin1());
        QCOMPARE(state->text(), keyword);
        app.click(Qt::Key_Return);
    }
    QTRY_VERIFY(state->searched());
    QCOMPARE(state->lastQuery(), keyword);
    QCOMPARE(state->totalCount(), searchable);
    QTRY_VERIFY_WITH_TIMEOUT(!state->searching(), 20000);
    QCOMPARE(state->doneCount(), searchable);

    // One hit on each source of the title, the second catalogue having none.
    VodListModel *results = state->results();
    QCOMPARE(results->count(), 2);
    QHash<QString, int> rowOfApi;
    for (int i = 0; i < results->count(); ++i) {
        const VodModel &vod = results->at(i).vod;
        QCOMPARE(vod.vodName, title);
        QCOMPARE(vod.vodId, QString::fromLatin1(kTitleId));
        rowOfApi.insert(vod.sourceApiUrl, i);
    }
    for (const SourceExpectation &expected : kSources) {
        const QString api = demo.server.url(QString::fromLatin1(expected.apiPath));
        QVERIFY2(rowOfApi.contains(api), qPrintable(api));
        QCOMPARE(results->at(rowOfApi.value(api)).vod.sourceName, QString::fromUtf8(expected.tag));
    }

    // The cards: the title twice, each with its source's tag and its poster loaded.
    QStringList tags;
    int titlesShown = 0;
    for (int i = 0; i < results->count(); ++i) {
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = findItem(page, QStringLiteral("hitCard%1").arg(i))));
        QQuickItem *tag = findShown(card, QStringLiteral("sourceTag"));
        QVERIFY(tag);
        tags << textsUnder(tag);
        titlesShown += int(textsUnder(card).count(title));
        QQuickItem *poster = findItem(card, QStringLiteral("poster"));
        QVERIFY(poster);
        QTRY_COMPARE_WITH_TIMEOUT(poster->property("status").toInt(), 1 /* Image.Ready */, 10000);
        QVERIFY(!findItem(card, QStringLiteral("posterFailed"))->isVisible());
    }
    QCOMPARE(titlesShown, 2);
    tags.sort();
    QStringList expectedTags;
    for (const SourceExpectation &expected : kSources)
        expectedTags << QString::fromUtf8(expected.tag);
    expectedTags.sort();
    QCOMPARE(tags, expectedTags);

    app.shot(QStringLiteral("search_demo_%1_results")
                 .arg(zandu ? QStringLiteral("zandu") : QStringLiteral("merav")));

    // The ended status line: the keyword, two hits, the box's searchable sources.
    QQuickItem *status = findItem(page, QStringLiteral("statusText"));
    QVERIFY(status && status->isVisible());
    const QString statusLine = status->property("content").toString();
    QVERIFY2(statusLine.startsWith(QStringLiteral("«\u2068Qeshqer\u2069»")), qPrintable(statusLine));
    QVERIFY2(statusLine.contains(QStringLiteral(" 2 نەتىجە")), qPrintable(statusLine));
    QVERIFY2(statusLine.endsWith(QStringLiteral(" %1 源").arg(searchable)), qPrintable(statusLine));

    // Each hit opens its own source's detail, which loads there.
    for (const SourceExpectation &expected : kSources) {
        const QString api = demo.server.url(QString::fromLatin1(expected.apiPath));
        const int row = rowOfApi.value(api);
        QQuickItem *card = findItem(page, QStringLiteral("hitCard%1").arg(row));
        QVERIFY(card);
        if (zandu)
            app.press(card);
        else
            app.tap(card);
        QTRY_COMPARE(app.top(), QStringLiteral("detail"));
        QPointer<QQuickItem> detailPage = app.navigator.topRoute()->rootItem();
        QPointer<DetailScreenState> detail = detailPage->findChild<DetailScreenState *>();
        QVERIFY(detail);
        QCOMPARE(detail->vod().sourceApiUrl, api);
        QCOMPARE(detail->vod().vodId, QString::fromLatin1(kTitleId));
        QTRY_VERIFY_WITH_TIMEOUT(!detail->isLoading(), 15000);
        QVERIFY(!detail->loadFailed());
        QCOMPARE(detail->vod().vodName, title);
        QCOMPARE(detail->vod().sourceApiUrl, api);
        QCOMPARE(detail->vod().year, QString::fromLatin1(expected.year));
        QCOMPARE(detail->episodeCount(), expected.episodes);
        const QString firstEpisode = QString::fromLatin1(expected.firstEpisode);
        QCOMPARE(detail->playback().episodeUrls().value(0),
                 expected.episodeOnServer ? demo.server.url(firstEpisode) : firstEpisode);
        QQuickItem *titleItem
            = findItem(detailPage, zandu ? QStringLiteral("detailZdTitle") : QStringLiteral("detailTitle"));
        QVERIFY(titleItem);
        QTRY_COMPARE(titleItem->property("content").toString(), title);
        app.shot(QStringLiteral("search_demo_%1_detail_%2")
                     .arg(zandu ? QStringLiteral("zandu") : QStringLiteral("merav"),
                          QString::fromLatin1(expected.shotName)));

        // Back to the results, which stay.
        app.click(Qt::Key_Back);
        QTRY_COMPARE(app.top(), QStringLiteral("search"));
        QTRY_VERIFY(!detailPage);
        QCOMPARE(state->results()->count(), 2);
    }
}

// The landscape search with the remote alone: nothing is focused at open, the arrows walk to
// the on-screen keys of "تارىم" (each chosen by where it is drawn, as a user looks for it), OK
// types each, then "ئىزدەش" runs the search, which finds the Uyghur title on the demo
// catalogue and on the demo script source.
void TstSearchDemo::uyghurTitleFromTheOnScreenKeys()
{
    const QString keyword = QStringLiteral("تارىم");
    const QString title = QStringLiteral("تارىم دەرياسى بويىدا");
    DemoBackend demo;
    DemoApp app(demo);
    QVERIFY(app.loadSources());
    QVERIFY(app.show(QSize(1280, 720)));
    app.navigator.push(kitQml("PlainPage.qml"));
    Route *route = app.navigator.push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/SearchScreen.qml")), {},
                                      {{QStringLiteral("name"), QStringLiteral("search")}});
    QVERIFY(route);
    QPointer<QQuickItem> page = route->rootItem();
    QTRY_VERIFY(findItem(page, QStringLiteral("searchZandu")));
    QPointer<SearchScreenState> state = page->findChild<SearchScreenState *>(QStringLiteral("searchState"));
    QVERIFY(state);
    QVERIFY(app.waitForNavigation());

    auto centre = [](const QQuickItem *item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    };
    // Arrows towards the control named `name` until it has the focus.
    auto walkTo = [&](const QString &name) {
        QQuickItem *target = findItem(page, name);
        if (!target)
            return false;
        for (int i = 0; i < 40; ++i) {
            QQuickItem *focused = app.window->activeFocusItem();
            if (focused == target)
                return true;
            if (!focused || !focused->activeFocusOnTab()) {
                app.click(Qt::Key_Down);
                continue;
            }
            const QPointF d = centre(target) - centre(focused);
            if (std::abs(d.y()) > target->height() / 2)
                app.click(d.y() < 0 ? Qt::Key_Up : Qt::Key_Down);
            else
                app.click(d.x() < 0 ? Qt::Key_Left : Qt::Key_Right);
        }
        return false;
    };
    for (const QChar letter : keyword) {
        QVERIFY2(walkTo(QStringLiteral("key_") + letter), qPrintable(letter));
        app.click(Qt::Key_Return);
    }
    QCOMPARE(state->text(), keyword);
    QVERIFY(walkTo(QStringLiteral("searchGo")));
    app.click(Qt::Key_Return);
    QTRY_VERIFY(state->searched());
    QTRY_VERIFY_WITH_TIMEOUT(!state->searching(), 20000);
    VodListModel *results = state->results();
    QStringList found;
    for (int i = 0; i < results->count(); ++i) {
        QCOMPARE(results->at(i).vod.vodName, title);
        found << results->at(i).vod.sourceApiUrl;
    }
    found.sort();
    QStringList expected{demo.server.url(QString::fromLatin1(demo::kCatalogueApiPath)),
                         demo.server.url(QString::fromLatin1(demo::kScriptApiPath))};
    expected.sort();
    QCOMPARE(found, expected);
    app.shot(QStringLiteral("search_demo_zandu_uyghur_keys"));
}

QTEST_MAIN(TstSearchDemo)
#include "tst_search_demo.moc"
