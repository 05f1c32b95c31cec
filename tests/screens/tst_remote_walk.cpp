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

#include "fake_search_port.h"
#include "fake_services.h"
#include "providers/app_provider.h"
#include "screens/home/home_screen.h"
#include "screens/screen_pages.h"
#include "utils/logging.h"

#include <QTemporaryDir>

using namespace vorlu;
using namespace vorlu::test;

namespace {

using Titles = CatalogueResult<QList<VodModel>>;
using Categories = CatalogueResult<QList<CategoryModel>>;

class FixedScheme : public ColorSchemeSource
{
public:
    bool prefersDark() const override { return true; }
};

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

    WalkApp()
        : AccountWindow(std::make_unique<FakeAccountBackend>(clock))
    {
        services.fallbackMedia = FakeMedia{std::chrono::minutes(20)};
        services.mpvPlayers = false;
        services.wire(context);
        context.backend = &backend;
        context.app = &app;
        context.scripts = &scripts;
        context.settings = &*AccountWindow::settings;
        context.searchPort = &port;
        context.detailPage = QUrl(QStringLiteral("qrc:/Vorlu/Screens/DetailScreen.qml"));
        scripts.cacheInfoReply.always({4096, 3});

        FakeCatalogueApi &catalogue = services.catalogue;
        catalogue.pages = 3;
        catalogue.categoriesReply.always(
            Categories::success({CategoryModel{QStringLiteral("1"), QStringLiteral("电影")},
                                 CategoryModel{QStringLiteral("2"), QStringLiteral("电视剧")},
                                 CategoryModel{QStringLiteral("3"), QStringLiteral("动漫")},
                                 CategoryModel{QStringLiteral("4"), QStringLiteral("综艺")},
                                 CategoryModel{QStringLiteral("5"), QStringLiteral("纪录片")},
                                 CategoryModel{QStringLiteral("6"), QStringLiteral("体育")},
                                 CategoryModel{QStringLiteral("7"), QStringLiteral("少儿")},
                                 CategoryModel{QStringLiteral("8"), QStringLiteral("音乐")}}));
        catalogue.listReply.always(Titles::success(titles(0, 24)));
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
        backend.homeAdReply.always(QVariantList{
            QVariantMap{{"name", "تارىم دەرياسى بويىدا"}, {"searchable", "1"}}, QVariantMap{{"name", "b"}}});
        backend.noticeReply.always(QVariantList{
            QVariantMap{{"title", "يېڭى فىلىملار قوشۇلدى"}, {"content", "ھەر ھەپتە يېڭى فىلىم قوشۇلىدۇ."}}});

        for (const char *name : {"Demo", "Mirror", "Script"}) {
            const SourceModel s = source(QString::fromLatin1(name));
            port.list.append(s);
            port.answers[s.api] = {titles(100, 3), 0};
        }
        port.scriptApis.insert(source(QStringLiteral("Script")).api);
    }

    ~WalkApp() { navigator.reset(); }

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
            return state && !state->loading() && state->videos()->count() > 0;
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
    int step = 0;

    explicit Walker(WalkApp &a)
        : app(a)
    {}

    void settle(int ms = 260)
    {
        QTest::qWait(ms);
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
        if (!QRectF(-0.5, -0.5, 1281, 721).contains(r))
            faults << at + QStringLiteral("%1 lies outside the window").arg(f->objectName());
        for (QQuickItem *p = f->parentItem(); p && p != root; p = p->parentItem()) {
            if (p->clip() && !sceneRect(p).adjusted(-1, -1, 1, 1).contains(r)) {
                faults << at + QStringLiteral("%1 is cut off by %2").arg(f->objectName(), p->objectName());
                break;
            }
        }
        const QVariant focused = f->property("focused");
        if (focused.isValid() && !focused.toBool())
            faults << at + QStringLiteral("%1 does not report the focus").arg(f->objectName());
        if (f != before && !was.isNull() && !looksDifferent(was, now, r.toAlignedRect()))
            faults << at + QStringLiteral("%1 looks the same focused").arg(f->objectName());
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
            settle(600);
            app.window->resize(1280, 720);
            settle(800);
            checkFocus(token, nullptr, QImage(), QImage());
            trace << token + QStringLiteral("→") + focusedName();
            last = grab();
            return;
        }
        if (last.isNull())
            last = grab();
        QQuickItem *before = app.window->activeFocusItem();
        const QString topBefore = topName();
        app.click(keys.value(token));
        settle(token == u"OK" || token == u"BACK" ? 600 : 260);
        const QImage now = grab();
        checkFocus(token, before, last, now, topName() != topBefore);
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

    // Whether `expected` holds: a focused name (the control or one of its ancestors),
    // "@name" for the top route, "!quit" for the application asked to leave.
    bool holds(const QString &expected) const
    {
        if (expected.startsWith(u'@'))
            return topName() == expected.mid(1);
        if (expected == u"!quit")
            return app.quits == 1;
        for (QQuickItem *i = app.window->activeFocusItem(); i; i = i->parentItem()) {
            if (i->objectName() == expected)
                return true;
        }
        return false;
    }
    QString where() const { return QStringLiteral("focus %1 on %2").arg(focusedName(), topName()); }
};

void shot(WalkApp &app, const QString &name)
{
    QTest::qWait(300);
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    app.window->grabWindow().save(QStringLiteral(SCREENSHOT_DIR "/walk_%1.png").arg(name));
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

private:
    void walk(const QString &opening, const QString &keys, const QString &expected, const QString &back,
              const QString &afterBack, const QString &shotName);
};

void TstRemoteWalk::initTestCase()
{
    prepareApplication();
    QStandardPaths::setTestModeEnabled(true);
}

void TstRemoteWalk::walk(const QString &opening, const QString &keys, const QString &expected,
                         const QString &back, const QString &afterBack, const QString &shotName)
{
    WalkApp app;
    app.watchSome();
    QVERIFY(app.openHome());
    Walker w(app);
    w.settle(400);
    w.keys(opening);
    if (!shotName.isEmpty())
        shot(app, shotName + QStringLiteral("_first"));
    w.keys(keys);
    if (!shotName.isEmpty() && !keys.isEmpty())
        shot(app, shotName + QStringLiteral("_moved"));
    if (!w.holds(expected))
        w.faults << QStringLiteral("expected %1 after the keys, %2").arg(expected, w.where());
    if (!back.isEmpty()) {
        w.keys(back);
        if (!w.holds(afterBack))
            w.faults << QStringLiteral("expected %1 after Back, %2").arg(afterBack, w.where());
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
    row("continue row; Back to the Home tab", "D", "zdContinue0", "BACK", "zdHomeTab");
    row("continue row's second card stays in place", "D L", "zdContinue1");
    row("recommended row", "D D L", "zdRowCard1");
    row("more titles", "D D L*6 U", "zdMore");
    // A category's grid pages by the focus; Back scrolls it up and focuses the Home tab.
    row("category grid, paged; Back to the top", "L OK D*6", "zdCard36", "BACK", "zdHomeTab", "home_grid");
    // Back after a scrolled grid and the Home tab asks to leave at once: the hidden grid's
    // place does not count.
    row("home view after a scrolled grid: Back twice leaves", "L OK D*4 U*4 R OK", "zdHomeTab", "BACK BACK",
        "!quit");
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
    row("search: the field keeps Left and Right", search, "D L R", "searchField");
    row("search: from the field down to the keyboard", search, "D D D", "searchKeyboard");
    row("search: a key, the search, a hit", search, "D D D OK U OK L L L", "searchResultPanel", "OK",
        "@detail", "search_hits");
    row("search: back on the home the arrows move", search, "BACK L", "homeZandu");
    const char *detail = "D D OK";
    row("detail: opening on play; Back to its card", detail, "", "detailZdPlay", "BACK", "zdRowCard0",
        "detail");
    row("detail: favourite", detail, "L", "detailZdFavorite");
    row("detail: episodes", detail, "D D L", "detailZdEpisodes", "", "", "detail_episodes");
    const char *profile = "R R D D D OK";
    row("account: opening; Back home", profile, "", "profileZandu", "BACK", "sideUser", "account");
    row("account: after portrait and back", profile, "TURN L", "profileZandu");
    row("favourites from the account page", profile, "L L OK", "@favorites", "BACK", "card_favorites",
        "favorites");
    row("history from the account page", profile, "L OK", "@history", "BACK", "card_history", "history");
    row("qr login from the avatar", profile, "L U OK", "qrLoginScreen", "BACK", "zanduAvatar", "qr_login");
    const char *settings = "R R D*4 OK";
    row("settings: rail; Back home", settings, "", "settingsRail", "BACK", "sideSettings", "settings");
    row("settings: rows", settings, "L", "settingsPanel");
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

QTEST_MAIN(TstRemoteWalk)
#include "tst_remote_walk.moc"
