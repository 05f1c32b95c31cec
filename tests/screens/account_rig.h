// The account screens' state tests on fakes and virtual time: a real account state over
// temporary settings and credentials in memory, the faked backend seam and navigator, and the
// snack bars with every text they showed (queued ones shown in turn by settle()).
#pragma once

#include "fake_account_backends.h"
#include "fake_clock.h"
#include "fake_frames.h"
#include "fake_navigator.h"
#include "fake_services.h"
#include "in_memory_credential_store.h"
#include "providers/user_provider.h"
#include "screens/shared/screen_pages.h"
#include "stores/favorite_service.h"
#include "temp_settings.h"
#include "widgets/kit/run_state.h"
#include "widgets/kit/screen_context.h"
#include "widgets/shell/snack_bar_host.h"

#include <QColor>
#include <QCoreApplication>
#include <QQuickItem>
#include <QVariantMap>
#include <QtTest>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

namespace vorlu::test {

inline QVariantMap variantMap(std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    QVariantMap out;
    for (const auto &[k, v] : entries)
        out.insert(QLatin1String(k), v);
    return out;
}

template<typename Backend = FakeBackendApi>
struct AccountRig
{
    FakeClock clock;
    FakeFrames frames;
    TempSettings settings;
    InMemoryCredentialStore credentials{clock};
    FakeAccountBackend account{clock};
    FakeFavoriteBackend favBackend{clock};
    FavoriteService favorites{*settings, favBackend, clock};
    UserProvider user{*settings, credentials, account, favorites, clock};
    Backend backend;
    FakeNavigator navigator;
    SnackBarHost snackBars{clock};
    RunState run;
    ScreenContext context;
    QStringList snacks;
    std::unique_ptr<QQuickItem> page = std::make_unique<QQuickItem>();

    AccountRig()
    {
        context.clock = &clock;
        context.frames = &frames;
        context.navigator = &navigator;
        context.snackBars = &snackBars;
        context.user = &user;
        context.backend = &backend;
        context.pages = screenPages();
        context.run = &run;
        QObject::connect(&snackBars, &SnackBarHost::currentChanged, [this] {
            if (snackBars.isShown())
                snacks << snackBars.text();
        });
    }
    ~AccountRig()
    {
        page.reset();
        user.dispose();
    }

    // Lets detached work finish; queued snack bars are shown one after the other.
    void settle()
    {
        for (int i = 0; i < 8; ++i) {
            QCoreApplication::processEvents();
            if (snackBars.queued() > 0)
                snackBars.hideCurrent();
        }
    }
    void advance(qint64 ms)
    {
        clock.advance(ms);
        settle();
    }
    QString lastSnack() const { return snacks.isEmpty() ? QString() : snacks.last(); }

    // The credential store as a login-saving row says: "answers", "fails" or "times out".
    void storeAnswers(const QString &store)
    {
        credentials.setAvailable(store != u"fails");
        if (store == u"times out")
            credentials.setDelayMs(6000);
    }

    // After a login of a login-saving row was answered: the page tells it once (in red when
    // the credential could not be saved), only after the store's bound when it never answers;
    // `whileWaiting` checks the page before that.
    void checkLoginSavingTold(const QString &store, const std::function<void()> &whileWaiting = {})
    {
        if (store == u"times out") {
            advance(UserProvider::defaultCredentialTimeoutMs - 1);
            QVERIFY2(snacks.isEmpty(), qPrintable(snacks.join('|')));
            if (whileWaiting)
                whileWaiting();
            advance(1);
        }
        QVERIFY(user.isLoggedIn());
        QFETCH(QString, snack);
        QCOMPARE(snacks, QStringList{snack}); // never a plain success besides
        QTEST(snackBars.textColor().name(QColor::HexArgb), "textColour");
    }

    // The next start on the same settings and store finds the login only where it was saved,
    // also when the store answered late.
    void checkNextStartOfLoginSaving()
    {
        advance(3000);
        credentials.setAvailable(true);
        credentials.setDelayMs(0);
        UserProvider next(*settings, credentials, account, favorites, clock);
        QCoro::waitFor(next.initialize());
        QTEST(next.isLoggedIn(), "loggedInNextStart");
        next.dispose();
    }
};

// The rows of a login whose credential is saved, fails to be saved, or passes the store's
// bound; `savedSnack` is the page's plain success.
inline void addLoginSavingRows(const QString &savedSnack)
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("snack");
    QTest::addColumn<QString>("textColour");
    QTest::addColumn<bool>("loggedInNextStart");
    const QString unsaved = QStringLiteral(
        "كىرىش مۇۋەپپەقىيەتلىك، ئەمما ساقلانمىدى: پەقەت بۇ قېتىملا كۈچكە ئىگە، كېيىنكى قېتىم قايتا كىرىڭ");
    QTest::newRow("store answers") << "answers" << savedSnack << "#ffeaf6ff" << true;
    QTest::newRow("store fails") << "fails" << unsaved << "#ffff6b6b" << false;
    QTest::newRow("store times out") << "times out" << unsaved << "#ffff6b6b" << false;
}

} // namespace vorlu::test
