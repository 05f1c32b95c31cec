// The splash page under a real display with its animations pinned: screenshots in both shapes
// (build/screenshots) with the demo's start image and logo from a loopback server and without
// branding; pixel probes find the stars, the halo and both glows; two grabs at one ambience
// value are identical; a data: start image shows only the dimming gradient.
#include "demo_media.h"
#include "demo_splash.h"
#include "fake_services.h"
#include "media_fixtures.h"
#include "quick_fixture.h"
#include "screens/splash/splash_screen.h"
#include "screenshot.h"
#include "temp_settings.h"
#include "test_http_server.h"
#include "widgets/images/net_image_provider.h"
#include "widgets/kit/app_fonts.h"

Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

struct SplashRig
{
    KitFixture f;
    FakeBackendApi backend;
    TempSettings settings;
    QQuickItem *page = nullptr;
    SplashScreenState *state = nullptr;

    SplashRig(const QString &startAd, const QString &logo)
    {
        backend.ini.insert(QStringLiteral("ui_startad"), startAd);
        backend.ini.insert(QStringLiteral("ui_logo"), logo);
        backend.iniReply.always(OJson::object());
        f.context.backend = &backend;
        f.context.settings = settings.store.get();
        f.engine.addImageProvider(QStringLiteral("net"), new NetImageProvider(QString()));
    }
    bool show(int w, int h)
    {
        if (!f.show())
            return false;
        f.window->resize(w, h);
        f.palette.setViewSize(QSizeF(w, h));
        f.navigator.push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/SplashScreen.qml")));
        if (!QTest::qWaitFor([this] { return f.navigator.topRoute() && f.navigator.topRoute()->view(); }))
            return false;
        page = qobject_cast<QQuickItem *>(f.navigator.topRoute()->view());
        state = page->property("state").value<SplashScreenState *>();
        if (!state)
            return false;
        page->setProperty("animated", false);
        state->setEntrance(1);
        return true;
    }
    QImage grab(qreal t)
    {
        state->setAmbient(t);
        // The start image has loaded or failed, and the pinned page draws no more.
        if (!waitForImages(f.window->contentItem()) || !waitForStill(f.window.get()))
            QTest::qFail("the splash page did not settle", __FILE__, __LINE__);
        QImage image;
        CHECK_TEXT_CONTRAST(f.window.get(), &image);
        return image;
    }
    static void save(const QImage &image, const QString &name)
    {
        QVERIFY(!saveScreenshot(image, QStringLiteral("splash_") + name).isEmpty());
    }
};

// Pixels brighter than the dark page in `area`: the stars there.
int brightPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) > 70 ? 1 : 0;
    return n;
}

bool cyanish(QRgb c)
{
    return qBlue(c) > qRed(c) + 40 && qGreen(c) > qRed(c) + 30;
}

} // namespace

class TstSplashViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void shapes_data();
    void shapes();
    void dataStartImageShowsOnlyTheGradient();
    void disclaimerStartsAtTheRight_data();
    void disclaimerStartsAtTheRight();

private:
    TestHttpServer m_server;
};

void TstSplashViews::initTestCase()
{
    QVERIFY(useApplicationLook());
    QVERIFY(!mediaFixtureDir().isEmpty());
    demo::installMedia(m_server, mediaFixtureDir());
    QVERIFY(m_server.listen());
}

void TstSplashViews::shapes_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<bool>("branded");
    QTest::newRow("landscape") << 1920 << 1080 << false;
    QTest::newRow("portrait") << 720 << 1280 << false;
    QTest::newRow("landscape branded") << 1920 << 1080 << true;
    QTest::newRow("portrait branded") << 720 << 1280 << true;
}

void TstSplashViews::shapes()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(bool, branded);
    const QString base = m_server.baseUrl();
    SplashRig r(branded ? demo::splashStartImageUrl(base) : QString(),
                branded ? demo::splashLogoUrl(base) : QString());
    QVERIFY(r.show(w, h));
    if (branded) {
        QTRY_COMPARE(r.state->logoUrl(), demo::splashLogoUrl(base));
        // Both pictures come from the server and replace the asset logo.
        QTRY_VERIFY(!findItem(r.page, QStringLiteral("splashAssetLogo"))->isVisible());
        QTRY_VERIFY(findItem(r.page, QStringLiteral("splashStartImage"))->isVisible());
    }
    const QImage first = r.grab(0.3);
    const QImage again = r.grab(0.3);
    QCOMPARE(first.size(), again.size());
    QVERIFY(first == again);
    const QString name = QStringLiteral("%1x%2%3").arg(w).arg(h).arg(branded ? "_branded" : "");
    SplashRig::save(first, name);
    const QImage moved = r.grab(0.55);
    QVERIFY(moved != first);
    SplashRig::save(moved, name + QStringLiteral("_later"));

    const qreal dpr = first.devicePixelRatio();
    const auto at
        = [&](const QImage &img, QPointF p) { return img.pixel(int(p.x() * dpr), int(p.y() * dpr)); };
    if (!branded) {
        // Stars over the dark page, well away from the content.
        QVERIFY(brightPixels(first, QRect(0, int(h * dpr * 0.3), int(w * dpr * 0.25), int(h * dpr * 0.4)))
                > 3);
        // The accent glow at the top-right corner; the low glow keeps the bottom-left blue-grey.
        const QRgb high = at(first, QPointF(w - 30, 8));
        QVERIFY2(qBlue(high) > qRed(high) && qGreen(high) > qRed(high),
                 qPrintable(QString::number(high, 16)));
        const QRgb low = at(first, QPointF(12, h - 12));
        QVERIFY2(qBlue(low) >= qRed(low), qPrintable(QString::number(low, 16)));
    }
    // The halo's bright arc crosses the ring around the logo somewhere.
    QQuickItem *halo = findItem(r.page, QStringLiteral("splashHalo"));
    QVERIFY(halo);
    const QPointF centre = halo->mapToScene(QPointF(halo->width() / 2, halo->height() / 2));
    const qreal radius = std::min(halo->width(), halo->height()) / 2 - 3;
    int lit = 0;
    for (int deg = 0; deg < 360; deg += 5) {
        const qreal a = qDegreesToRadians(qreal(deg));
        lit += cyanish(at(first, centre + QPointF(std::cos(a), std::sin(a)) * radius)) ? 1 : 0;
    }
    QVERIFY2(lit >= 20, qPrintable(QString::number(lit)));
}

void TstSplashViews::dataStartImageShowsOnlyTheGradient()
{
    // A page with a start image that cannot load shows the dimming gradient alone: the same
    // picture whether the address is data: or a missing file on the server.
    const QString dataAddress
        = QStringLiteral("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAf"
                         "FcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");
    SplashRig data(dataAddress, QString());
    QVERIFY(data.show(1920, 1080));
    QTRY_COMPARE(data.state->startAdUrl(), dataAddress);
    const QImage withData = data.grab(0.3);
    SplashRig::save(withData, QStringLiteral("data_start_image"));

    SplashRig missing(m_server.url(QStringLiteral("/media/splash/none.jpg")), QString());
    QVERIFY(missing.show(1920, 1080));
    QTRY_VERIFY(!missing.state->startAdUrl().isEmpty());
    const QImage withMissing = missing.grab(0.3);
    QVERIFY(withData == withMissing);

    SplashRig plain{QString(), QString()};
    QVERIFY(plain.show(1920, 1080));
    QVERIFY(plain.grab(0.3) != withData); // the dimming layer is there
}

// The first-launch statement that the count-down opens: its heading starts at the right, where
// its paragraphs start, the gavel first; in both shapes.
void TstSplashViews::disclaimerStartsAtTheRight_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::newRow("portrait 720") << 720 << 1280;
    QTest::newRow("portrait 1080") << 1080 << 1920;
    QTest::newRow("landscape") << 1280 << 720;
}

void TstSplashViews::disclaimerStartsAtTheRight()
{
    QFETCH(int, w);
    QFETCH(int, h);
    SplashRig r{QString(), QString()};
    QVERIFY(r.show(w, h));
    r.f.clock.advance(SplashScreenState::kSeconds * SplashScreenState::kTickMs);
    QTRY_VERIFY(findItem(r.f.window->contentItem(), QStringLiteral("disclaimerAccept")));
    QQuickItem *dialog
        = findItem(r.f.window->contentItem(), QStringLiteral("disclaimerScroll"))->parentItem();
    // The heading's icon and title, by what they show.
    QQuickItem *icon = nullptr, *title = nullptr;
    const std::function<void(QQuickItem *)> look = [&](QQuickItem *item) {
        if (item->property("name").toString() == u"gavel")
            icon = item;
        if (item->inherits("QQuickText")
            && item->property("content").toString() == u"مەسئۇلىيەتتىن ۋاز كېچىش باياناتى")
            title = item;
        for (QQuickItem *child : item->childItems())
            look(child);
    };
    look(dialog);
    QVERIFY(icon && title);
    const auto right = [](QQuickItem *item) { return item->mapToScene(QPointF(item->width(), 0)).x(); };
    QQuickItem *text = findItem(dialog, QStringLiteral("disclaimerScroll"));
    QTRY_VERIFY(right(text) > w / 2);
    const QImage shot = SCREENSHOT(r.f.window.get(), QStringLiteral("disclaimer_%1x%2").arg(w).arg(h));
    QVERIFY(!shot.isNull());
    QCOMPARE(right(icon), right(text));
    QVERIFY(right(title) <= icon->mapToScene(QPointF(0, 0)).x());
}

QTEST_MAIN(TstSplashViews)
#include "tst_splash_views.moc"
