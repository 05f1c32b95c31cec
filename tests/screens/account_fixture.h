// The kit's window (root navigator, key router, snack bars) with the image provider and the
// account page's services: a real account state over temporary settings
// and credentials in memory, the backend seam given by the test. For the account page's view
// and end-to-end tests.
#pragma once

#include "device/app_info.h"
#include "fake_account_backends.h"
#include "in_memory_credential_store.h"
#include "providers/user_provider.h"
#include "quick_fixture.h"
#include "screens/account/profile_screen.h"
#include "screenshot.h"
#include "stores/favorite_service.h"
#include "temp_settings.h"
#include "widgets/images/net_image_provider.h"
#include "widgets/kit/app_fonts.h"

// The navigation and widget modules come with quick_fixture.h.
Q_IMPORT_QML_PLUGIN(Vorlu_ProvidersPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)

namespace vorlu::test {

struct AccountWindow : KitFixture
{
    TempSettings settings;
    InMemoryCredentialStore credentials{clock};
    FakeFavoriteBackend favBackend{clock};
    FavoriteService favorites{*settings, favBackend, clock};
    std::unique_ptr<AccountBackend> accountBackend;
    std::unique_ptr<UserProvider> user;
    AppInfo appInfo{[] {
        return std::optional<AppInfo::VersionInfo>({QStringLiteral("1.4.2"), QStringLiteral("7")});
    }};

    explicit AccountWindow(std::unique_ptr<AccountBackend> backend)
        : accountBackend(std::move(backend))
    {
        user = std::make_unique<UserProvider>(*settings, credentials, *accountBackend, favorites, clock);
        QCoro::waitFor(appInfo.init());
        context.user = user.get();
        context.appInfo = &appInfo;
        navigator.setTransitionsEnabled(false);
        auto *images = new NetImageProvider(QString());
        engine.addImageProvider(QStringLiteral("net"), images);
        context.images = images;
    }

    ~AccountWindow()
    {
        // The pages read the account state: they go first.
        navigator.reset();
        window.reset();
        user->dispose();
    }

    bool show(int width, int height)
    {
        if (!KitFixture::show("AccountWindow.qml"))
            return false;
        window->resize(width, height);
        palette.setViewSize(QSizeF(width, height));
        QObject::connect(window.get(), &QWindow::widthChanged,
                         [this] { palette.setViewSize(window->size()); });
        QObject::connect(window.get(), &QWindow::heightChanged,
                         [this] { palette.setViewSize(window->size()); });
        return QTest::qWaitFor([&] { return window->width() == width && window->height() == height; });
    }

    QQuickItem *find(const QString &name) const
    {
        // Dialogs live in the overlay, pages in the stack: search the whole window.
        return findItem(window->contentItem(), name);
    }
    QString text(const char *name) const
    {
        QQuickItem *item = find(QLatin1String(name));
        return item ? item->property("content").toString() : QStringLiteral("<none>");
    }
    // Whether the item with the focus is `name` or lies inside it.
    bool focusIn(const char *name) const
    {
        for (QQuickItem *item = window->activeFocusItem(); item; item = item->parentItem()) {
            if (item->objectName() == QLatin1String(name))
                return true;
        }
        return false;
    }
    // Pushes the account page and waits for its arrangement; its state.
    ProfileScreenState *openProfile(const char *arrangement)
    {
        navigator.push(ProfileScreenState::pageUrl(QStringLiteral("ProfileScreen")), {},
                       {{QStringLiteral("name"), QStringLiteral("profile")}});
        if (!QTest::qWaitFor([&] { return find(QLatin1String(arrangement)) != nullptr; }))
            return nullptr;
        return find(QStringLiteral("profileScreen"))->property("state").value<ProfileScreenState *>();
    }
    QString top() const
    {
        Route *route = navigator.topRoute();
        return route ? route->name() : QString();
    }

    // Types ASCII text into the focused item.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window.get(), c.toLatin1());
    }

    // Saves a look of the window under build/screenshots.
    QImage shot(const QString &name) { return SCREENSHOT(window.get(), name); }
};

inline void prepareApplication()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    loadApplicationFonts(bundledFontDir());
}

} // namespace vorlu::test
