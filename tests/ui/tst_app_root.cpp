// The application root: interface settings, theme choice and palette, localisation, the
// Zandu switches, and the first-run road from the splash screen through the disclaimer.
#include "fake_clock.h"
#include "log_capture.h"
#include "root/ui_root.h"
#include "screens/splash/splash_screen.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/kit/app_fonts.h"

#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Checks UiRoot from the outside. The local Root helper builds it on virtual time, a fake system
// colour scheme and a settings file in a temporary directory. Tests of theme, palette, memory tier
// and saving read the services straight after construction. The splash and disclaimer tests first
// call show() to load the real root window, then move the run on with clock.advance() and key
// events. A second Root on the same path within one test plays the next run of the application, so
// the first must be destroyed before it.
Q_IMPORT_QML_PLUGIN(Vorlu_NavPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_ProvidersPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)

using namespace vorlu;

namespace {

// The system's light or dark preference under test control. It starts light, so a switch to theme
// mode 0 must turn the default dark theme light.
class FakeScheme : public ColorSchemeSource
{
public:
    using ColorSchemeSource::ColorSchemeSource;
    bool dark = false;
    bool prefersDark() const override { return dark; }
    void set(bool d)
    {
        // Stored before the signal goes out, so a slot that calls prefersDark() gets the new
        // value. The signal is sent even when the value stays the same.
        dark = d;
        Q_EMIT changed();
    }
};

// The member order matters: the clock and the scheme are passed to the constructor of services, so
// both must be declared before it.
struct Root
{
    FakeClock clock;
    // A plain pointer that Root owns: the destructor deletes it.
    FakeScheme *scheme = new FakeScheme(nullptr);
    UiRoot services;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;

    Root(const QString &settingsFile, DeviceFacts device = {})
        : services(clock, settingsFile, scheme)
    {
        services.applyDevice(device);
        // An absent app_locale, as on a first run, falls back to zh.
        services.createRoot(services.settings().getString(QStringLiteral("app_locale")).value_or("zh"));
        // Tests read values such as themeIndex() right after construction, so the posted loads
        // have to run here.
        QCoreApplication::processEvents(); // the provider's two loads
    }
    ~Root()
    {
        // The navigator is reset while the window and the engine still live. Left to the member
        // order alone, those two would go first and services, which hands out the navigator, after
        // them.
        services.navigator().reset();
        window.reset();
        delete scheme;
    }
    // Loads the root window's QML, hands the window to the services and waits until it is exposed.
    // False means that creation failed, with the errors logged, or that the window was not exposed
    // in time.
    bool show()
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Comes before create(), since image URLs in the QML may be asked for while the objects
        // are being made.
        services.installImageProvider(engine, {});
        QQmlComponent c(&engine, QUrl::fromLocalFile(QStringLiteral(UI_QML_DIR "/AppRootWindow.qml")));
        window.reset(qobject_cast<QQuickWindow *>(c.create()));
        if (!window) {
            qWarning() << c.errorString();
            return false;
        }
        services.attachWindow(window.get());
        // Key focus belongs to an active window, and the first-run test waits for
        // activeFocusItem() to be the accept button.
        window->requestActivate();
        return QTest::qWaitForWindowExposed(window.get());
    }
    // sendEvent delivers both events before it returns, so a test can check top() on the next line
    // when the key's effect is immediate; otherwise it uses QTRY_COMPARE.
    void click(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QGuiApplication::sendEvent(window.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QGuiApplication::sendEvent(window.get(), &release);
    }
    QString top() const
    {
        Route *route = const_cast<Root *>(this)->services.navigator().topRoute();
        // With no route the name is empty, so a comparison fails instead of crashing.
        return route ? route->name() : QString();
    }
};

} // namespace

class TstAppRoot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void defaultsAreZhAndDark();
    void lightThemeOnDesktopAndTvStaysDark();
    void followsTheSystemScheme();
    void transitions_data();
    void transitions();
    void deviceTierReachesThePalette_data();
    void deviceTierReachesThePalette();
    void localisationTable();
    void zanduSwitches_data();
    void zanduSwitches();
    void firstRunShowsDisclaimerOnce();
    void openNowTwiceOpensOneDisclaimer();
    void splashGlowsInTheAccent();
    void unsavedSettingsToldOnce();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_settings;
};

void TstAppRoot::initTestCase()
{
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    loadApplicationFonts(bundledFontDir());
}

// Qt Test calls this before each test function and each data row, so no row sees settings stored
// by another. Replacing m_dir also deletes the previous directory. The settings file does not
// exist yet, which makes the first Root of a test a first run.
void TstAppRoot::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_settings = m_dir->filePath(QStringLiteral("settings.ini"));
}

void TstAppRoot::defaultsAreZhAndDark()
{
    Root root(m_settings);
    QCOMPARE(root.services.appProvider()->locale(), QStringLiteral("zh"));
    // Index 2 is the dark theme; the tests below use 1 for light and 0 for following the system.
    QCOMPARE(root.services.appProvider()->themeIndex(), 2);
    QVERIFY(root.services.theme()->isDark());
    QVERIFY(root.services.palette().isDark());
    QCOMPARE(root.services.palette().white(), QColor(0xFFE8EDF2u));
    QCOMPARE(root.services.localizations().settings(), QStringLiteral("تەڭشەك"));
    QCOMPARE(root.services.localizations().me(), QStringLiteral("مېنىڭ"));
}

void TstAppRoot::lightThemeOnDesktopAndTvStaysDark()
{
    {
        // The inner block destroys this Root before the TV one opens the same settings file.
        Root root(m_settings);
        root.services.appProvider()->setThemeMode(1);
        QVERIFY(!root.services.theme()->isDark());
        // white() is a role and not a fixed colour: it is near-white in the dark theme and
        // near-black here.
        QCOMPARE(root.services.palette().white(), QColor(0xFF1A1A1Au));
        QCOMPARE(root.services.palette().bg(), QColor(0xFFF2F2F2u));
        QCOMPARE(root.services.theme()->pageBackground(), QColor(0xFFF5F5F5u));
        QCOMPARE(root.services.settings().getInt(QStringLiteral("app_theme")), std::optional<int>(1));
    }
    // The stored light choice on a TV: dark all the same.
    Root tv(m_settings, DeviceFacts{true, 0, false});
    // The stored choice is still read as light; the TV overrides the resulting theme, not the
    // setting.
    QCOMPARE(tv.services.appProvider()->themeIndex(), 1);
    QVERIFY(tv.services.theme()->isDark());
    QVERIFY(tv.services.palette().isDark());
    QVERIFY(!tv.services.navigator().transitionsEnabled());
}

void TstAppRoot::followsTheSystemScheme()
{
    Root root(m_settings);
    root.services.appProvider()->setThemeMode(0);
    // Choosing mode 0 takes the scheme's current value at once, without waiting for changed().
    QVERIFY(!root.services.theme()->isDark());
    root.scheme->set(true);
    // No event loop turn lies between set() and this check, so the change has to reach the theme
    // within the signal call.
    QVERIFY(root.services.theme()->isDark());
    QCOMPARE(root.services.palette().bg(), QColor(0xFF0D1015u));
    root.scheme->set(false);
    QVERIFY(!root.services.palette().isDark());
}

void TstAppRoot::transitions_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("tv");
    QTest::addColumn<bool>("low");
    QTest::addColumn<bool>("on");
    QTest::newRow("dark desktop") << true << false << false << true;
    QTest::newRow("dark tv") << true << true << false << false;
    QTest::newRow("dark low tier") << true << false << true << false;
    // Differs from the row above only in the theme: the low tier turns transitions off in the dark
    // theme and leaves them on in the light one. Light on a TV has no row, as a TV stays dark even
    // with light stored.
    QTest::newRow("light low tier") << false << false << true << true;
}

void TstAppRoot::transitions()
{
    QFETCH(bool, dark);
    QFETCH(bool, tv);
    QFETCH(bool, low);
    QFETCH(bool, on);
    QCOMPARE(AppTheme::transitionsOn(dark, tv, low), on);
}

void TstAppRoot::deviceTierReachesThePalette_data()
{
    QTest::addColumn<int>("totalMb");
    QTest::addColumn<bool>("lowRam");
    QTest::addColumn<MemoryTier>("tier");
    QTest::addColumn<int>("posterWidth");
    // A size of 0 means unknown and counts as High, not Low. The widths are what a 420 wide poster
    // becomes: 420 × 1.35 = 567 for High, 420 for Mid and 420 × 0.7 = 294 for Low.
    QTest::newRow("no memory size") << 0 << false << MemoryTier::High << 567;
    QTest::newRow("2000 MB") << 2000 << false << MemoryTier::Low << 294;
    QTest::newRow("3000 MB") << 3000 << false << MemoryTier::Mid << 420;
    // The flag wins over the size: 8000 MB alone would not be expected to give Low.
    QTest::newRow("8000 MB, low-memory flag") << 8000 << true << MemoryTier::Low << 294;
}

// The composition root gives the palette the device's memory tier.
void TstAppRoot::deviceTierReachesThePalette()
{
    QFETCH(int, totalMb);
    QFETCH(bool, lowRam);
    QFETCH(MemoryTier, tier);
    QFETCH(int, posterWidth);
    // The fields are TV, total memory in MB and the low-memory flag.
    Root root(m_settings, DeviceFacts{false, totalMb, lowRam});
    QCOMPARE(root.services.palette().memoryTier(), tier);
    QCOMPARE(root.services.palette().lowMemoryTier(), tier == MemoryTier::Low);
    QCOMPARE(root.services.palette().posterDecodeWidth(420), posterWidth);
}

// A key missing from the table shows as itself; a missing or malformed table leaves an empty one.
void TstAppRoot::localisationTable()
{
    AppLocalizations l10n(nullptr);
    QVERIFY(l10n.load(QStringLiteral("zh")));
    QCOMPARE(l10n.translate(QStringLiteral("no_such_key")), QStringLiteral("no_such_key"));
    // A locale without support resolves to zh instead of failing.
    QCOMPARE(AppLocalizations::resolve(QStringLiteral("ug")), QStringLiteral("zh"));
    QVERIFY(AppLocalizations::isSupported(QStringLiteral("zh")));
    QVERIFY(!AppLocalizations::isSupported(QStringLiteral("ug")));
    const QString data = qEnvironmentVariable("VORLU_TEST_DATA") + QStringLiteral("/ui/");
    // The same object goes through all three folders. It enters the first pass with the full zh
    // table, so size 0 there shows that a failed load drops the old entries.
    for (const QString &root : {data + "broken/", data + "array/", data + "missing/"}) {
        // A new capture for each pass, so the count of 1 below means one message per failed load.
        LogCapture capture;
        QVERIFY(!l10n.load(QStringLiteral("zh"), root));
        QCOMPARE(capture.count(QStringLiteral("localisation table")), 1);
        QCOMPARE(l10n.size(), 0);
        // With an empty table the named getters fall back to their key, just as translate() does.
        QCOMPARE(l10n.settings(), QStringLiteral("settings"));
    }
}

void TstAppRoot::zanduSwitches_data()
{
    QTest::addColumn<QSizeF>("view");
    QTest::addColumn<bool>("tv");
    QTest::addColumn<bool>("zandu");
    QTest::addColumn<double>("scale");
    QTest::newRow("1920x1080") << QSizeF(1920, 1080) << false << true << 1.0;
    // The scale is relative to a width of 1920: 1280 / 1920 is about 0.667, inside the limits of
    // 0.6 and 1.6. The next two rows give 0.5 and 2.0 before clamping.
    QTest::newRow("1280x720") << QSizeF(1280, 720) << false << true << 1280.0 / 1920.0;
    QTest::newRow("960x540 clamped") << QSizeF(960, 540) << false << true << 0.6;
    QTest::newRow("3840x2160 clamped") << QSizeF(3840, 2160) << false << true << 1.6;
    // The two ratios differ here: 1200 / 1080 would give 1.11, while 1920 / 1920 gives the
    // expected 1.0.
    QTest::newRow("1920x1200 width ratio") << QSizeF(1920, 1200) << false << true << 1.0;
    // Off a TV the view must be strictly wider than high: 1000 by 1000 is out and 1001 by 1000 is
    // in. The portrait row shows that a TV is in whatever its shape.
    QTest::newRow("square") << QSizeF(1000, 1000) << false << false << 0.6;
    QTest::newRow("just wider") << QSizeF(1001, 1000) << false << true << 0.6;
    QTest::newRow("portrait tv") << QSizeF(1080, 1920) << true << true << 0.6;
}

void TstAppRoot::zanduSwitches()
{
    QFETCH(QSizeF, view);
    QFETCH(bool, tv);
    QFETCH(bool, zandu);
    QFETCH(double, scale);
    QCOMPARE(isZanduMode(tv, view), zandu);
    QCOMPARE(zdScale(view), std::clamp(scale, 0.6, 1.6));
    // The system UI mode follows the same switch.
    QCOMPARE(ZDSystemUiObserver::modeFor(tv, view, true),
             zandu ? ZDSystemUiObserver::Mode::ImmersiveSticky : ZDSystemUiObserver::Mode::EdgeToEdge);
    // With the last argument false the mode is Unchanged, whatever the view or the device.
    QCOMPARE(ZDSystemUiObserver::modeFor(tv, view, false), ZDSystemUiObserver::Mode::Unchanged);
}

// First run: the disclaimer after 5 s; Back and Escape keep it; Enter accepts; the flag is
// stored and the home page replaces the splash. The next run shows no dialog.
void TstAppRoot::firstRunShowsDisclaimerOnce()
{
    {
        Root root(m_settings);
        QVERIFY(root.show());
        QCOMPARE(root.top(), QStringLiteral("SplashScreen"));
        // The advances of 4000 and 1000 ms bracket the limit: still the splash at 4 s, the dialog
        // at exactly 5 s.
        root.clock.advance(4000);
        QCOMPARE(root.top(), QStringLiteral("SplashScreen"));
        root.clock.advance(1000);
        QCOMPARE(root.top(), QStringLiteral("disclaimer"));
        QVERIFY(root.services.navigator().isModalOnTop());
        // The Return key below goes to the focused item, so the test waits until the accept button
        // has the focus.
        QTRY_VERIFY(root.window->activeFocusItem()
                    && root.window->activeFocusItem()->objectName() == QLatin1String("disclaimerAccept"));
        root.click(Qt::Key_Escape);
        root.click(Qt::Key_Back);
        root.click(Qt::Key_Backspace);
        QCOMPARE(root.top(), QStringLiteral("disclaimer"));
        root.clock.advance(3000); // the count-down shows no further ticks
        QCOMPARE(root.top(), QStringLiteral("disclaimer"));
        // An absent flag counts as not accepted, so this holds whether or not the key was written.
        QVERIFY(!root.services.settings().getBool(QStringLiteral("disclaimer_accepted")).value_or(false));
        root.click(Qt::Key_Return);
        QTRY_COMPARE(root.top(), QStringLiteral("home"));
        QCOMPARE(root.services.settings().getBool(QStringLiteral("disclaimer_accepted")),
                 std::optional<bool>(true));
        // Depth 1 means home took the splash's place and nothing is left underneath to go back to.
        QCOMPARE(root.services.navigator().depth(), 1);
        QVERIFY(!root.services.navigator().isModalOnTop());
    }
    Root second(m_settings);
    QVERIFY(second.show());
    // The splash still runs its 5 s on later runs; the stored flag only removes the dialog.
    second.clock.advance(5000);
    QTRY_COMPARE(second.top(), QStringLiteral("home"));
    QCOMPARE(second.services.navigator().depth(), 1);
}

// The open-now button pressed twice, then the last tick: one disclaimer, one home page.
void TstAppRoot::openNowTwiceOpensOneDisclaimer()
{
    Root root(m_settings);
    QVERIFY(root.show());
    QObject *splashPage = root.services.navigator().topRoute()->view();
    auto *state = splashPage->findChild<SplashScreenState *>();
    QVERIFY(state);
    state->openNow();
    state->openNow();
    QCOMPARE(root.top(), QStringLiteral("disclaimer"));
    // Two routes: the splash and one disclaimer. A second dialog would make it three.
    QCOMPARE(root.services.navigator().depth(), 2);
    // Longer than the 5 s count-down, so its end would fall while the dialog is already open.
    root.clock.advance(6000);
    QCOMPARE(root.services.navigator().depth(), 2);
    root.click(Qt::Key_Enter); // numpad Enter accepts this dialog too
    QTRY_COMPARE(root.top(), QStringLiteral("home"));
    QCOMPARE(root.services.navigator().depth(), 1);
}

// The splash's glows, logo shadow and count-down track are the accent 0x3EC6E8 at their own
// opacity; on screen the track is that colour laid over the page at 20 %.
void TstAppRoot::splashGlowsInTheAccent()
{
    Root root(m_settings);
    QVERIFY(root.show());
    QObject *page = root.services.navigator().topRoute()->view();
    // Compared as 8-bit ARGB: the colour keeps a 16-bit alpha that 0.18 and 46/255 round apart.
    const auto accentAt = [](uint alpha) { return QRgb((alpha << 24) | 0x3EC6E8u); };
    QObject *glow = page->findChild<QObject *>(QStringLiteral("splashGlow"));
    QVERIFY(glow);
    QCOMPARE(glow->property("innerColor").value<QColor>().rgba(), accentAt(46)); // 0.18
    // The logo's pulsing shadow at 0.15 + 0.22 p; p = 0.5 at the ambience's start.
    page->setProperty("animated", false);
    auto *splash = page->property("state").value<QObject *>();
    QVERIFY(splash);
    // Ambience 0 stands for p = 0.5, so the alpha is 0.15 + 0.22 × 0.5 = 0.26, and 0.26 × 255 =
    // 66.3 gives the 66 expected below.
    splash->setProperty("ambient", 0.0);
    splash->setProperty("entrance", 1.0); // the count-down fully shown
    auto *shadow = page->findChild<QQuickItem *>(QStringLiteral("splashLogoShadow"));
    QVERIFY(shadow);
    QCOMPARE(shadow->property("color").value<QColor>().rgba(), accentAt(66)); // 0.26
    auto *track = page->findChild<QQuickItem *>(QStringLiteral("splashTrack"));
    QVERIFY(track);
    QCOMPARE(track->property("color").value<QColor>().rgba(), accentAt(51)); // 0.2

    // Pixel probe: the track's end (past the progress fill) against the page beside it.
    QTRY_VERIFY(track->isVisible() && track->width() > 0);
    const QImage shot = root.window->grabWindow();
    // The grabbed image is in device pixels while mapToScene gives logical ones: at a ratio of 2
    // the scene point (100, 50) is pixel (200, 100).
    const qreal dpr = shot.devicePixelRatio();
    const QPointF end = track->mapToScene(QPointF(track->width() - 6, track->height() / 2));
    // The first point lies 6 inside the track's right edge, so 60 further right is 54 beyond it,
    // on the bare page.
    const QPointF beside = end + QPointF(60, 0);
    const QColor on = shot.pixelColor((end * dpr).toPoint());
    const QColor bg = shot.pixelColor((beside * dpr).toPoint());
    const QColor accent(0xFF3EC6E8u);
    // One channel of the accent at 20 % over the page: 13 under 62 gives 10.4 + 12.4 = 22.8,
    // rounded to 23. The check allows each channel to be off by 2 for rounding in the renderer.
    const auto blend = [](int under, int over) { return qRound(under * 0.8 + over * 0.2); };
    QVERIFY2(qAbs(on.red() - blend(bg.red(), accent.red())) <= 2
                 && qAbs(on.green() - blend(bg.green(), accent.green())) <= 2
                 && qAbs(on.blue() - blend(bg.blue(), accent.blue())) <= 2,
             qPrintable(QStringLiteral("track %1 over page %2").arg(on.name(), bg.name())));
}

// Settings that cannot be saved (a file stands where their folder should be): the change
// holds, and one red bar tells it, however many saves fail.
void TstAppRoot::unsavedSettingsToldOnce()
{
    // A plain file named folder makes the path folder/settings.ini impossible to create. Unlike a
    // read-only directory, this also stops a user with full rights.
    QFile blocker(m_dir->filePath(QStringLiteral("folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Root root(m_dir->filePath(QStringLiteral("folder/settings.ini")));
    SnackBarHost *bars = root.services.screenContext().snackBars;
    QVERIFY(bars);
    QVERIFY(!bars->isShown());
    for (int i = 1; i <= 3; ++i) {
        // The values run 1, 2, 0, so each call changes the setting, and the last one leaves the 0
        // read back below.
        root.services.settings().setInt(QStringLiteral("app_theme"), i % 3);
        root.services.settings().remove(QStringLiteral("decoder_mode"));
    }
    QCOMPARE(root.services.settings().getInt(QStringLiteral("app_theme")), 0);
    QVERIFY(bars->isShown());
    QCOMPARE(bars->text(), QStringLiteral("ئۆزگەرتىشلەرنى ساقلىغىلى بولمىدى: پەقەت بۇ قېتىملا كۈچكە ئىگە"));
    QCOMPARE(bars->textColor(), QColor::fromRgba(SnackColor::redText));
    // The later failures leave nothing waiting behind the bar on show.
    QCOMPARE(bars->queued(), 0);
    // Lets the bar's time run out, so that the next failed save would have to bring up a new one
    // to be seen. None comes: the notice is given once per run, not once per bar.
    root.clock.advance(SnackBarHost::kDefaultMs);
    root.services.settings().setInt(QStringLiteral("app_theme"), 2);
    QVERIFY(!bars->isShown());
}

QTEST_MAIN(TstAppRoot)
#include "tst_app_root.moc"
