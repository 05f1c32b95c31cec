// The control galleries under a real display: screenshots of the kit half (540 x 960) and
// the Zandu half (1280 x 720, dark and light), pixel probes of the gradients and the sheen,
// the animations stepped by the test's own animation driver, and a key walk over the cards.
#include "quick_fixture.h"
#include "test_http_server.h"
#include "widgets/images/net_image_provider.h"

#include <QAnimationDriver>
#include <QBuffer>
#include <QDir>
#include <QPainter>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// Animation time that moves only when the test says so.
class SteppedDriver : public QAnimationDriver
{
public:
    qint64 now = 0;
    qint64 elapsed() const override { return now; }
    void stepTo(qint64 ms)
    {
        now = ms;
        advance();
    }
};

QByteArray poster(int seed)
{
    static const QRgb tones[]
        = {0xFF2B4C7Eu, 0xFF7A3E2Bu, 0xFF2E6B4Fu, 0xFF5B2E6Bu, 0xFF6B5A2Eu, 0xFF3A3A48u};
    QImage image(300, 450, QImage::Format_RGB32);
    image.fill(QColor(tones[seed % 6]));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawEllipse(QPointF(150, 230), 80 + 10 * seed, 80 + 10 * seed);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRect(0, 330, 300, 120);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(QColor c)
{
    return c.name(QColor::HexRgb);
}

QRect sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

} // namespace

class TstGalleryLook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void kitHalf();
    void kitAnimationsStep();
    void zanduHalf_data();
    void zanduHalf();
    void keyWalkOverCards();

private:
    QQuickItem *open(const char *page, QSize size, const QVariantMap &properties = {});
    QImage grab() { return m_f->window->grabWindow(); }
    void save(const QImage &image, const QString &name)
    {
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        QVERIFY(image.save(QStringLiteral(SCREENSHOT_DIR "/") + name));
    }

    TestHttpServer m_server;
    std::unique_ptr<UiFixture> m_f;
};

void TstGalleryLook::initTestCase()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    loadApplicationFonts(bundledFontDir());
    for (int i = 1; i <= 5; ++i) {
        const QByteArray image = poster(i);
        m_server.route("/poster/" + QByteArray::number(i) + ".png",
                       [image](const RecordedRequest &) { return Reply::text(image, 200, "image/png"); });
    }
    m_server.route("/poster/slow.png", [](const RecordedRequest &) { return Reply::withFault(Fault::Hang); });
    m_server.setFallback([](const RecordedRequest &) { return Reply::text("no", 404); });
    QVERIFY(m_server.listen());
}

void TstGalleryLook::init()
{
    m_f = std::make_unique<UiFixture>();
    m_f->navigator.setTransitionsEnabled(false);
    m_f->engine.addImageProvider(QStringLiteral("net"), new NetImageProvider(QString()));
}

void TstGalleryLook::cleanup()
{
    m_f.reset();
}

QQuickItem *TstGalleryLook::open(const char *page, QSize size, const QVariantMap &properties)
{
    if (!m_f->show("GalleryWindow.qml"))
        return nullptr;
    m_f->window->resize(size);
    m_f->palette.setViewSize(size);
    Route *route = m_f->navigator.push(uiQml(page), properties);
    if (!route)
        return nullptr;
    QQuickItem *root = route->rootItem();
    if (!QTest::qWaitFor([&] { return root->isVisible() && m_f->window->width() == size.width(); }))
        return nullptr;
    return root;
}

// The kit half: selected pill and primary button gradients run from left to right.
void TstGalleryLook::kitHalf()
{
    QQuickItem *gallery = open("KitGallery.qml", QSize(540, 960));
    QVERIFY(gallery);
    QVERIFY(vorlu::test::waitForStill(m_f->window.get())); // the pills' 160 ms
    const QImage shot = grab();
    save(shot, QStringLiteral("kit_gallery.png"));

    const QColor accent(0xFF3EC6E8u);
    // Selected pill: the accent at its left end, the accent at 72 % over the page at its right.
    const QRect pill = sceneRect(findItem(gallery, QStringLiteral("pillSelected")));
    const QColor pillLeft = shot.pixelColor(pill.left() + 5, pill.center().y());
    const QColor pillRight = shot.pixelColor(pill.right() - 5, pill.center().y());
    QVERIFY2(near(pillLeft, accent, 10), qPrintable(describe(pillLeft)));
    QVERIFY2(pillRight.green() < pillLeft.green() - 25 && pillRight.blue() < pillLeft.blue() - 25,
             qPrintable(describe(pillRight)));
    // The plain pill: the raised surface.
    const QRect plain = sceneRect(findItem(gallery, QStringLiteral("pillPlain")));
    const QColor plainFill = shot.pixelColor(plain.left() + 5, plain.center().y());
    QVERIFY2(near(plainFill, QColor(0xFF1A212Cu), 6), qPrintable(describe(plainFill)));

    // Primary button: accent on the left, 0xFF2AA9CC on the right; disabled at 45 %.
    const QRect primary = sceneRect(findItem(gallery, QStringLiteral("primaryEnabled")));
    const QColor left = shot.pixelColor(primary.left() + 6, primary.center().y());
    const QColor right = shot.pixelColor(primary.right() - 6, primary.center().y());
    QVERIFY2(near(left, accent, 10), qPrintable(describe(left)));
    QVERIFY2(near(right, QColor(0xFF2AA9CCu), 10), qPrintable(describe(right)));
    const QRect disabled = sceneRect(findItem(gallery, QStringLiteral("primaryDisabled")));
    const QColor faded = shot.pixelColor(disabled.left() + 6, disabled.center().y());
    QVERIFY2(faded.green() < left.green() - 60, qPrintable(describe(faded)));
    // The enabled button's glow lights the page just below it; the disabled one's does not.
    const QColor below = shot.pixelColor(primary.center().x() + 40, primary.bottom() + 6);
    const QColor belowDisabled = shot.pixelColor(disabled.center().x() - 40, disabled.bottom() + 6);
    QVERIFY2(below.blue() > belowDisabled.blue() + 8,
             qPrintable(describe(below) + QLatin1Char(' ') + describe(belowDisabled)));
}

// With the basic render loop the test drives animation time: 0 ms and 550 ms differ at the
// live dot and the skeletons, and nowhere else.
void TstGalleryLook::kitAnimationsStep()
{
    QQuickItem *gallery = open("KitGallery.qml", QSize(540, 960));
    QVERIFY(gallery);
    QVERIFY(vorlu::test::waitForStill(m_f->window.get()));
    SteppedDriver driver;
    driver.install();
    // Restart both animations on the test's clock.
    gallery->setVisible(false);
    gallery->setVisible(true);
    QCoreApplication::processEvents();
    driver.stepTo(0);
    QQuickItem *dot = findItem(gallery, QStringLiteral("liveDot"));
    QQuickItem *bar = findItem(gallery, QStringLiteral("skeletonBar"));
    const qreal dot0 = dot->property("value").toReal();
    const qreal bar0Value = bar->property("value").toReal();
    QVERIFY2(dot0 < 0.1 && bar0Value < 0.35, qPrintable(QString::number(dot0)));
    const QImage at0 = grab();
    driver.stepTo(550);
    // Half of the dot's 1100 ms rise; 550 of the skeleton's 1200 ms over 0.3 .. 0.7.
    QCOMPARE(dot->property("value").toReal(), dot0 + 0.5);
    QCOMPARE(bar->property("value").toReal(), bar0Value + 0.4 * 550 / 1200);
    const QImage at550 = grab();
    driver.uninstall();

    const QRect dotRect = sceneRect(dot);
    const QRect barRect = sceneRect(bar);
    QVERIFY(at0.copy(dotRect) != at550.copy(dotRect));
    QVERIFY(at0.copy(barRect) != at550.copy(barRect));
    const QColor bar0 = at0.pixelColor(barRect.center());
    const QColor bar550 = at550.pixelColor(barRect.center());
    QVERIFY2(bar550.red() > bar0.red(), qPrintable(describe(bar0) + QLatin1Char(' ') + describe(bar550)));
    // Elsewhere nothing moved: the cards and the buttons.
    for (const char *name : {"cardAction", "primaryEnabled", "tileGroup", "pillSelected"}) {
        const QRect r = sceneRect(findItem(gallery, QLatin1String(name)));
        QVERIFY2(at0.copy(r) == at550.copy(r), name);
    }
    save(at550, QStringLiteral("kit_gallery_550ms.png"));
}

void TstGalleryLook::zanduHalf_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
}

// The Zandu half with one focused card; the sheen brightens the top-left of a card.
void TstGalleryLook::zanduHalf()
{
    QFETCH(bool, dark);
    m_f->palette.setDark(dark);
    QQuickItem *gallery = open("ZanduGallery.qml", QSize(1280, 720), {{"posterBase", m_server.baseUrl()}});
    QVERIFY(gallery);
    for (const char *name : {"cardPoster", "cardNoTags", "cardEndOnly", "cardBoth", "cardLong"})
        QTRY_COMPARE(findItem(findItem(gallery, QLatin1String(name)), QStringLiteral("poster"))
                         ->property("status")
                         .toInt(),
                     1);
    QTRY_COMPARE(m_f->focusedName(), QStringLiteral("cardPoster"));
    QVERIFY(vorlu::test::waitForStill(m_f->window.get())); // the focus animation
    const QImage shot = grab();
    save(shot, dark ? QStringLiteral("zandu_gallery_dark.png") : QStringLiteral("zandu_gallery_light.png"));

    // The sheen: white at 8 % fading toward the bottom-right, over a flat poster colour.
    QQuickItem *content
        = findItem(findItem(gallery, QStringLiteral("cardNoTags")), QStringLiteral("content"));
    const QRect c = sceneRect(content);
    const QColor top = shot.pixelColor(c.left() + 10, c.top() + 6);
    const QColor under = shot.pixelColor(c.left() + 10, c.top() + int(60 * m_f->palette.scale()) + 12);
    QVERIFY2(top.red() >= under.red() + 8 && top.green() >= under.green() + 8,
             qPrintable(describe(top) + QLatin1Char(' ') + describe(under)));
    // The failed and empty cards show the resting fill.
    QQuickItem *failed = findItem(findItem(gallery, QStringLiteral("cardFailed")), QStringLiteral("content"));
    const QRect f = sceneRect(failed);
    const QColor fill = shot.pixelColor(f.left() + 20, f.center().y() + 30);
    QVERIFY2(near(fill, m_f->palette.cardNormal(), 4), qPrintable(describe(fill)));
}

// Arrows move the focus from card to card (the focused one grows and glows), Return taps it,
// and the kit controls on the page are never reached.
void TstGalleryLook::keyWalkOverCards()
{
    QQuickItem *gallery = open("ZanduGallery.qml", QSize(1280, 720), {{"posterBase", m_server.baseUrl()}});
    QVERIFY(gallery);
    QTRY_COMPARE(m_f->focusedName(), QStringLiteral("cardPoster"));
    auto grown = [&](const QString &name) {
        QQuickItem *card = findItem(gallery, name);
        QQuickItem *fill = findItem(card, QStringLiteral("fill"));
        QQuickItem *glow = findItem(card, QStringLiteral("glow"));
        const qreal ratio = sceneRect(fill).width() / card->width();
        return qAbs(ratio - 1.06) < 0.02 && glow->opacity() > 0.99;
    };
    QTRY_VERIFY(grown(QStringLiteral("cardPoster")));

    // Right to left: Left goes on along the row, Down to the row below.
    const QList<QPair<int, QString>> walk = {
        {Qt::Key_Left, "cardLoading"}, {Qt::Key_Left, "cardFailed"}, {Qt::Key_Down, "cardLong"},
        {Qt::Key_Right, "cardBoth"},   {Qt::Key_Up, "cardLoading"},  {Qt::Key_Right, "cardPoster"},
    };
    QString previous = QStringLiteral("cardPoster");
    for (const auto &[key, expected] : walk) {
        m_f->click(key);
        QCOMPARE(m_f->focusedName(), expected);
        QTRY_VERIFY2(grown(expected), qPrintable(expected));
        QTRY_VERIFY2(!grown(previous), qPrintable(previous));
        previous = expected;
    }
    m_f->click(Qt::Key_Return);
    QCOMPARE(gallery->property("taps").toInt(), 1);
    QCOMPARE(gallery->property("lastTapped").toString(), QStringLiteral("cardPoster"));

    // Down and sideways past the last row: the focus stays on cards, never on the kit strip.
    const QList<int> keys = {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Left,  Qt::Key_Left,
                             Qt::Key_Left, Qt::Key_Left, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down};
    for (int key : keys) {
        m_f->click(key);
        QQuickItem *focused = m_f->focused();
        QVERIFY(focused);
        QVERIFY2(focused->objectName().startsWith(QLatin1String("card")), qPrintable(focused->objectName()));
    }
    m_f->click(Qt::Key_Return);
    QCOMPARE(gallery->property("taps").toInt(), 2);
    QCOMPARE(gallery->property("kitTaps").toInt(), 0);
}

QTEST_MAIN(TstGalleryLook)
#include "tst_gallery_look.moc"
