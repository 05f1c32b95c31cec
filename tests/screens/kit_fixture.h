// A real (offscreen) window with the root navigator, the key router and a screen context on
// the real frame scheduler, for the kit's Qt Quick tests.
#pragma once

#include "fake_clock.h"
#include "navigation/frames.h"
#include "navigation/navigator.h"
#include "navigation/tv_remote.h"
#include "utils/clock.h"
#include "widgets/kit/screen_context.h"
#include "widgets/shell/snack_bar_host.h"
#include "widgets/zandu/zandu.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <memory>

// Shows the kit's QML in a window and sends it key events, with the navigator and the router
// connected as the context expects. The constructor makes its navigator the shared instance and
// fills the context; show() then loads a file, keeps its window and attaches the router to it.
// host() and click() use that window, so show() has to succeed first. As the navigator instance is
// shared, two fixtures must not live at once.
Q_IMPORT_QML_PLUGIN(Vorlu_NavPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_WidgetsPlugin)

namespace vorlu::test {

// KIT_QML_DIR has to be a string literal from the build, because it is joined to the slash at
// compile time.
inline QUrl kitQml(const char *file)
{
    return QUrl::fromLocalFile(QStringLiteral(KIT_QML_DIR "/") + QLatin1String(file));
}

// Searches depth first along the visual children, the root itself included, and returns the first
// match, or null when there is none or the root is null.
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

struct KitFixture
{
    FakeClock clock;
    WindowFrames frames;
    Navigator navigator{nullptr};
    ZdPalette palette{nullptr};
    SnackBarHost snackBars{clock};
    TvRemoteScopeState router{nullptr};
    ScreenContext context;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    // The router's time in microseconds, starting at 10 s. It is separate from the fake clock: a
    // test that needs time between two keys must raise it by hand.
    qint64 nowUs = 10'000'000;

    KitFixture()
    {
        Navigator::setInstance(&navigator);
        router.start(&navigator);
        router.setMicrosClock([this] { return nowUs; });
        router.setQuitHook([] {});
        context.clock = &clock;
        context.frames = &frames;
        context.navigator = &navigator;
        context.remote = &router;
        context.snackBars = &snackBars;
        context.palette = &palette;
        navigator.setRootContext(&context);
        engine.addImportPath(QStringLiteral("qrc:/"));
    }

    ~KitFixture()
    {
        // The routes go before the window that shows them, and the window before the engine that
        // made its objects. The shared instance is cleared last, so it doesn't point at a
        // destroyed navigator.
        navigator.reset();
        window.reset();
        router.stop();
        Navigator::setInstance(nullptr);
    }

    // Returns false when the file does not load, with the reason in the log, or when the window is
    // not exposed within the default wait.
    bool show(const char *file = "KitWindow.qml")
    {
        QQmlComponent c(&engine, kitQml(file));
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

    // sendEvent delivers on the spot, so the key handlers have run on return; calls they queued
    // have not.
    void click(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QGuiApplication::sendEvent(window.get(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QGuiApplication::sendEvent(window.get(), &release);
    }
};

} // namespace vorlu::test
