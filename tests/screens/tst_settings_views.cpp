// The settings page under a real display: the portrait list (top, scrolled, and the same dark
// look in the light theme), the Zandu rail and panel at 1280x720 and 1920x1080 for each
// section, every choice sheet, the reload notice, the clearing alert and its bar, and every
// information dialog, with screenshots in build/screenshots; then a walk by keys through the
// Zandu layout.
#include "account_fixture.h"

#include "fake_app_player.h"
#include "fake_services.h"
#include "player/player_manager.h"
#include "providers/app_provider.h"
#include "screens/settings/settings_screen.h"
#include "screens/shared/info_dialogs.h"
#include "screens/shared/screen_pages.h"
#include "utils/settings_keys.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// Drives the settings page in a real window over fake services and checks the portrait and Zandu
// layouts by object name, text, focus, geometry and the pixels of screenshots. SettingsWindow
// wires the fakes into the page context, and its open() must succeed before a test uses the state
// pointer or looks up an item of the page. From there a test acts through state->activate(),
// setSection(), keys or clicks, waits with the QTRY_ macros until the navigator and focus have
// followed, and then reads the items. Each test builds its own window, so settings, contacts and
// focus start afresh, while the AppProvider and AppTheme instances and XDG_CACHE_HOME are
// process-wide.
class FixedScheme : public ColorSchemeSource
{
public:
    // A constant answer, so a theme that asks for the system's preference does not change with the
    // desktop the tests run on.
    bool prefersDark() const override { return false; }
};

// The members are built in the order they are declared, after the AccountWindow base: app needs
// the base's settings, and theme needs both app and scheme. Moving theme above either of them
// would hand it an object that is not constructed yet.
struct SettingsWindow : AccountWindow
{
    FakeBackendApi backend;
    AppProvider app{*settings, nullptr};
    FixedScheme scheme;
    AppTheme theme{app, &scheme, nullptr};
    // The factory ignores the requested player type and decoder mode, so a change of either
    // setting still yields a FakeAppPlayer on the window's clock and no real playback engine.
    PlayerManager players{*settings, [this](PlayerType, DecoderMode) {
                              return std::shared_ptr<AppPlayer>(std::make_shared<FakeAppPlayer>(clock));
                          }};
    FakeScriptCacheApi scripts;
    QTemporaryDir cache;
    // The state is found inside the page's item tree and not owned here. QPointer turns null when
    // the page is destroyed, so it does not dangle after the page has closed.
    QPointer<SettingsScreenState> state;

    SettingsWindow()
        : AccountWindow(std::make_unique<FakeAccountBackend>(clock))
    {
        // The global instances point at this window's own members, so each new SettingsWindow
        // replaces those of the one before it.
        AppProvider::setInstance(&app);
        AppTheme::setInstance(&theme);
        context.backend = &backend;
        context.app = &app;
        context.players = &players;
        context.scripts = &scripts;
        context.settings = &*settings;
        // The 3 is what merav() expects to read in the subtitle of the reload row.
        scripts.cacheInfoReply.always({4096, 3});
        // Each contact stands for one case in dialogs(): a link is opened, a plain number is
        // copied, and markup must appear as typed. Their count also gives the "3" in the customer
        // service subtitle that merav() reads, so adding one changes that test too.
        backend.contacts
            = {{QStringLiteral("مۇلازىمەت 1"), QStringLiteral("https://help.example.invalid/kefu")},
               {QStringLiteral("ئالاقە گۇرۇپپىسى"), QStringLiteral("100200300")},
               {QStringLiteral("مەھەللە"), QStringLiteral("<b>x</b>")}};
    }

    // Opens the page by its name in the page table and waits for the view.
    bool open(int width, int height, const char *view)
    {
        if (!show(width, height))
            return false;
        // A plain page goes underneath first, so that closing the settings page, as zanduKeyWalk()
        // does at its end, has a page to return to.
        navigator.push(kitQml("PlainPage.qml"));
        Route *route = navigator.push(screenPages().value(ScreenPage::Settings), {},
                                      {{QStringLiteral("name"), QStringLiteral("settings")}});
        // The view's object name tells which layout was built. If the given size leads to the
        // other layout, the name is never found, the wait runs out and open() returns false.
        if (!route || !QTest::qWaitFor([&] { return find(QLatin1String(view)) != nullptr; }))
            return false;
        state = route->rootItem()->findChild<SettingsScreenState *>(QStringLiteral("settingsState"));
        if (!state)
            return false;
        // The state exists only once the page is up, so the folder is replaced here, after
        // opening. Each window has its own temporary directory for it.
        state->setCacheFolder(cache.path());
        // Waiting for the cache text means the row subtitles can be compared directly after
        // open(), without a retry in the test.
        return QTest::qWaitFor([&] { return !state->jsCacheText().isEmpty(); });
    }
    // Null while there is no route or the top route has no view yet. topIs() then answers false,
    // so it can be polled while a dialog is still being created.
    QObject *topView() const { return navigator.topRoute() ? navigator.topRoute()->view() : nullptr; }
    bool topIs(const char *name) const { return topView() && topView()->objectName() == QLatin1String(name); }
    void closeTop()
    {
        // A failing QVERIFY in a helper returns from the helper only. The test is marked as
        // failed, but the caller goes on with its next line.
        navigator.pop();
        QVERIFY(waitForNavigation());
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot whose name ends
// in _data to supply the rows for its namesake.
class TstSettingsViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        prepareApplication();
        // The page measures the application's cache folder when it opens: a temporary one.
        QVERIFY(m_xdg.isValid());
        // Set before the first test opens a page, since the variable has to be in place when the
        // cache location is looked up.
        qputenv("XDG_CACHE_HOME", m_xdg.path().toUtf8());
    }
    void merav();
    void meravSheetsAndAlerts();
    void dialogs();
    void zandu_data();
    void zandu();
    void zanduKeyWalk();
    void zanduFocusedRow_data();
    void zanduFocusedRow();
    void zanduRailInk_data();
    void zanduRailInk();

private:
    // A member rather than a local of initTestCase(), because the directory is deleted with the
    // object and has to outlast all the tests.
    QTemporaryDir m_xdg;
};

void TstSettingsViews::merav()
{
    SettingsWindow w;
    QVERIFY(w.open(540, 960, "settingsMerav"));
    QCOMPARE(w.text("pageTitle"), QStringLiteral("تەڭشەك"));
    // U+2066 and U+2069 isolate the number as left-to-right text inside the right-to-left
    // sentence. They are part of the string, so comparing with a bare "3" would fail.
    QCOMPARE(findItem(w.find("reloadRow"), "subtitle")->property("content").toString(),
             QChar(0x2066) + QStringLiteral("3") + QChar(0x2069) + QStringLiteral(" ھۆججەت"));
    QCOMPARE(findItem(w.find("customerServiceRow"), "subtitle")->property("content").toString(),
             QStringLiteral("3 ئۇچۇر"));
    QVERIFY(findItem(w.find("clearCacheRow"), "clearChip"));
    w.shot(QStringLiteral("settings_merav_top"));
    // The app card reads from the icon at the right (measured once the row has laid out): name, version badge
    // and the line under them end 12 from the icon's left edge.
    const auto scene = [](QQuickItem *item) { return item->mapRectToScene(item->boundingRect()); };
    // The expected edge is derived from the icon and not written as a fixed position. With the
    // icon's left edge at 460, both lines must end at 448, give or take less than 1.5 for rounding
    // in the layout.
    const qreal iconLeft = scene(w.find("appIcon")).left();
    // In a window 540 wide this places the icon's right edge within the last 60 units, which shows
    // that the card is mirrored.
    QVERIFY(scene(w.find("appIcon")).right() > 480);
    for (const char *name : {"appNameRow", "appVersionLine"}) {
        const QRectF box = scene(w.find(name));
        QVERIFY2(qAbs(box.right() - (iconLeft - 12)) < 1.5,
                 qPrintable(QStringLiteral("%1 ends at %2, icon at %3")
                                .arg(QLatin1String(name))
                                .arg(box.right())
                                .arg(iconLeft)));
    }
    // The name row reads from the right, so the badge after the name must end further left than
    // the row itself does.
    QVERIFY(scene(w.find("versionBadge")).right() < iconLeft - 12);

    auto *list = w.find(QStringLiteral("settingsList"));
    // The largest scroll offset is the content height less the visible height: 1500 of content in
    // a list 900 high would scroll to 600.
    list->setProperty("contentY", list->property("contentHeight").toReal() - list->height());
    QVERIFY(w.find("footerName")->isVisible());
    w.shot(QStringLiteral("settings_merav_scrolled"));
    list->setProperty("contentY", 0);

    // The portrait page keeps its own dark colours in the light theme.
    w.app.setThemeMode(AppProvider::kLight);
    QTRY_COMPARE(findItem(w.find("themeRow"), "subtitle")->property("content").toString(),
                 QStringLiteral("ئاق"));
    const QImage light = w.shot(QStringLiteral("settings_merav_light"));
    // qGray runs from 0 for black to 255 for white. The sampled point lies near the left edge,
    // about halfway down the 960 high page, and has to stay dark although the theme is now light.
    QVERIFY(qGray(light.pixel(20, 500)) < 60);
}

void TstSettingsViews::meravSheetsAndAlerts()
{
    SettingsWindow w;
    QVERIFY(w.open(540, 960, "settingsMerav"));

    // Each sheet opens on its current row.
    const QList<std::pair<QString, int>> sheets{{"theme", 2}, {"language", 0}, {"player", 0}, {"decoder", 0}};
    for (const auto &[sheet, current] : sheets) {
        w.state->activate(sheet);
        QTRY_VERIFY(w.topIs("settingsSheet"));
        QTRY_VERIFY(w.focusIn(qPrintable(QStringLiteral("choice%1").arg(current))));
        QVERIFY(findItem(w.find(QStringLiteral("choice%1").arg(current)), "check")->isVisible());
        w.shot(QStringLiteral("settings_sheet_") + sheet);
        // The sheet has to be gone before the next round, or topIs() would be true at once for the
        // old sheet.
        w.closeTop();
    }
    // A tap applies the choice and closes the sheet.
    w.state->activate(QStringLiteral("decoder"));
    QTRY_VERIFY(w.topIs("settingsSheet"));
    QTRY_VERIFY(w.find("choice2"));
    QVERIFY(w.waitForNavigation()); // the sheet has come up under the pointer
    auto *software = w.find("choice2");
    QTest::mouseClick(w.window.get(), Qt::LeftButton, {}, software->mapToScene({20, 20}).toPoint());
    QTRY_VERIFY(!w.topIs("settingsSheet"));
    // The index of the tapped row is also the stored value: choice2 saves 2.
    QCOMPARE(w.settings->getInt(settings_key::decoderMode), std::optional<int>(2));
    QCOMPARE(findItem(w.find("decoderRow"), "subtitle")->property("content").toString(),
             QStringLiteral("يۇمشاق كود يېشىش"));

    // The reload notice while the reload runs; the row is not tappable meanwhile.
    auto pending = w.scripts.reloadReply.nextDeferred();
    w.state->activate(QStringLiteral("reload"));
    QTRY_VERIFY(w.topIs("jsReloadingDialog"));
    QVERIFY(!w.find("reloadRow")->property("tappable").toBool());
    w.shot(QStringLiteral("settings_reload_notice"));
    // The check is that nothing happens, so it needs a wait of its own: a QTRY_ check would pass
    // at once, before a wrongly started close could show.
    w.key(Qt::Key_Escape);
    WAIT_FRAMES(w.window.get(), 2); // what Back would start has started
    QVERIFY(w.topIs("jsReloadingDialog"));
    pending->resolve(Done{});
    QTRY_VERIFY(!w.topIs("jsReloadingDialog"));
    QTRY_COMPARE(w.snackBars.text(), QStringLiteral("JS غەملەك تازىلاندى"));
    // Removes the reload's bar, so the next text read comes from clearing the cache.
    w.snackBars.clearAll();

    // The clearing alert opens on its safe choice; "تازىلا" clears and says so.
    w.state->activate(QStringLiteral("clearCache"));
    QTRY_VERIFY(w.topIs("clearCacheDialog"));
    QTRY_VERIFY(w.focusIn("clearCancel"));
    w.shot(QStringLiteral("settings_clear_alert"));
    // The keys move between the alert's buttons. The click that follows aims at clearConfirm
    // itself and does not depend on where they leave the focus.
    w.key(Qt::Key_Left);
    w.key(Qt::Key_Right);
    auto *confirm = w.find("clearConfirm");
    QTest::mouseClick(w.window.get(), Qt::LeftButton, {}, confirm->mapToScene({10, 10}).toPoint());
    QTRY_COMPARE(w.snackBars.text(), QStringLiteral("كېش تازىلاندى"));
    QVERIFY(w.snackBars.isFloating());
    w.shot(QStringLiteral("settings_cleared_bar"));
}

void TstSettingsViews::dialogs()
{
    SettingsWindow w;
    // Waits until the login coroutine has finished, so the page opens with a user already logged
    // in.
    QCoro::waitFor(
        w.user->login(QStringLiteral("ali"), QStringLiteral("tok"), QString(), 5, QStringLiteral("7")));
    // Sixty repetitions make the text taller than the about dialog may grow, which the scrolling
    // check below relies on.
    w.backend.ini.insert(QStringLiteral("app_about"),
                         QStringLiteral("VorluTV — دېمو مۇلازىمېتىرى. ").repeated(60));
    // The second reply is only spaces and has to count as no reply: entry1 is expected to show the
    // waiting mark, while entry0 shows its reply box.
    w.backend.messagesReply.always(
        {QVariantMap{{"content", "ئېكران قارىيىپ قالىدۇ"}, {"reply", "ئاپتوماتىكقا قايتۇرۇڭ"}},
         QVariantMap{{"content", "يېڭى قاناللار قوشۇلامدۇ؟"}, {"reply", "   "}}});
    QVERIFY(w.open(540, 960, "settingsMerav"));

    w.state->activate(QStringLiteral("privacy"));
    QTRY_VERIFY(w.topIs("privacyDialog"));
    QTRY_VERIFY(w.focusIn("privacyOk"));
    w.shot(QStringLiteral("settings_dialog_privacy"));
    w.closeTop();

    // Feedback: the field has the focus at open; Backspace edits; Back closes the dialog.
    w.state->activate(QStringLiteral("feedback"));
    QTRY_VERIFY(w.topIs("feedbackDialog"));
    QTRY_VERIFY(w.focusIn("feedbackField"));
    w.type(QStringLiteral("abc"));
    QTest::keyClick(w.window.get(), Qt::Key_Backspace);
    QTRY_COMPARE(w.find("feedbackField")->property("text").toString(), QStringLiteral("ab"));
    QCOMPARE(w.text("feedbackCounter"), QStringLiteral("2/500"));
    QVERIFY(w.find("feedbackMine")->isVisible());
    w.shot(QStringLiteral("settings_dialog_feedback"));
    w.key(Qt::Key_Back);
    QTRY_VERIFY(!w.topIs("feedbackDialog"));

    // A paste beyond 500 characters is cut.
    w.state->activate(QStringLiteral("feedback"));
    QTRY_VERIFY(w.topIs("feedbackDialog"));
    // Setting the property puts all 600 characters in at once, as a paste would, so the limit has
    // to cut the text and not merely refuse further keys.
    w.find("feedbackField")->setProperty("text", QString(600, QLatin1Char('x')));
    QCOMPARE(w.find("feedbackField")->property("text").toString().size(), 500);
    QCOMPARE(w.text("feedbackCounter"), QStringLiteral("500/500"));
    w.find("feedbackField")->setProperty("text", QString());
    // Raises the signal directly, so this step depends neither on the focus nor on where the
    // button lies.
    QMetaObject::invokeMethod(w.find("feedbackMine"), "activated");
    QTRY_VERIFY(w.topIs("myFeedbackDialog"));
    QTRY_VERIFY(w.focusIn("myFeedbackClose"));
    QTRY_VERIFY(findItem(w.find("entry1"), "entryWaiting"));
    QVERIFY(findItem(w.find("entry1"), "entryWaiting")->isVisible());
    QVERIFY(findItem(w.find("entry0"), "replyBox")->isVisible());
    w.shot(QStringLiteral("settings_dialog_my_feedback"));
    w.closeTop();

    // The settings about: a long configured text scrolls inside 65 % of the window.
    w.state->activate(QStringLiteral("about"));
    QTRY_VERIFY(w.topIs("aboutDialog"));
    QTRY_VERIFY(w.focusIn("aboutConfirm"));
    // The top view is held as a plain QObject, while findItem() searches from an item, so the
    // search starts at the dialog's contentItem.
    auto *about = qobject_cast<QQuickItem *>(w.topView()->property("contentItem").value<QObject *>());
    // 65 % of 960 is 624, with 1 allowed for rounding. The height alone does not prove scrolling,
    // so the next check asks that the content is taller than its viewport.
    QVERIFY(w.topView()->property("height").toReal() <= 960 * 0.65 + 1);
    QVERIFY(w.find("aboutScroll")->property("contentHeight").toReal() > w.find("aboutScroll")->height());
    QVERIFY(findItem(about, "section_appAbout")->isVisible());
    QVERIFY(w.text("versionLine").contains(QStringLiteral("RAM ?")));
    w.shot(QStringLiteral("settings_dialog_about"));
    w.key(Qt::Key_Return);
    QTRY_VERIFY(!w.topIs("aboutDialog"));

    // The account about, dark and light, without a configured text.
    w.backend.ini.remove(QStringLiteral("app_about"));
    // The account variant is opened directly, not through a settings row. It differs from the one
    // above by leaving out the RAM part of the version line, and with no configured text its app
    // section is hidden.
    for (const int themeIndex : {AppProvider::kDark, AppProvider::kLight}) {
        w.app.setThemeMode(themeIndex);
        showAboutDialog(w.context, AboutVariant::Account);
        QTRY_VERIFY(w.topIs("aboutDialog"));
        QVERIFY(!w.find("section_appAbout")->isVisible());
        QVERIFY(!w.text("versionLine").contains(QStringLiteral("RAM")));
        w.shot(themeIndex == AppProvider::kDark ? QStringLiteral("settings_dialog_account_about_dark")
                                                : QStringLiteral("settings_dialog_account_about_light"));
        w.closeTop();
    }
    // Puts the dark theme back for the customer service screenshots that follow.
    w.app.setThemeMode(AppProvider::kDark);

    // Customer service: the first contact focused, a value shown as typed.
    w.state->activate(QStringLiteral("customerService"));
    QTRY_VERIFY(w.topIs("customerServiceDialog"));
    QTRY_VERIFY(w.focusIn("contact0"));
    // Both the string and the text format are checked: with a format that interprets markup, the
    // same content would be drawn as a bold x.
    QCOMPARE(findItem(w.find("contact2"), "contactValue")->property("content").toString(),
             QStringLiteral("<b>x</b>"));
    QCOMPARE(findItem(w.find("contact2"), "contactValue")->property("textFormat").toInt(),
             int(Qt::PlainText));
    QCOMPARE(findItem(w.find("contact0"), "contactIcon")->property("iconName").toString(),
             QStringLiteral("open_in_new"));
    QCOMPARE(findItem(w.find("contact1"), "contactIcon")->property("iconName").toString(),
             QStringLiteral("content_copy"));
    w.key(Qt::Key_Down);
    QTRY_VERIFY(w.focusIn("contact1"));
    w.key(Qt::Key_Return);
    QTRY_COMPARE(w.snackBars.text(), QStringLiteral("كۆچۈرۈلدى"));
    // Copying a contact leaves the dialog open, so closeTop() below still closes this dialog and
    // not the page.
    QVERIFY(w.topIs("customerServiceDialog"));
    // The positions compared next are scene coordinates, so the dialog must have stopped moving
    // first.
    QVERIFY(w.waitForNavigation());
    // "تاقاش" sits at the right edge, where the contacts end.
    const auto rightEdge = [&](QQuickItem *item) { return item->mapToScene(QPointF(item->width(), 0)).x(); };
    QCOMPARE(rightEdge(w.find("contactsClose")), rightEdge(w.find("contact0")));
    w.shot(QStringLiteral("settings_dialog_customer_service"));
    w.closeTop();

    // With no contacts there is no row to take the focus, so it has to go to the close button, and
    // the empty message takes the contacts' place at the right edge.
    w.backend.contacts.clear();
    w.state->activate(QStringLiteral("customerService"));
    QTRY_VERIFY(w.topIs("customerServiceDialog"));
    QTRY_VERIFY(w.focusIn("contactsClose"));
    QVERIFY(w.find("noContacts")->isVisible());
    QCOMPARE(rightEdge(w.find("contactsClose")), rightEdge(w.find("noContacts")));
    w.shot(QStringLiteral("settings_dialog_customer_service_empty"));
    w.closeTop();
}

void TstSettingsViews::zandu_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1280x720") << QSize(1280, 720);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

void TstSettingsViews::zandu()
{
    QFETCH(QSize, size);
    SettingsWindow w;
    QVERIFY(w.open(size.width(), size.height(), "settingsZandu"));
    // The selected tab has the focus at open.
    QTRY_VERIFY(w.focusIn("sectionTab0"));
    // The outer index is the section number. The row names carry the "row_" prefix of this layout,
    // unlike the portrait page's "themeRow" style.
    const QList<QStringList> rows{{"row_language", "row_theme", "row_reload", "row_clearCache"},
                                  {"row_player", "row_decoder"},
                                  {"row_update", "row_about", "row_feedback", "row_privacy"}};
    for (int section = 0; section < 3; ++section) {
        w.state->setSection(section);
        // The rows of a section are created after it is selected, so each one is waited for.
        for (const QString &row : rows.at(section))
            QTRY_VERIFY2(w.find(row), qPrintable(row));
        // The portrait list has a customer service row, but none of the three sections here may
        // show one.
        QVERIFY(!w.find("row_customerService"));
        w.shot(QStringLiteral("settings_zandu_%1x%2_section%3")
                   .arg(size.width())
                   .arg(size.height())
                   .arg(section));
    }
    // The loop leaves the last section selected, so the playback section is chosen again before
    // its row is read.
    w.state->setSection(1);
    QTRY_VERIFY(w.find("row_decoder"));
    QCOMPARE(findItem(w.find("row_decoder"), "rowValue")->property("content").toString(),
             QStringLiteral("ئاپتوماتىك (تەۋسىيە)"));
}

void TstSettingsViews::zanduKeyWalk()
{
    SettingsWindow w;
    QVERIFY(w.open(1280, 720, "settingsZandu"));
    QTRY_VERIFY(w.focusIn("sectionTab0"));

    // "قويۇش" → the playback rows.
    w.key(Qt::Key_Down);
    QTRY_VERIFY(w.focusIn("sectionTab1"));
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.find("row_decoder"));
    QCOMPARE(w.state->section(), 1);

    // Into the panel, down to the decoder row.
    for (int i = 0; i < 6 && !w.focusIn("row_decoder"); ++i)
        w.keyMovesFocus(w.focusIn("sectionTab1") ? Qt::Key_Left : Qt::Key_Down, false);
    QVERIFY2(w.focusIn("row_decoder"), qPrintable(w.focusedName()));
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.topIs("settingsSheet"));
    QTRY_VERIFY(w.focusIn("choice0"));
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Down);
    QTRY_VERIFY(w.focusIn("choice2"));
    w.shot(QStringLiteral("settings_zandu_decoder_sheet"));
    w.key(Qt::Key_Return);
    QTRY_VERIFY(!w.topIs("settingsSheet"));
    QCOMPARE(w.settings->getInt(settings_key::decoderMode), std::optional<int>(2));
    QTRY_COMPARE(findItem(w.find("row_decoder"), "rowValue")->property("content").toString(),
                 QStringLiteral("يۇمشاق كود يېشىش"));

    // Back to the rail, "ھەققىدە" → about → "جەزملەش".
    for (int i = 0; i < 6 && !w.focusIn("settingsRail"); ++i)
        w.keyMovesFocus(Qt::Key_Right, false);
    QVERIFY2(w.focusIn("settingsRail"), qPrintable(w.focusedName()));
    for (int i = 0; i < 6 && !w.focusIn("sectionTab2"); ++i)
        w.keyMovesFocus(Qt::Key_Down, false);
    QVERIFY2(w.focusIn("sectionTab2"), qPrintable(w.focusedName()));
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.find("row_about"));
    for (int i = 0; i < 8 && !w.focusIn("row_about"); ++i)
        w.keyMovesFocus(w.focusIn("settingsRail") ? Qt::Key_Left : Qt::Key_Down, false);
    QVERIFY2(w.focusIn("row_about"), qPrintable(w.focusedName()));
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.topIs("aboutDialog"));
    QTRY_VERIFY(w.focusIn("aboutConfirm"));
    w.key(Qt::Key_Return);
    QTRY_VERIFY(!w.topIs("aboutDialog"));

    // Back closes the page.
    QVERIFY(w.waitForNavigation());
    w.key(Qt::Key_Back);
    QTRY_VERIFY(!w.find("settingsZandu"));
}

namespace {

// The largest difference in a single channel, from 0 to 255, ignoring alpha. White against (30,
// 40, 50) gives 225, 215 and 205, so the result is 225.
int distance(QColor a, QColor b)
{
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

QRectF sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Pixels of `image` inside `rect` (scene coordinates) nearer to `ink` than to the colour just
// beside the rectangle's start (the ground the text lies on): the drawn strokes of a text.
int inkPixels(const QImage &image, const QRectF &rect, QColor ink)
{
    // Scene units are turned into image pixels: at a ratio of 2, a rectangle starting at (100, 50)
    // starts at pixel (200, 100). It is rounded outwards and clipped to the image, so the loops
    // read only pixels that exist.
    const qreal dpr = image.devicePixelRatio();
    const QRect r = QRectF(rect.topLeft() * dpr, rect.size() * dpr).toAlignedRect().intersected(image.rect());
    // The text starts at the right, so the ground is sampled 4 pixels beyond that edge at mid
    // height, or in the image's last column if that is nearer. Anything drawn at that point would
    // falsify the count.
    const QColor ground = image.pixelColor(std::min(image.width() - 1, r.right() + 4), r.center().y());
    // A pixel counts only if it is nearer to the ink by more than 40, which drops faint
    // antialiased edges. With ink 255 on ground 30, grey 200 counts (55 + 40 is below 170) but
    // grey 150 does not (105 + 40 is above 120). If ink and ground differ by 40 or less, no pixel
    // can count, so invisible text gives 0.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += distance(image.pixelColor(x, y), ink) + 40 < distance(image.pixelColor(x, y), ground) ? 1
                                                                                                       : 0;
    return n;
}

} // namespace

// A focused row grows about its centre inside the panel, clear of the rail, and still shows its
// title (the short "پىكىر" as much as the long ones), in both palettes.
void TstSettingsViews::zanduFocusedRow_data()
{
    // The section must be the one that holds the row, as listed in zandu(), or the wait for the
    // tile runs out.
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("dark");
    QTest::newRow("language, dark") << 0 << "row_language"
                                    << "تىل" << true;
    QTest::newRow("reload, light") << 0 << "row_reload"
                                   << "JS مەنبەنى قايتا يۈكلەش" << false;
    QTest::newRow("decoder, dark") << 1 << "row_decoder"
                                   << "كود يېشىش ئۇسۇلى" << true;
    QTest::newRow("feedback, dark") << 2 << "row_feedback"
                                    << "پىكىر" << true;
    QTest::newRow("feedback, light") << 2 << "row_feedback"
                                     << "پىكىر" << false;
    QTest::newRow("privacy, light") << 2 << "row_privacy"
                                    << "شەخسىيەت" << false;
}

void TstSettingsViews::zanduFocusedRow()
{
    QFETCH(int, section);
    QFETCH(QString, row);
    QFETCH(QString, title);
    QFETCH(bool, dark);
    SettingsWindow w;
    // Set before the page opens, so the page is built in the palette under test.
    w.palette.setDark(dark);
    QVERIFY(w.open(1280, 720, "settingsZandu"));
    QTRY_VERIFY(w.focusIn("sectionTab0"));
    w.state->setSection(section);
    QQuickItem *tile = nullptr;
    // The assignment sits inside the macro on purpose: the lookup is repeated on each try, and
    // tile keeps the pointer once the row exists.
    QTRY_VERIFY((tile = w.find(row)));
    tile->forceActiveFocus(); // a look, not a walk
    QVERIFY(tile->property("focused").toBool());

    const QRectF panel = sceneRect(w.find(QStringLiteral("settingsPanel")));
    const QRectF rail = sceneRect(w.find(QStringLiteral("settingsRail")));
    QQuickItem *fill = findItem(tile, QStringLiteral("fill"));
    // The tile's own width is the size at rest, and the fill is measured as drawn. A tile 600 wide
    // must show a fill of more than 630.
    QTRY_VERIFY2(sceneRect(fill).width() > tile->width() * 1.05, "the focused row does not grow");
    QVERIFY(waitForStill(w.window.get())); // the 150 ms growth has ended
    const QRectF grown = sceneRect(fill);
    QVERIFY2(panel.contains(grown), qPrintable(QStringLiteral("row %1,%2 %3x%4 leaves the panel")
                                                   .arg(grown.x())
                                                   .arg(grown.y())
                                                   .arg(grown.width())
                                                   .arg(grown.height())));
    QVERIFY(!grown.intersects(rail));

    QQuickItem *label = findItem(tile, QStringLiteral("rowTitle"));
    QCOMPARE(label->property("content").toString(), title);
    const QRectF titleRect = sceneRect(label);
    QVERIFY(panel.contains(titleRect));
    const QImage image
        = w.shot(QStringLiteral("settings_zandu_focused_%1_%2").arg(row, dark ? "dark" : "light"));
    const int strokes = inkPixels(image, titleRect, w.palette.white());
    // Six pixels is a low bar: it tells a title that is drawn from one that is missing, elided
    // away or the colour of its ground, not how well it reads.
    QVERIFY2(strokes >= 6, qPrintable(QStringLiteral("the title shows %1 ink pixels").arg(strokes)));
}

// The rail's section tabs are drawn in the palette's ink, readable on the rail in both themes.
void TstSettingsViews::zanduRailInk_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
}

void TstSettingsViews::zanduRailInk()
{
    QFETCH(bool, dark);
    SettingsWindow w;
    w.palette.setDark(dark);
    QVERIFY(w.open(1280, 720, "settingsZandu"));
    QTRY_VERIFY(w.focusIn("sectionTab0"));
    // Focus changes how a tab is drawn, so it is moved to the back button and the three labels are
    // compared in the same state.
    w.find(QStringLiteral("railBack"))->forceActiveFocus(); // every tab at rest
    const QImage image = w.shot(QStringLiteral("settings_zandu_rail_%1").arg(dark ? "dark" : "light"));
    const QRectF rail = sceneRect(w.find(QStringLiteral("settingsRail")));
    const qreal dpr = image.devicePixelRatio();
    // The rail's own colour is taken on its centre line, 20 units above its lower end. That spot
    // has to stay free of tabs and text for the comparison to hold.
    const QColor railColour
        = image.pixelColor((QPointF(rail.center().x(), rail.bottom() - 20) * dpr).toPoint());
    for (int tab = 0; tab < 3; ++tab) {
        QQuickItem *label
            = findItem(w.find(QStringLiteral("sectionTab%1").arg(tab)), QStringLiteral("tabLabel"));
        QVERIFY(label);
        const QColor ink = label->property("color").value<QColor>();
        // The two checks complement each other: this one compares the label's declared colour with
        // the rail, where 30 on 220 passes with 190 and 120 on 200 fails with 80, and the ink
        // count then shows that the text is really painted in that colour.
        QVERIFY2(distance(ink, railColour) >= 120,
                 qPrintable(QStringLiteral("tab %1: %2 on %3").arg(tab).arg(ink.name(), railColour.name())));
        const int strokes = inkPixels(image, sceneRect(label), ink);
        QVERIFY2(strokes >= 6,
                 qPrintable(QStringLiteral("tab %1 shows %2 ink pixels").arg(tab).arg(strokes)));
    }
}

// The test class is declared in a source file, so its generated meta-object code has to be
// included here, after the class, for the Q_OBJECT parts to link.
QTEST_MAIN(TstSettingsViews)
#include "tst_settings_views.moc"
