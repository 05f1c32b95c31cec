// A real window with the root navigator, the key router on it and the shared singletons, for
// the Qt Quick tests of this folder.
#pragma once

#include "fake_clock.h"
#include "navigation/navigator.h"
#include "navigation/tv_remote.h"
#include "utils/clock.h"
#include "widgets/kit/app_fonts.h"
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

// The macro refers to the static plugin's registration code so that the linker keeps it; it has to
// stand at global scope, outside the namespace below.
Q_IMPORT_QML_PLUGIN(Vorlu_NavPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_WidgetsPlugin)

namespace vorlu::test {

inline QUrl uiQml(const char *file)
{
    return QUrl::fromLocalFile(QStringLiteral(UI_QML_DIR "/") + QLatin1String(file));
}

// An item by object name in the item tree (view delegates are not QObject children).
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    // Depth first in child order, so with duplicate names the first match wins.
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Members are destroyed in reverse order: the engine goes before the router, snack bars and
// navigator, and the clock that snackBars was built on goes last.
struct UiFixture
{
    FakeClock clock;
    Navigator navigator{nullptr};
    ZdPalette palette{nullptr};
    SnackBarHost snackBars{clock};
    TvRemoteScopeState router{nullptr};
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    int quits = 0;
    // The router reads this through a hook that captures the fixture, so its time stands still
    // until a test changes the value.
    qint64 nowUs = 10'000'000;

    UiFixture()
    {
        Navigator::setInstance(&navigator);
        router.start(&navigator);
        router.setQuitHook([this] { ++quits; });
        router.setMicrosClock([this] { return nowUs; });
        router.setExitHintHook([this] {
            snackBars.clearAll();
            snackBars.show(QStringLiteral("چېكىنىش ئۈچۈن يەنە بىر قېتىم بېسىڭ"), SnackBarStyle::floatingBar(),
                           SnackBarHost::kExitHintMs, QStringLiteral("exit_to_app"));
        });
        engine.addImportPath(QStringLiteral("qrc:/"));
    }

    ~UiFixture()
    {
        navigator.reset();
        // The window goes while the engine and the navigator instance still exist.
        window.reset();
        Navigator::setInstance(nullptr);
    }

    bool show(const char *file = "TestWindow.qml")
    {
        QQmlComponent c(&engine, uiQml(file));
        QObject *o = c.create();
        if (!o) {
            qWarning() << c.errorString();
            return false;
        }
        // create() hands ownership to the caller, so the window is kept here; the QML file's root
        // object has to be a Window for this cast.
        window.reset(qobject_cast<QQuickWindow *>(o));
        router.attachWindow(window.get());
        window->show();
        window->requestActivate();
        // False when the window is not exposed within Qt's default timeout. The helpers below use
        // the window, so show() has to succeed first.
        return QTest::qWaitForWindowExposed(window.get());
    }

    QQuickItem *host() const { return window->property("navigator").value<QQuickItem *>(); }

    void key(int key, bool repeat = false)
    {
        // sendEvent delivers before it returns, so the effect can be checked at once. No release
        // follows here, which lets a test hold a key and send further presses with repeat set.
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
};

} // namespace vorlu::test
