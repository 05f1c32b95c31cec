// The remote walk: every landscape screen in a 1280 x 720 window, opened the way the program
// opens it (the home's sidebar and rows, a card, a dialog's opener), with no focus set by the
// test, then driven by key events alone. After every key the window's focused item must be a
// visible, enabled control of the top route lying wholly inside the window and inside the
// lists that clip it, whose frame reports the focused state and whose rectangle looks
// different from the same control a moment before, unfocused. Each screen's table names the
// controls to reach, the keys that reach them from the opening state, and what Back does
// there. Screenshots of each screen with its first control focused and with a row scrolled
// land in build/screenshots.
#include "account_fixture.h"
#include "detail_services.h"

#include "demo_update.h"
#include "fake_live_player.h"
#include "fake_search_port.h"
#include "fake_services.h"
#include "providers/app_provider.h"
#include "screens/home/home_screen.h"
#include "screens/shared/screen_pages.h"
#include "screens/update/update_dialog.h"
#include "screenshot.h"
#include "source_provider_kit.h"
#include "test_http_server.h"
#include "update/update_service.h"
#include "utils/logging.h"
#include "widgets/zandu/zd_source_picker.h"

#include <QTemporaryDir>
#include <functional>

using namespace vorlu;
using namespace vorlu::test;

namespace {

using Titles = CatalogueResult<ListPage>;
using Categories = CatalogueResult<QList<CategoryModel>>;

class FixedScheme : public ColorSchemeSource
{
public:
    bool prefersDark() const override { return true; }
};

// Pages that are the picture itself: their own key handlers give every arrow and OK an
// action, so while one is on top no control need hold the focus, but the focus stays on
// the page.
bool isPicturePage(const QString &route)
{
    return route == u"landscapeLive" || route == u"fullscreen_player";
}

QList<VodModel> titles(int first, int count)
{
    QList<VodModel> list;
    for (int i = first; i < first + count; ++i) {
        VodModel v(QString::number(i), QStringLiteral("فىلىم %1").arg(i + 1), {});
        v.year = QStringLiteral("2023");
        v.remarks = QStringLiteral("HD");
        v.sourceName = QStringLiteral("Demo");
        v.sourceApiUrl = QStringLiteral("http://demo.test/api");
        list.append(v);
    }
    return list;
}

VodModel series(int episodes)
{
    VodModel v(QStringLiteral("7"), QStringLiteral("تارىم دەرياسى بويىدا"), {});
    v.year = QStringLiteral("2024");
    v.desc = QStringLiteral("دەريا بويىدىكى كەنتتە ئۈچ ئەۋلاد كىشىلەرنىڭ ھېكايىسى.");
    v.sourceName = QStringLiteral("Demo");
    v.sourceApiUrl = QStringLiteral("http://demo.test/api");
    PlaySource line;
    line.name = QStringLiteral("HLS");
    for (int e = 1; e <= episodes; ++e)
        line.urls.append(
            {QStringLiteral("%1-قىسىم").arg(e), QStringLiteral("http://demo.test/e%1.m3u8").arg(e)});
    v.playUrls = {line};
    return v;
}

SourceModel source(const QString &name)
{
    SourceModel s;
    s.key = name;
    s.name = name;
    s.api = QStringLiteral("http://") + name + QStringLiteral(".test/api");
    return s;
}

// The window with the services every landscape screen reads, on fakes and the real stores.
struct WalkApp : AccountWindow
{
    DetailServices services{clock};
    FakeBackendApi backend;
    AppProvider app{*AccountWindow::settings, nullptr};
    FixedScheme scheme;
    AppTheme theme{app, &scheme, nullptr};
    FakeScriptCacheApi scripts;
    FakeSearchPort port{clock};
    QTemporaryDir cache;
    FakeGuideApi guide;
    FakeLivePlayers live;
    std::unique_ptr<SourceProviderKit> liveSources;
    TestHttpServer server;
    std::unique_ptr<UpdateService> update;

    WalkApp()
        : AccountWindow(std::make_unique<FakeAccountBackend>(clock))
    {
        AppProvider::setInstance(&app);
        AppTheme::setInstance(&theme);
        services.fallbackMedia = FakeMedia{std::chrono::minutes(20)};
        services.mpvPlayers = false;
        services.wire(context);
        context.backend = &backend;
        context.getNotice = [this] { return backend.getNotice(); };
        context.app = &app;
        context.scripts = &scripts;
        context.settings = &*AccountWindow::settings;
        context.searchPort = &port;
        // The walk drives the real update dialog and source picker, as the root wires them.
        context.startupUpdateCheck = [this](QQuickItem *page) { checkUpdateOnStartup(context, page); };
        context.manualUpdateCheck = [this](QQuickItem *page) { checkUpdateManually(context, page); };
        context.pickZdSource = [this] { return showZdSourcePicker(context); };
        scripts.cacheInfoReply.always({4096, 3});

        FakeCatalogueApi &catalogue = services.catalogue;
        catalogue.categoriesReply.always(
            Categories::success({CategoryModel{QStringLiteral("1"), QStringLiteral("电影")},
                                 CategoryModel{QStringLiteral("2"), QStringLiteral("电视剧")},
                                 CategoryModel{QStringLiteral("3"), QStringLiteral("动漫")},
                                 CategoryModel{QStringLiteral("4"), QStringLiteral("综艺")},
                                 CategoryModel{QStringLiteral("5"), QStringLiteral("纪录片")},
                                 CategoryModel{QStringLiteral("6"), QStringLiteral("体育")},
                                 CategoryModel{QStringLiteral("7"), QStringLiteral("少儿")},
                                 CategoryModel{QStringLiteral("8"), QStringLiteral("音乐")}}));
        catalogue.listReply.always(Titles::success({titles(0, 24), 3}));
        catalogue.detailReply.always(CatalogueResult<std::optional<VodModel>>::success(series(12)));
        catalogue.filters.insert(
            QStringLiteral("1"),
            {FilterGroup{QStringLiteral("area"),
                         QStringLiteral("地区"),
                         {FilterValue{QStringLiteral("全部"), QString()},
                          FilterValue{QStringLiteral("大陆"), QStringLiteral("大陆")},
                          FilterValue{QStringLiteral("香港"), QStringLiteral("香港")}}},
             FilterGroup{QStringLiteral("year"),
                         QStringLiteral("年份"),
                         {FilterValue{QStringLiteral("全部"), QString()},
                          FilterValue{QStringLiteral("2023"), QStringLiteral("2023")}}}});
        backend.homeAdReply.always({Banner{{}, "تارىم دەرياسى بويىدا", true}, Banner{{}, "b", false}});
        backend.noticeReply.always({Notice{"يېڭى فىلىملار قوشۇلدى", "ھەر ھەپتە يېڭى فىلىم قوشۇلىدۇ."}});

        for (const char *name : {"Demo", "Mirror", "Script"}) {
            const SourceModel s = source(QString::fromLatin1(name));
            port.list.append(s);
            port.answers[s.api] = {titles(100, 3), 0};
        }
        port.scriptApis.insert(source(QStringLiteral("Script")).api);
    }

    ~WalkApp() { navigator.reset(); }

    // The live list behind the first live group: `count` channels, a guide for each with
    // `past` programmes of half an hour that ended before now (each with its recording) and
    // one running now.
    bool offerLive(int count, int past)
    {
        liveSources = std::make_unique<SourceProviderKit>(*AccountWindow::settings, clock);
        LiveChannel list;
        list.name = QStringLiteral("list");
        list.url = QStringLiteral("http://live.test/list.txt");
        LiveGroup group;
        group.name = QStringLiteral("Live");
        group.channels = {list};
        if (!liveSources->load({source(QStringLiteral("Demo"))}, {group}))
            return false;
        context.sources = &liveSources->provider();
        QList<LiveChannel> channels;
        for (int i = 0; i < count; ++i) {
            LiveChannel c;
            c.name = QStringLiteral("قانال %1").arg(i + 1);
            c.url = QStringLiteral("http://live.test/%1.m3u8").arg(i + 1);
            channels.append(c);
        }
        services.catalogue.liveReply.always(channels);
        guide.matchReply.always(3);
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock.epochMs());
        QList<EpgProgram> day;
        for (int i = past; i >= 0; --i) {
            const QDateTime start = now.addSecs(-1800 * i - 900);
            day.append(EpgProgram(QStringLiteral("پروگرامما %1").arg(past - i + 1), start,
                                  start.addSecs(1800),
                                  QStringLiteral("http://live.test/replay%1.m3u8").arg(i)));
        }
        guide.guideReply.always(std::make_shared<const QList<EpgProgram>>(day));
        context.guide = &guide;
        context.makeLivePlayer = live.factory();
        context.makeReplayPlayer = [this] {
            auto p = std::make_shared<FakeAppPlayer>(clock);
            p->setFallback(FakeMedia{std::chrono::minutes(30)});
            return std::shared_ptr<AppPlayer>(p);
        };
        return true;
    }

    // The update service over the demo backend's offer, served on loopback.
    bool offerUpdate()
    {
        demo::installUpdate(server);
        if (!server.listen())
            return false;
        UpdateService::Options options;
        options.baseUrl = server.baseUrl();
        options.version = [] { return QStringLiteral("2.1.21"); };
        options.buildNumber = [] { return QStringLiteral("33"); };
        options.saveDir = cache.filePath(QStringLiteral("support"));
        update = std::make_unique<UpdateService>(options, clock);
        context.update = update.get();
        return true;
    }

    // Two watched titles for the continue row and the history page, one favourite.
    void watchSome()
    {
        for (const VodModel &v : titles(50, 2)) {
            startDetached(services.history.addHistory(v, 1, QStringLiteral("2-قىسىم"), 0.4));
            clock.advance(60'000);
        }
        startDetached(services.favorites.addFavorite(titles(50, 1).first()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }

    bool openHome()
    {
        if (!show(1280, 720))
            return false;
        navigator.push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/HomeScreen.qml")), {},
                       {{QStringLiteral("name"), QStringLiteral("home")}});
        return QTest::qWaitFor([this] {
            QQuickItem *page = find(QStringLiteral("homeScreen"));
            auto *state = page ? page->property("state").value<HomeScreenState *>() : nullptr;
            return state && !state->grid()->loading() && state->grid()->videos()->count() > 0;
        });
    }
};

// A region of two grabs differs: enough pixels changed by a visible amount.
bool looksDifferent(const QImage &a, const QImage &b, QRect r)
{
    r = r.intersected(a.rect()).intersected(b.rect());
    if (r.isEmpty())
        return false;
    int changed = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            if (d > 40)
                ++changed;
        }
    }
    return changed >= std::max(12, int(0.01 * r.width() * r.height()));
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Where a control's list or layout puts it, before a transform of its own (a focus frame that
// grows itself).
QRectF layoutRect(const QQuickItem *item)
{
    const QQuickItem *parent = item->parentItem();
    const QRectF r(item->position(), item->size());
    return parent ? parent->mapRectToScene(r) : r;
}

// Where a control draws itself: its rectangle and its direct children's, transforms included
// (a focus frame grows its decoration by a scale of its own, not the control's).
QRectF drawnRect(const QQuickItem *item)
{
    QRectF r = sceneRect(item);
    for (const QQuickItem *child : item->childItems()) {
        if (child->isVisible() && child->width() > 0 && child->height() > 0 && child->opacity() > 0)
            r = r.united(sceneRect(child));
    }
    return r;
}

// The nearest list (or other flickable) that holds an item, below `root`.
QQuickItem *flickableOf(QQuickItem *item, const QQuickItem *root)
{
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p && p != root; p = p->parentItem()) {
        if (p->inherits("QQuickFlickable"))
            return p;
    }
    return nullptr;
}

// A control that moved with the key (its list scrolled it in): its rectangle now against the
// one it had before, brought to the same size.
bool looksDifferentMoved(const QImage &was, QRect before, const QImage &now, QRect after)
{
    before = before.intersected(was.rect());
    after = after.intersected(now.rect());
    if (before.isEmpty() || after.isEmpty())
        return false;
    const QImage a = was.copy(before).scaled(after.size());
    const QImage b = now.copy(after);
    return looksDifferent(a, b, a.rect());
}

// A control: takes the focus by traversal, shown, enabled and not empty.
bool isControl(const QQuickItem *item)
{
    return item->activeFocusOnTab() && item->isVisible() && item->isEnabled() && item->width() > 0
           && item->height() > 0;
}

bool inside(const QQuickItem *ancestor, const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (item == ancestor)
            return true;
    }
    return false;
}

// Drives the window by keys and checks each step; faults are collected as text.
struct Walker
{
    WalkApp &app;
    QStringList faults;
    QStringList trace; // each key and where the focus went, for the failure message
    QImage last;
    QHash<const QQuickItem *, QRectF> places; // the controls' places before the key
    int step = 0;

    explicit Walker(WalkApp &a)
        : app(a)
    {}

    // Until what the last key started has played out: no page or dialog moving, no poster
    // loading, no animation that ends still running, and its end drawn.
    void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (!app.waitForNavigation() || !waitForImages(app.window->contentItem())
            || !waitForStill(app.window.get()))
            faults << QStringLiteral("step %1: the window did not come to rest").arg(step);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    QImage grab() { return app.window->grabWindow(); }

    QString focusedName() const
    {
        QQuickItem *f = app.window->activeFocusItem();
        return f ? f->objectName() : QString();
    }
    QString topName() const
    {
        Route *top = app.navigator.topRoute();
        return top ? top->name() : QString();
    }

    // The state after a key: a control of the top route, shown whole, drawn focused.
    void checkFocus(const QString &key, QQuickItem *before, const QImage &was, const QImage &now,
                    bool opened = false)
    {
        QQuickItem *f = app.window->activeFocusItem();
        const QString at = QStringLiteral("step %1 (%2) on %3: ").arg(step).arg(key, topName());
        Route *top = app.navigator.topRoute();
        QQuickItem *root = top ? top->rootItem() : nullptr;
        // The search page opens with nothing focused (its first arrow enters it).
        if ((!f || !isControl(f)) && opened && topName() == u"search")
            return;
        if ((!f || !isControl(f)) && isPicturePage(topName())) {
            if (!f || !root || !inside(root, f))
                faults << at + QStringLiteral("the focus left the page");
            return;
        }
        if (!f || !isControl(f)) {
            faults << at
                          + QStringLiteral("no control has the focus (%1)")
                                .arg(f ? f->metaObject()->className() : "nothing");
            return;
        }
        if (!root || !inside(root, f)) {
            faults << at + QStringLiteral("%1 is not in the top route").arg(f->objectName());
            return;
        }
        const QRectF r = sceneRect(f);
        const QRectF drawn = drawnRect(f);
        if (!QRectF(QPointF(-0.5, -0.5), QSizeF(app.window->size()) + QSizeF(1, 1)).contains(drawn))
            faults << at + QStringLiteral("%1 lies outside the window").arg(f->objectName());
        for (QQuickItem *p = f->parentItem(); p && p != root; p = p->parentItem()) {
            if (p->clip() && !sceneRect(p).adjusted(-1, -1, 1, 1).contains(drawn)) {
                faults << at + QStringLiteral("%1 is cut off by %2").arg(f->objectName(), p->objectName());
                break;
            }
        }
        const QVariant focused = f->property("focused");
        if (focused.isValid() && !focused.toBool())
            faults << at + QStringLiteral("%1 does not report the focus").arg(f->objectName());
        if (f != before && !was.isNull()) {
            // Against its own place before the key: where it was when a list scrolled it in.
            const QRectF placed = places.value(f);
            const bool moved
                = !placed.isEmpty() && (placed.center() - layoutRect(f).center()).manhattanLength() > 4;
            const bool differs
                = moved ? looksDifferentMoved(was, placed.toAlignedRect(), now, r.toAlignedRect())
                        : looksDifferent(was, now, r.toAlignedRect());
            if (!differs)
                faults << at + QStringLiteral("%1 looks the same focused").arg(f->objectName());
        }
    }

    // A control that a list scrolled in with an arrow comes in by the least movement: it was
    // not wholly shown before, and now lies at the edge of the list it came in from.
    void checkLeastMovement(const QString &at, const QString &key)
    {
        QQuickItem *f = app.window->activeFocusItem();
        Route *top = app.navigator.topRoute();
        QQuickItem *list = f && top ? flickableOf(f, top->rootItem()) : nullptr;
        const QRectF placed = places.value(f);
        if (!list || placed.isEmpty())
            return;
        const QRectF r = layoutRect(f);
        const QPointF d = r.center() - placed.center();
        if (d.manhattanLength() <= 4)
            return;
        const QRectF view = sceneRect(list);
        if (view.adjusted(-1, -1, 1, 1).contains(placed)) {
            faults << at
                          + QStringLiteral("%1 was shown, yet %2 scrolled it")
                                .arg(f->objectName(), list->objectName());
            return;
        }
        // How far it rests from the edge it came in at (the list's margin and the cell's own).
        const qreal tolerance = 24;
        qreal gap = 0;
        if (std::abs(d.x()) > std::abs(d.y()))
            gap = d.x() < 0 ? view.right() - r.right() : r.left() - view.left();
        else
            gap = d.y() < 0 ? view.bottom() - r.bottom() : r.top() - view.top();
        if (gap > tolerance || gap < -1)
            faults << at
                          + QStringLiteral("%1 came in by %2 but rests %3 from the edge of %4")
                                .arg(f->objectName(), key)
                                .arg(gap)
                                .arg(list->objectName());
    }

    // The scene rectangles of the top route's controls, before a key.
    void notePlaces()
    {
        places.clear();
        Route *top = app.navigator.topRoute();
        QQuickItem *root = top ? top->rootItem() : nullptr;
        std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            if (isControl(item))
                places.insert(item, layoutRect(item));
            for (QQuickItem *child : item->childItems())
                visit(child);
        };
        if (root)
            visit(root);
    }

    void key(const QString &token)
    {
        static const QHash<QString, int> keys{{"U", Qt::Key_Up},      {"D", Qt::Key_Down},
                                              {"L", Qt::Key_Left},    {"R", Qt::Key_Right},
                                              {"OK", Qt::Key_Return}, {"BACK", Qt::Key_Escape}};
        ++step;
        if (token == u"TURN") {
            // The window turns portrait and back; the focus is checked once it is landscape again.
            app.window->resize(720, 1280);
            settle();
            app.window->resize(1280, 720);
            settle();
            places.clear();
            checkFocus(token, nullptr, QImage(), QImage());
            trace << token + QStringLiteral("→") + focusedName();
            last = grab();
            return;
        }
        if (token.startsWith(u'T')) {
            // Time passes on the injected clock (timers of the pages), no key.
            const qint64 ms = token.mid(1).toLongLong();
            for (qint64 done = 0; done < ms; done += 50) {
                app.clock.advance(std::min<qint64>(50, ms - done));
                QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            }
            settle();
            // What the time opened (a dialog fetched over loopback) settles its focus first.
            const bool settled = QTest::qWaitFor(
                [this] {
                    QQuickItem *f = app.window->activeFocusItem();
                    Route *top = app.navigator.topRoute();
                    return isPicturePage(topName())
                           || (f && isControl(f) && top && inside(top->rootItem(), f));
                },
                1500);
            Q_UNUSED(settled); // the check below tells what did not settle
            last = grab();
            places.clear();
            checkFocus(token, nullptr, QImage(), QImage(), true);
            trace << token + QStringLiteral("→") + focusedName();
            return;
        }
        if (last.isNull())
            last = grab();
        // "U=": an arrow that is to leave the focus where it is (a dialog's text scrolls).
        const bool stays = token.endsWith(u'=');
        const QString name = stays ? token.chopped(1) : token;
        const bool arrow = name == u"U" || name == u"D" || name == u"L" || name == u"R";
        QQuickItem *before = app.window->activeFocusItem();
        const QString topBefore = topName();
        notePlaces();
        app.click(keys.value(name));
        settle();
        const QImage now = grab();
        checkFocus(name, before, last, now, topName() != topBefore);
        if (arrow && !isPicturePage(topBefore) && topName() == topBefore) {
            const bool moved = app.window->activeFocusItem() != before;
            const QString at = QStringLiteral("step %1 (%2) on %3: ").arg(step).arg(name, topBefore);
            if (!moved && !stays)
                faults << at + QStringLiteral("the key did not move the focus from %1").arg(focusedName());
            else if (moved && stays)
                faults << at + QStringLiteral("the focus moved to %1").arg(focusedName());
            else if (moved)
                checkLeastMovement(at, name);
        }
        const QQuickItem *f = app.window->activeFocusItem();
        const QRect r = f ? sceneRect(f).toRect() : QRect();
        trace << token + QStringLiteral("→") + focusedName()
                     + QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        last = now;
    }

    // Keys in tokens ("L*3" repeats); ends when `until` (a focused name, or "@route") holds
    // after a key, when it is given.
    void keys(const QString &walk)
    {
        for (const QString &t : walk.split(u' ', Qt::SkipEmptyParts)) {
            const QString name = t.section(u'*', 0, 0);
            const int times = t.contains(u'*') ? t.section(u'*', 1).toInt() : 1;
            for (int i = 0; i < times; ++i)
                key(name);
        }
    }

    // Whether `expected` holds; its parts, joined by " & ", are each a focused name (the
    // control itself), "@name" for the top route, "!quit" for the
    // application asked to leave, "#name" for an item shown inside the window, "~name" for
    // one that is not, "name:scrolled" for a list moved off its start, "name=text" for an
    // item's text and "name.property…=value" for a property read through the item.
    bool holds(const QString &expected) const
    {
        const QStringList parts = expected.split(QStringLiteral(" & "));
        return std::all_of(parts.cbegin(), parts.cend(), [this](const QString &p) { return holdsOne(p); });
    }
    bool holdsOne(const QString &expected) const
    {
        if (expected.startsWith(u'@'))
            return topName() == expected.mid(1);
        if (expected == u"!quit")
            return app.quits == 1;
        if (expected.startsWith(u'#'))
            return shown(expected.mid(1));
        if (expected.startsWith(u'~'))
            return !shown(expected.mid(1));
        if (expected.endsWith(u":scrolled")) {
            QQuickItem *list = app.find(expected.section(u':', 0, 0));
            if (!list)
                return false;
            if (list->property("contentWidth").toReal() > list->width() + 0.5) {
                // A row: off the end it starts at (the right one when mirrored).
                const qreal originX = list->property("originX").toReal();
                const bool mirrored = list->property("effectiveLayoutDirection").toInt() == Qt::RightToLeft;
                const qreal start
                    = mirrored ? originX + list->property("contentWidth").toReal() - list->width() : originX;
                return std::abs(list->property("contentX").toReal() - start) > 1;
            }
            return list->property("contentY").toReal() - list->property("originY").toReal() > 1;
        }
        if (expected.contains(u'=')) {
            const QString path = expected.section(u'=', 0, 0);
            const QString value = expected.section(u'=', 1);
            QStringList names = path.split(u'.');
            QObject *object = app.find(names.takeFirst());
            if (!object)
                return false;
            if (names.isEmpty()) {
                const QVariant content = object->property("content");
                return (content.isValid() ? content : object->property("text")).toString() == value;
            }
            QVariant v;
            for (const QString &name : std::as_const(names)) {
                if (!object)
                    return false;
                v = object->property(name.toUtf8().constData());
                object = v.value<QObject *>();
            }
            return v.toString() == value;
        }
        // The control itself that has the focus, not a container of it: any focused child
        // satisfies a container.
        const QQuickItem *f = app.window->activeFocusItem();
        return f && f->objectName() == expected;
    }
    // Visible, not faded out, and lying at least in part inside the window.
    bool shown(const QString &name) const
    {
        QQuickItem *item = app.find(name);
        if (!item || !item->isVisible())
            return false;
        for (QQuickItem *i = item; i; i = i->parentItem()) {
            if (i->opacity() < 0.5)
                return false;
        }
        return QRectF(0, 0, 1280, 720).intersects(sceneRect(item).adjusted(8, 8, -8, -8));
    }
    QString where() const { return QStringLiteral("focus %1 on %2").arg(focusedName(), topName()); }
    // The parts of `expected` that do not hold, for the message.
    QString failing(const QString &expected) const
    {
        QStringList out;
        for (const QString &p : expected.split(QStringLiteral(" & "))) {
            if (!holdsOne(p))
                out << p;
        }
        return out.join(QStringLiteral(", "));
    }
};

void shot(WalkApp &app, const QString &name)
{
    SCREENSHOT(app.window.get(), QStringLiteral("walk_") + name);
}

} // namespace

class TstRemoteWalk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void home_data();
    void home();
    void screens_data();
    void screens();
    void live_data();
    void live();
    void fullscreen_data();
    void fullscreen();
    void settingsDialogs_data();
    void settingsDialogs();
    void update_data();
    void update();
    void dialogs_data();
    void dialogs();
    void rows_data();
    void rows();
    void continueRow_data();
    void continueRow();

private:
    using Setup = std::function<bool(WalkApp &)>;
    void walk(const QString &opening, const QString &keys, const QString &expected, const QString &back,
              const QString &afterBack, const QString &shotName, const Setup &setup = {});
    void walkRow(const Setup &setup = {});
};

void TstRemoteWalk::initTestCase()
{
    prepareApplication();
    QStandardPaths::setTestModeEnabled(true);
}

void TstRemoteWalk::walk(const QString &opening, const QString &keys, const QString &expected,
                         const QString &back, const QString &afterBack, const QString &shotName,
                         const Setup &setup)
{
    WalkApp app;
    app.watchSome();
    if (setup)
        QVERIFY(setup(app));
    QVERIFY(app.openHome());
    Walker w(app);
    w.settle();
    w.keys(opening);
    if (!shotName.isEmpty())
        shot(app, shotName + QStringLiteral("_first"));
    w.keys(keys);
    if (!shotName.isEmpty() && !keys.isEmpty())
        shot(app, shotName + QStringLiteral("_moved"));
    if (!w.holds(expected))
        w.faults << QStringLiteral("expected %1 after the keys, %2").arg(w.failing(expected), w.where());
    if (!back.isEmpty()) {
        w.keys(back);
        if (!w.holds(afterBack))
            w.faults << QStringLiteral("expected %1 after Back, %2").arg(w.failing(afterBack), w.where());
    }
    if (!w.faults.isEmpty())
        w.faults << QStringLiteral("walk: ") + w.trace.join(u' ');
    QVERIFY2(w.faults.isEmpty(), qPrintable(w.faults.join(u'\n')));
}

// The home: its opening state has the Home tab focused; the keys reach each part of it.
void TstRemoteWalk::home_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("afterBack");
    QTest::addColumn<QString>("shotName");
    auto row = [](const char *name, const char *keys, const char *expected, const char *back = "",
                  const char *afterBack = "", const char *shotName = "") {
        QTest::newRow(name) << QString::fromUtf8(keys) << QString::fromUtf8(expected)
                            << QString::fromUtf8(back) << QString::fromUtf8(afterBack)
                            << QString::fromUtf8(shotName);
    };
    row("home tab at open; Back twice leaves", "", "zdHomeTab", "BACK BACK", "!quit", "home");
    row("sidebar and its entries", "R R D*4", "sideSettings");
    row("source tab", "R", "zdSourceTab");
    row("category row", "L L", "zdCategory1");
    row("notice bar", "L*9", "zdNoticeBar");
    row("hero buttons", "L*9 D", "heroPlay0");
    // The banner does not page on while its button holds the focus (the next page has none).
    row("hero buttons keep the focus while time passes", "L*9 D T3500 T3500",
        "heroPlay0 & zdHero.feeds.bannerIndex=0", "U", "zdNoticeBar");
    // Activating a category tab leaves the home view; the ring stays on that tab.
    row("OK on a category tab keeps the ring on it", "L L L OK", "zdCategory2", "D", "zdCard2");
    row("continue row; Back to the Home tab", "D", "zdContinue0", "BACK", "zdHomeTab", "home_continue");
    row("continue row's second card stays in place", "D L", "zdContinue1");
    row("recommended row", "D D L", "zdRowCard1");
    row("more titles", "D D L*6 U", "zdMore");
    // Nothing lies below the home view's last row: Down leaves the focus where it is.
    row("Down from the recommended row stays", "D D L D=", "zdRowCard1", "D=", "zdRowCard1");
    // A category's grid pages by the focus; Back scrolls it up and focuses the Home tab.
    row("category grid, paged; Back to the top", "L OK D*6", "zdCard36", "BACK", "zdHomeTab", "home_grid");
    // Back after a scrolled grid and the Home tab asks to leave at once: the hidden grid's
    // place does not count.
    row("home view after a scrolled grid: Back twice leaves", "L OK D*4 U*4 R OK", "zdHomeTab", "BACK BACK",
        "!quit");
    // A layout switch puts the focus back on the card that had it, the grid where it was.
    row("category grid: portrait and back keeps the card", "L OK D*4 TURN", "zdCard22 & zdGrid:scrolled", "L",
        "zdCard23");
    row("filter panel from the selected tab", "L OK OK", "zdChip_area_", "BACK", "zdCategory0",
        "home_filter");
    row("filter panel's close chip", "L OK OK D D L", "zdFilterClose", "OK", "zdCategory0");
    row("source picker", "R OK", "@sourcePicker", "BACK", "zdSourceTab", "home_source_picker");
    row("notice dialog", "L*9 OK", "noticeDone", "BACK", "zdNoticeBar", "home_notice");
}

void TstRemoteWalk::home()
{
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    QFETCH(QString, back);
    QFETCH(QString, afterBack);
    QFETCH(QString, shotName);
    walk(QString(), keys, expected, back, afterBack, shotName);
}

// The other screens, each opened from the home as the program opens it.
void TstRemoteWalk::screens_data()
{
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("afterBack");
    QTest::addColumn<QString>("shotName");
    auto row = [](const char *name, const char *opening, const char *keys, const char *expected,
                  const char *back = "", const char *afterBack = "", const char *shotName = "") {
        QTest::newRow(name) << QString::fromUtf8(opening) << QString::fromUtf8(keys)
                            << QString::fromUtf8(expected) << QString::fromUtf8(back)
                            << QString::fromUtf8(afterBack) << QString::fromUtf8(shotName);
    };
    const char *search = "R R D D OK";
    row("search: the first arrow enters; Back home", search, "D", "searchField", "BACK", "sideSearch",
        "search");
    // An empty field lets Left and Right go: Left reaches the filter button beside it.
    row("search: Left leaves the empty field, Right comes back", search, "D L R", "searchField");
    row("search: Left from the field", search, "D L", "searchFilter");
    row("search: from the field down to the keyboard", search, "D D D", "key_پ");
    row("search: a key, the search, a hit", search, "D D D OK U OK L L L", "hitCard1", "OK", "@detail",
        "search_hits");
    // A field with text (the caret at its end, the left one): Right walks the caret to its
    // start and stays there, Left walks it back, then leaves.
    row("search: the caret through a typed word, then out", search, "D D D OK OK U U R= R= R= L= L= L",
        "searchFilter");
    row("search: back on the home the arrows move", search, "BACK", "sideSearch", "L", "zdSourceTab");
    // A hit's page and back, then back home: the sidebar's search entry has the focus again.
    row("search: a hit's page, Back twice, the arrows move", search, "D D D OK U OK L L L OK BACK BACK",
        "@home & sideSearch", "L", "zdSourceTab");
    const char *detail = "D D OK";
    row("detail: opening on play; Back to its card", detail, "", "detailZdPlay", "BACK", "zdRowCard0",
        "detail");
    row("detail: favourite", detail, "L", "detailZdFavorite");
    row("detail: episodes", detail, "D D L", "detailZdEpisode10", "", "", "detail_episodes");
    const char *profile = "R R D D D OK";
    row("account: opening; Back home", profile, "", "sideUser", "BACK", "sideUser", "account");
    // A layout switch keeps the focused control.
    row("account: after portrait and back", profile, "L TURN", "card_history", "L", "card_favorites");
    row("favourites from the account page", profile, "L L OK", "@favorites", "BACK", "card_favorites",
        "favorites");
    row("history from the account page", profile, "L OK", "@history", "BACK", "card_history", "history");
    row("qr login from the avatar", profile, "L U OK", "@qrLogin & qrRetry", "BACK", "zanduAvatar",
        "qr_login");
    const char *settings = "R R D*4 OK";
    row("settings: rail; Back home", settings, "", "sectionTab0", "BACK", "sideSettings", "settings");
    row("settings: rows", settings, "L", "zanduUpdateButton");
}

void TstRemoteWalk::screens()
{
    QFETCH(QString, opening);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    QFETCH(QString, back);
    QFETCH(QString, afterBack);
    QFETCH(QString, shotName);
    walk(opening, keys, expected, back, afterBack, shotName);
}

// The columns of a table of walks that open from the home.
static void walkColumns()
{
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("afterBack");
    QTest::addColumn<QString>("shotName");
}

static void walkRowOf(const char *name, const char *opening, const char *keys, const char *expected,
                      const char *back = "", const char *afterBack = "", const char *shotName = "")
{
    QTest::newRow(name) << QString::fromUtf8(opening) << QString::fromUtf8(keys)
                        << QString::fromUtf8(expected) << QString::fromUtf8(back)
                        << QString::fromUtf8(afterBack) << QString::fromUtf8(shotName);
}

void TstRemoteWalk::walkRow(const Setup &setup)
{
    QFETCH(QString, opening);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    QFETCH(QString, back);
    QFETCH(QString, afterBack);
    QFETCH(QString, shotName);
    walk(opening, keys, expected, back, afterBack, shotName, setup);
}

// The live page from the sidebar's live entry: the picture of the first channel, Up and Down
// zap without wrapping, OK and Right open the side panel, Right there the catch-up dialog;
// Back closes what is open, else hints, and a second Back leaves.
void TstRemoteWalk::live_data()
{
    walkColumns();
    const char *live = "R R D OK";
    walkRowOf("live: the first channel plays; Back twice leaves", live, "",
              "@landscapeLive & #landscapeOsd & landscapeOsdName=قانال 1", "BACK BACK", "sideLive", "live");
    walkRowOf("live: one Back hints and stays", live, "BACK", "@landscapeLive");
    walkRowOf("live: Up on the first stays, Down and Up zap", live, "U D D U", "landscapeOsdName=قانال 2");
    walkRowOf("live: Down stops at the last", live, "D*31", "landscapeOsdName=قانال 30");
    walkRowOf("live: OK opens the panel; Back closes it", live, "OK", "#landscapePanel & @landscapeLive",
              "BACK", "~landscapePanel & @landscapeLive", "live_panel");
    walkRowOf("live: the panel's list follows the zaps", live, "OK D*9",
              "#landscapePanel & landscapeChannelList:scrolled & landscapeTopName=قانال 10", "", "",
              "live_panel_list");
    walkRowOf("live: Left closes the panel", live, "R L", "~landscapePanel & @landscapeLive");
    walkRowOf("live: catch-up dialog on its first row; Back to the panel", live, "OK R",
              "@ReplayDialog & replayRow0", "BACK", "@landscapeLive & #landscapePanel", "live_replay");
    // The first key moves the focus, also after the page's channel display went meanwhile.
    walkRowOf("live: catch-up dialog's first Up reaches its close button", live, "OK R T3000 U",
              "replayClose", "U", "replayRow9");
    walkRowOf("live: catch-up rows scroll to the last and the close button", live, "OK R D*9", "replayRow9",
              "D", "replayClose", "live_replay_list");
    walkRowOf("live: a catch-up plays full screen; Back to the live page", live, "OK R D OK",
              "@fullscreen_player", "BACK", "@landscapeLive");
}

void TstRemoteWalk::live()
{
    walkRow([](WalkApp &app) { return app.offerLive(30, 10); });
}

// The full-screen page from the detail page's play control: its keys are those of the page
// (OK plays and pauses, Left and Right seek by 10 s, Up and Down set the volume; no key opens
// its settings sheet); Back returns to the detail page's play control.
void TstRemoteWalk::fullscreen_data()
{
    walkColumns();
    const char *full = "D D OK T1000 OK";
    walkRowOf("full screen: opened by play; Back to the play control", full, "",
              "@fullscreen_player & #controls", "BACK", "@detail & detailZdPlay", "fullscreen");
    walkRowOf("full screen: OK pauses, OK again plays", full, "OK",
              "fullscreenPlayerPage.pageState.playing=false & #controls", "OK",
              "fullscreenPlayerPage.pageState.playing=true");
    walkRowOf("full screen: Right and Left seek by ten seconds", full, "R R L",
              "#seekOverlay & seekText=+10 سېكۇنت", "", "", "fullscreen_seek");
    walkRowOf("full screen: Up and Down set the volume", full, "D D D U",
              "#volumeIndicator & fullscreenPlayerPage.pageState.volumeText=80%");
    walkRowOf("full screen: no key opens the settings sheet", full, "R L U D OK OK", "@fullscreen_player");
    // After the window turns portrait and back the page keeps the keys (no control wears a
    // ring), and Back returns to the play control, then to the card that opened the page.
    walkRowOf("full screen: portrait and back, the page keeps the focus", full, "TURN",
              "@fullscreen_player & fullscreenPlayerPage", "OK",
              "fullscreenPlayerPage.pageState.playing=false");
    walkRowOf("full screen: portrait and back, Back restores each page's focus", full, "TURN BACK",
              "@detail & detailZdPlay", "BACK", "@home & zdRowCard0");
}

void TstRemoteWalk::fullscreen()
{
    walkRow();
}

// Each dialog of the settings page, opened from its row by keys: its main control (the
// current choice of a sheet) has the focus at open, the cache clearing asks with the focus on
// its safe choice, and Back closes it onto its row.
void TstRemoteWalk::settingsDialogs_data()
{
    walkColumns();
    // The settings page opens on its first section's tab; the general rows lie below the
    // update button, the about section's rows beside its tab.
    const char *language = "R R D*4 OK L D OK";
    walkRowOf("settings: language sheet; Back to its row", language, "", "@settings_language & choice0",
              "BACK", "row_language", "settings_language");
    const char *theme = "R R D*4 OK L D D OK";
    walkRowOf("settings: theme sheet on the current theme; Back to its row", theme, "",
              "@settings_theme & choice2", "BACK", "row_theme", "settings_theme");
    walkRowOf("settings: theme sheet's rows by keys", theme, "U U", "choice0", "", "", "settings_theme_rows");
    const char *clearCache = "R R D*4 OK L D*4 OK";
    walkRowOf("settings: cache clearing opens on keep; Back to its row", clearCache, "",
              "@clear_cache & clearCancel", "BACK", "row_clearCache", "settings_clear_cache");
    walkRowOf("settings: cache clearing's confirm by keys", clearCache, "L", "clearConfirm", "", "",
              "settings_clear_cache_confirm");
    const char *player = "R R D*4 OK D OK L OK";
    walkRowOf("settings: player engine sheet; Back to its row", player, "", "@settings_player & choice0",
              "BACK", "row_player", "settings_player");
    walkRowOf("settings: player engine sheet's rows by keys", player, "D", "choice1");
    const char *decoder = "R R D*4 OK D OK L D OK";
    walkRowOf("settings: decoder sheet; Back to its row", decoder, "", "@settings_decoder", "BACK",
              "row_decoder", "settings_decoder");
    const char *about = "R R D*4 OK D D OK L OK";
    walkRowOf("settings: about dialog; its text by Down; Back to its row", about,
              "D= D=", "@about & aboutConfirm & aboutScroll:scrolled", "BACK", "row_about", "settings_about");
    const char *feedback = "R R D*4 OK D D OK L D OK";
    walkRowOf("settings: feedback dialog on its field; Back to its row", feedback, "",
              "@feedback & feedbackField", "BACK", "row_feedback", "settings_feedback");
    walkRowOf("settings: feedback's send button by keys", feedback, "D L", "feedbackSend", "", "",
              "settings_feedback_send");
    const char *privacy = "R R D*4 OK D D OK L D D OK";
    walkRowOf("settings: privacy dialog; Back to its row", privacy, "D=", "@privacy & privacyOk", "BACK",
              "row_privacy", "settings_privacy");
    walkRowOf("customer service from the account page; Back to its entry", "R R D D D OK L L L L D R OK", "D",
              "@customer_service & contact1", "BACK", "entry_service", "customer_service");
}

void TstRemoteWalk::settingsDialogs()
{
    walkRow([](WalkApp &app) {
        QString about;
        for (int i = 0; i < 30; ++i)
            about += QStringLiteral("بۇ ئەپ ھەققىدىكى %1-قۇر چۈشەندۈرۈش.\n").arg(i + 1);
        app.backend.ini.insert(QStringLiteral("app_about"), about);
        app.backend.contacts = {{QStringLiteral("مۇلازىمەت 1"), QStringLiteral("https://help.test/1")},
                                {QStringLiteral("ئالاقە گۇرۇپپىسى"), QStringLiteral("12345678")}};
        return true;
    });
}

// The update dialog: the demo backend offers a version once the home has settled; the
// download has the focus, Later is beside it, and Back (the offer is not mandatory) closes it.
void TstRemoteWalk::update_data()
{
    walkColumns();
    walkRowOf("update: offered at start, the download focused; Back to the home", "T2500", "",
              "@updateDialog & updatePrimary", "BACK", "@home & zdHomeTab", "update");
    walkRowOf("update: Later by keys", "T2500", "R", "updateLater", "OK", "@home & zdHomeTab",
              "update_later");
}

void TstRemoteWalk::update()
{
    walkRow([](WalkApp &app) { return app.offerUpdate(); });
}

// The continue row reorders as titles are watched: the title played from its second card
// comes back at the front, and Back finds the focus on it there.
void TstRemoteWalk::continueRow_data()
{
    walkColumns();
    walkRowOf("continue row: Back finds the watched title at its new place", "D L", "OK T12000", "@detail",
              "BACK", "@home & zdContinue0 & zdContinue0.vodName=تارىم دەرياسى بويىدا");
}

void TstRemoteWalk::continueRow()
{
    walkRow([](WalkApp &app) {
        // Behind the newest card, the series that the detail page plays (and so saves again).
        startDetached(app.services.history.addHistory(series(12), 1, QStringLiteral("2-قىسىم"), 0.4));
        app.clock.advance(60'000);
        startDetached(
            app.services.history.addHistory(titles(60, 1).first(), 0, QStringLiteral("1-قىسىم"), 0.2));
        app.clock.advance(60'000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        return true;
    });
}

// Real screens where the list rules count: a category row longer than the window walked past
// its edge (each tab comes in by the least movement, at the edge it came in from), and the
// focused control going away (the clear button after "clear all": a shown control of the
// page has the focus).
void TstRemoteWalk::rows_data()
{
    walkColumns();
    walkRowOf("a long category row walked past the window's edge and back", "L L", "L*14",
              "zdCategory15 & zdCategoryTabs:scrolled", "R*15", "zdCategory0", "long_row");
    const char *favorites = "R R D D D OK L L OK";
    walkRowOf("favourites: clear all hands the focus to a shown control", favorites, "L*4 OK L OK",
              "@favorites & ~libraryClear & topBack", "", "", "favorites_cleared");
}

void TstRemoteWalk::rows()
{
    walkRow([](WalkApp &app) {
        QList<CategoryModel> many;
        for (int i = 0; i < 16; ++i)
            many.append(CategoryModel{QString::number(i + 1), QStringLiteral("تۈر %1").arg(i + 1)});
        app.services.catalogue.categoriesReply.always(Categories::success(many));
        return true;
    });
}

// The notice dialog with a list taller than it shows, and the source fallback dialog (a
// title whose start fails on every try, found on another source).
void TstRemoteWalk::dialogs_data()
{
    walkColumns();
    walkRowOf("notice: a long list scrolls with Down", "L*9 OK", "D= D=", "noticeDone & noticeList:scrolled",
              "BACK", "zdNoticeBar", "notice_list");
    const char *failing = "D D OK T12500";
    walkRowOf("fallback: a title that does not start offers other sources", failing, "",
              "@sourceFallback & fallbackClose", "BACK", "@detail", "fallback");
    walkRowOf("fallback: the first Down reaches another source's card", failing, "D", "fallbackCard0", "OK",
              "detailZdPlay", "fallback_cards");
}

void TstRemoteWalk::dialogs()
{
    walkRow([](WalkApp &app) {
        QList<Notice> notices;
        for (int i = 0; i < 12; ++i)
            notices << Notice{QStringLiteral("ئۇقتۇرۇش %1").arg(i + 1),
                              QStringLiteral("يېڭى فىلىملار ۋە قىسىملار قوشۇلدى؛ "
                                             "تەپسىلاتىنى باشبەتتىن كۆرۈڭ.")};
        app.backend.noticeReply.always(notices);
        // Another source has the same title.
        VodModel other = series(12);
        other.vodId = QStringLiteral("70");
        other.sourceName = QStringLiteral("Mirror");
        other.sourceApiUrl = source(QStringLiteral("Mirror")).api;
        app.port.answers[other.sourceApiUrl] = {{other}, 0};
        app.services.fallbackMedia
            = FakeMedia{std::chrono::minutes(0), 320, 240, QStringLiteral("HTTP 404 Not Found")};
        return true;
    });
}

QTEST_MAIN(TstRemoteWalk)
#include "tst_remote_walk.moc"
