// A real window with the root navigator, the key router on it, the shared singletons and a
// screen context (with its run state) on the real frame scheduler, for the Qt Quick tests of controls and
// screens. A test folder's CMake list names its QML folder (UI_QML_DIR or KIT_QML_DIR); the fixture of that
// folder opens its own test window from there.
#pragma once

#include "fake_clock.h"
#include "find_item.h"
#include "navigation/frames.h"
#include "navigation/navigator.h"
#include "navigation/tv_remote.h"
#include "theme_contrast.h"
#include "utils/clock.h"
#include "wait_frames.h"
#include "widgets/kit/app_fonts.h"
#include "widgets/kit/run_state.h"
#include "widgets/kit/screen_context.h"
#include "widgets/shell/snack_bar_host.h"
#include "widgets/zandu/zandu.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <algorithm>
#include <memory>

#ifdef KIT_QML_DIR
#include "screens/fullscreen_player_page/fullscreen_player_page.h"
#include "screens/shared/screen_pages.h"
#endif

Q_IMPORT_QML_PLUGIN(Vorlu_NavPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_WidgetsPlugin)

namespace vorlu::test {

struct QuickFixture
{
    FakeClock clock;
    WindowFrames frames;
    Navigator navigator{nullptr};
    ZDPalette palette{nullptr};
    SnackBarHost snackBars{clock};
    TvRemoteScopeState router{nullptr};
    RunState run;
    ScreenContext context;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    int quits = 0;
    qint64 nowUs = 10'000'000;

    QuickFixture(QString qmlDir, const char *windowFile)
        : m_qmlDir(std::move(qmlDir))
        , m_windowFile(windowFile)
    {
        Navigator::setInstance(&navigator);
        ZDPalette::setInstance(&palette);
        palette.setDark(!lightThemePass());
        SnackBarHost::setInstance(&snackBars);
        router.start(&navigator);
        router.setQuitHook([this] { ++quits; });
        router.setMicrosClock([this] { return nowUs; });
        router.setExitHintHook([this] {
            snackBars.clearAll();
            snackBars.show(QStringLiteral("چېكىنىش ئۈچۈن يەنە بىر قېتىم بېسىڭ"), SnackBarStyle::floatingBar(),
                           SnackBarHost::kExitHintMs, QStringLiteral("exit_to_app"));
        });
        context.clock = &clock;
        context.frames = &frames;
        context.navigator = &navigator;
        context.remote = &router;
        context.snackBars = &snackBars;
        context.palette = &palette;
        context.run = &run;
        navigator.setRootContext(&context);
        engine.addImportPath(QStringLiteral("qrc:/"));
        // Every dialog that comes on top is followed until it has gone (see navigationBusy()).
        QObject::connect(&navigator, &Navigator::topChanged, &navigator, [this] {
            for (Route *route : navigator.routes()) {
                QObject *view = route->view();
                if (!route->isFullPage() && view && !m_dialogs.contains(view))
                    m_dialogs.append(view);
            }
        });
    }

    ~QuickFixture()
    {
        navigator.reset();
        window.reset();
        router.stop();
        Navigator::setInstance(nullptr);
    }

    QUrl qml(const char *file) const { return QUrl::fromLocalFile(m_qmlDir + u'/' + QLatin1String(file)); }

    // Opens a test window of the folder (its default one without a name) and waits for it.
    bool show(const char *file = nullptr)
    {
        QQmlComponent c(&engine, qml(file ? file : m_windowFile));
        QObject *o = c.create();
        if (!o) {
            qWarning() << c.errorString();
            return false;
        }
        window.reset(qobject_cast<QQuickWindow *>(o));
        router.attachWindow(window.get());
        window->show();
        window->requestActivate();
        return QTest::qWaitForWindowExposed(window.get());
    }

    QQuickItem *host() const { return window->property("navigator").value<QQuickItem *>(); }

    void key(int key, bool repeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        QGuiApplication::sendEvent(window.get(), &press);
    }
    void release(int key)
    {
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QGuiApplication::sendEvent(window.get(), &up);
    }
    void click(int k)
    {
        key(k);
        release(k);
    }
    QQuickItem *focused() const { return window->activeFocusItem(); }
    QString focusedName() const { return focused() ? focused()->objectName() : QString(); }

    // Whether a page is still sliding or fading (the host's busy) or a dialog is still opening
    // (on the stack, not yet opened) or closing (off the stack, still shown).
    bool navigationBusy()
    {
        if (QQuickItem *h = window ? host() : nullptr; h && h->property("busy").toBool())
            return true;
        m_dialogs.removeAll(nullptr);
        for (const QPointer<QObject> &view : std::as_const(m_dialogs)) {
            const bool onStack = std::any_of(navigator.routes().cbegin(), navigator.routes().cend(),
                                             [&view](Route *route) { return route->view() == view; });
            if (onStack ? !view->property("opened").toBool() : view->property("visible").toBool())
                return true;
        }
        return false;
    }
    // Waits until no page or dialog moves; false after `timeoutMs`.
    [[nodiscard]] bool waitForNavigation(int timeoutMs = 5000)
    {
        return QTest::qWaitFor([this] { return !navigationBusy(); }, timeoutMs);
    }
    // Presses `k` (and lets go of it unless `release` is false) and waits until the focus has
    // left the item that held it and settled where it went (what a focus step asks for after the
    // next frame has run); false when it stays there for `timeoutMs`.
    bool keyMovesFocus(int k, bool release = true, int timeoutMs = 1000)
    {
        const QPointer<QQuickItem> before = focused();
        key(k);
        if (release)
            this->release(k);
        const bool moved = QTest::qWaitFor([&] { return focused() != before; }, timeoutMs);
        return waitForFrames(window.get(), 2) && waitForNavigation() && moved;
    }

private:
    QString m_qmlDir;
    const char *m_windowFile;
    QList<QPointer<QObject>> m_dialogs;
};

// The look every view test shares: the Basic style, right to left, the bundled fonts.
// False when the fonts could not be loaded.
inline bool useApplicationLook()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    return loadApplicationFonts(bundledFontDir());
}

#ifdef UI_QML_DIR
inline QUrl uiQml(const char *file)
{
    return QUrl::fromLocalFile(QStringLiteral(UI_QML_DIR "/") + QLatin1String(file));
}
struct UiFixture : QuickFixture
{
    UiFixture()
        : QuickFixture(QStringLiteral(UI_QML_DIR), "TestWindow.qml")
    {}
};
#endif

#ifdef KIT_QML_DIR
inline QUrl kitQml(const char *file)
{
    return QUrl::fromLocalFile(QStringLiteral(KIT_QML_DIR "/") + QLatin1String(file));
}
// The screens' fixture opens the program's pages by name, with the root's full-screen player
// opener; a test puts its own in their place.
struct KitFixture : QuickFixture
{
    KitFixture()
        : QuickFixture(QStringLiteral(KIT_QML_DIR), "KitWindow.qml")
    {
        context.pages = screenPages();
        context.openFullscreenPlayer = [this](FullscreenPlayerPage page, int fadeMs) {
            return pushFullscreenPlayerPage(context, std::move(page), fadeMs);
        };
    }
};
#endif

} // namespace vorlu::test
