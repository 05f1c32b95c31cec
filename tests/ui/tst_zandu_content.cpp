// The Zandu content elements without a display: the pattern's motif geometry and repaint
// rule, the poster decode width per tier, and the video card's tags, poster states, title
// and palette; the empty state's fixed colours.
#include "device/device_info.h"
#include "find_item.h"
#include "qml_text_window.h"
#include "test_http_server.h"
#include "widgets/images/net_image_provider.h"
#include "widgets/kit/app_fonts.h"
#include "widgets/zandu/zandu.h"
#include "widgets/zandu/zd_geo_pattern.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <memory>

// QML modules linked in statically have to be named like this, or their plugins are not registered
// and an import of Vorlu.Widgets fails at run time.
Q_IMPORT_QML_PLUGIN(Vorlu_NavPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_WidgetsPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

QQuickItem *part(QQuickItem *item, const char *name)
{
    return findItem(item, QLatin1String(name));
}

// Encodes a plain picture in memory, so the server has a real PNG to send without a file on disk.
QByteArray png(QColor colour)
{
    QImage image(800, 1200, QImage::Format_RGB32); // wider than every decode width
    image.fill(colour);
    QByteArray bytes;
    // The buffer writes straight into the byte array and has to be open for writing before the
    // image is saved to it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Counts its paints.
class CountingPattern : public ZDGeoPattern
{
public:
    // Read after grabWindow, which renders a frame before it returns, so the count is up to date
    // by then.
    int paints = 0;
    void paint(QPainter *painter) override
    {
        ++paints;
        // The real painting still takes place, so the counted item behaves like the plain one.
        ZDGeoPattern::paint(painter);
    }
};

} // namespace

// The tests share one server, engine, window and palette, set up once in initTestCase. A test that
// changes the palette therefore has to leave it in a state the later ones can use.
class TstZanduContent : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void patternMotifs_data();
    void patternMotifs();
    void painterRepaintRule_data();
    void painterRepaintRule();
    void patternItemRepaintsOnlyOnChange();
    void viewImageSources_data();
    void viewImageSources();
    void decodeWidthFollowsTheTier_data();
    void decodeWidthFollowsTheTier();
    void cardTags_data();
    void cardTags();
    void cardPosterStates();
    void failedCardTakesFocusAndTaps();
    void longTitleElides();
    void lightPalette();

private:
    QQuickItem *make(const QByteArray &body);
    // Sends the key straight to the window, which passes it to the item with the focus. sendEvent
    // delivers before it returns and does not take the event over, so events on the stack are fine
    // and the result can be checked right away.
    void key(int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QGuiApplication::sendEvent(m_window.get(), &press);
        // The release follows the press, so no key is left held down for the next test.
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QGuiApplication::sendEvent(m_window.get(), &release);
    }

    // Members die in reverse order: the window before its engine, and both before the server and
    // the palette they use.
    ZDPalette m_palette{nullptr};
    TestHttpServer m_server;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Holds the item of the latest make() call, so that the next call can delete it.
    QList<QQuickItem *> m_made;
};

void TstZanduContent::initTestCase()
{
    // Set before the engine exists, so QML finds this palette from its first load on.
    ZDPalette::setInstance(&m_palette);
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    loadApplicationFonts(bundledFontDir());
    const QByteArray poster = png(QColor(0xFF336699u));
    // The handler keeps its own copy of the bytes, because it is called long after this function
    // has returned.
    m_server.route("/poster.png",
                   [poster](const RecordedRequest &) { return Reply::text(poster, 200, "image/png"); });
    // This address is never answered, which holds a card in its loading state for as long as a
    // test looks at it.
    m_server.route("/slow.png", [](const RecordedRequest &) { return Reply::withFault(Fault::Hang); });
    // Addresses without a route get a 404, so a test can use any unknown name as a missing poster.
    m_server.setFallback([](const RecordedRequest &) { return Reply::text("no", 404); });
    QVERIFY(m_server.listen());

    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_engine->addImageProvider(QStringLiteral("net"), new NetImageProvider(QString()));
    m_window
        = makeTextWindow(*m_engine, "Window { width: 1280; height: 720; visible: true; "
                                    "LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true }");
    QVERIFY(m_window);
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Sizes that depend on the palette's scale are from here on those of a 1280 x 720 view.
    m_palette.setViewSize(m_window->size());
}

// Deletes the item of the previous call, then builds the new one in the shared window. A pointer
// from an earlier call is dangling afterwards, so finish with one item before making the next.
QQuickItem *TstZanduContent::make(const QByteArray &body)
{
    for (QQuickItem *old : std::as_const(m_made))
        delete old;
    m_made.clear();
    QByteArray text = "import QtQuick\nimport Vorlu.Widgets\n" + body;
    // An @ stands for the server's address, whose port is known only at run time: @/poster.png
    // becomes the full address of the poster. It is replaced in the whole text, so a title must
    // not contain one.
    text.replace("@", m_server.baseUrl().toUtf8());
    QQuickItem *item = makeTextItem(*m_engine, *m_window, text, QUrl(QStringLiteral("file:///zandu.qml")));
    if (item)
        m_made << item;
    return item;
}

void TstZanduContent::patternMotifs_data()
{
    // The count in one direction is the length divided by the tile, rounded up, plus one. At scale
    // 1 that is 1920 / 110 = 17.5, so 18 + 1 = 19 across, and 1080 / 110 = 9.8, so 10 + 1 = 11
    // down.
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<qreal>("zdScale");
    QTest::addColumn<qreal>("painterScale");
    QTest::addColumn<qreal>("tile");
    QTest::addColumn<int>("across"); // motifs per row
    QTest::addColumn<int>("down");   // rows of motifs
    // One tile more than the area needs in each direction.
    QTest::newRow("1920x1080 at 1") << QSizeF(1920, 1080) << 1.0 << 1.0 << 110.0 << 19 << 11;
    // The larger tile of 154 needs fewer motifs: 1920 / 154 = 12.5 gives 13 + 1 = 14, and 1080 /
    // 154 is just over 7, which gives 8 + 1 = 9.
    QTest::newRow("1920x1080 at 1.6: clamped to 1.4") << QSizeF(1920, 1080) << 1.6 << 1.4 << 154.0 << 14 << 9;
    QTest::newRow("1920x1080 at 0.6") << QSizeF(1920, 1080) << 0.6 << 0.6 << 66.0 << 31 << 18;
    // With no remainder the spare tile is still added: 220 / 110 is exactly 2 and gives 3, and 110
    // / 110 is 1 and gives 2.
    QTest::newRow("an exact fit: 220x110 at 1") << QSizeF(220, 110) << 1.0 << 1.0 << 110.0 << 3 << 2;
}

void TstZanduContent::patternMotifs()
{
    QFETCH(QSizeF, area);
    QFETCH(qreal, zdScale);
    QFETCH(qreal, painterScale);
    QFETCH(qreal, tile);
    QFETCH(int, across);
    QFETCH(int, down);
    // The raw scale is limited first, and the tile size and the motifs are worked out from the
    // limited value. Passing the raw 1.6 on would give tiles of 176 instead of 154.
    const qreal scale = geoPatternScale(zdScale);
    QCOMPARE(scale, painterScale);
    QCOMPARE(geoTileSize(scale), tile);
    const QList<GeoMotif> motifs = geoPatternMotifs(area.width(), area.height(), scale);
    // Also guards the lines below, since first() and last() need a list that is not empty.
    QCOMPARE(motifs.size(), across * down);
    const GeoMotif &first = motifs.first();
    // The centre is the middle of the tile and the corner its top left. With a tile of 110 the
    // centre is 55, 55, the half 39.6, the hub 5.5 and the dot 7.7.
    QCOMPARE(first.centre, QPointF(tile / 2, tile / 2));
    QCOMPARE(first.corner, QPointF(0, 0));
    QCOMPARE(first.half, 0.36 * tile);
    QCOMPARE(first.hub, 0.05 * tile);
    QCOMPARE(first.dot, 0.07 * tile);
    // Row by row: the last motif of the first row, and the very last one.
    QCOMPARE(motifs.at(across - 1).corner, QPointF((across - 1) * tile, 0));
    // At scale 1 the last corner is at 1980, 1100, already outside the 1920 x 1080 area, so the
    // right and bottom edges are covered.
    QCOMPARE(motifs.last().corner, QPointF((across - 1) * tile, (down - 1) * tile));
}

void TstZanduContent::painterRepaintRule_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QColor>("line");
    QTest::addColumn<QColor>("dot");
    QTest::addColumn<bool>("repaint");
    // Both colours are nearly transparent, and fromRgba is needed to keep that: the QColor
    // constructor for a plain number would drop the alpha byte and make them opaque.
    const QColor line = QColor::fromRgba(0x0D3EC6E8u);
    const QColor dot = QColor::fromRgba(0x0BC9A24Bu);
    // Each further row changes one input and keeps the other two, so an input that the rule
    // forgets makes exactly its own row fail. The colour rows move the alpha by a single step.
    QTest::newRow("equal inputs") << 1.0 << line << dot << false;
    QTest::newRow("scale") << 1.4 << line << dot << true;
    QTest::newRow("line colour") << 1.0 << QColor::fromRgba(0x0E3EC6E8u) << dot << true;
    QTest::newRow("dot colour") << 1.0 << line << QColor::fromRgba(0x0CC9A24Bu) << true;
}

void TstZanduContent::painterRepaintRule()
{
    QFETCH(qreal, scale);
    QFETCH(QColor, line);
    QFETCH(QColor, dot);
    QFETCH(bool, repaint);
    // The old painter uses the item's own colours while the new one uses those of the row, so the
    // row with equal inputs also fails if the built-in colours change.
    const GeoPatternPainter old{1.0, ZDGeoPattern::lineColor(), ZDGeoPattern::dotColor()};
    // The outer brackets are needed because the preprocessor would take the commas in the braces
    // for separators of macro arguments.
    QCOMPARE((GeoPatternPainter{scale, line, dot}.shouldRepaint(old)), repaint);
    // No tile, nothing painted.
    QVERIFY(geoPatternMotifs(1920, 1080, 0).isEmpty());
    // A scale below zero is handled like zero: the result is an empty list.
    QVERIFY(geoPatternMotifs(1920, 1080, -1).isEmpty());
}

// The item paints again only for a new size or new painter inputs.
void TstZanduContent::patternItemRepaintsOnlyOnChange()
{
    auto *pattern = new CountingPattern;
    pattern->setSize(QSizeF(640, 360));
    pattern->setParentItem(m_window->contentItem());
    // A parent item shows its child but does not own it. The pattern is owned here from before the
    // first comparison, because a failed one returns at once and would otherwise leave it in the
    // shared window.
    std::unique_ptr<CountingPattern> owner(pattern);
    QCOMPARE(pattern->painter().lineColor, QColor::fromRgba(0x0D3EC6E8u));
    QCOMPARE(pattern->painter().dotColor, QColor::fromRgba(0x0BC9A24Bu));
    // It follows the window: 1280 x 720 is 0.666….
    QCOMPARE(pattern->painter().scale, 0.6666666666666666);
    m_window->grabWindow();
    QCOMPARE(pattern->paints, 1);
    m_window->grabWindow();
    // A second frame with nothing changed must reuse the picture already painted.
    QCOMPARE(pattern->paints, 1);

    // A scale set on the item replaces the one taken from the window. 1.5 is over the limit, so
    // the painter gets 1.4, which still differs from 0.666 and needs one new paint.
    pattern->setZdScale(1.5);
    m_window->grabWindow();
    QCOMPARE(pattern->paints, 2);
    QCOMPARE(pattern->painter().scale, 1.4);
    pattern->setZdScale(1.6); // the same painter scale, 1.4
    m_window->grabWindow();
    QCOMPARE(pattern->paints, 2);
    // The painter's inputs stay the same here; the new size alone asks for the paint.
    pattern->setSize(QSizeF(800, 360));
    m_window->grabWindow();
    QCOMPARE(pattern->paints, 3);
}

// For a base of 420 the low tier decodes at 0.7 times the width, 294, the middle one at 420 and
// the high one at 1.35 times, 567.
void TstZanduContent::decodeWidthFollowsTheTier_data()
{
    QTest::addColumn<MemoryTier>("tier");
    QTest::addColumn<int>("width");
    QTest::newRow("low") << MemoryTier::Low << 294;
    QTest::newRow("mid") << MemoryTier::Mid << 420;
    QTest::newRow("high") << MemoryTier::High << 567;
}

void TstZanduContent::decodeWidthFollowsTheTier()
{
    QFETCH(MemoryTier, tier);
    QFETCH(int, width);
    // Set before the card is made, so its poster is requested at this tier's width from the start.
    m_palette.setMemoryTier(tier);
    QCOMPARE(m_palette.posterDecodeWidth(420), width);
    QCOMPARE(posterDecodeWidthFor(MemoryTier(int(tier)), 420), width);
    QQuickItem *card
        = make("ZDVideoCard { width: 200; height: 300; posterUrl: \"@/poster.png\"; title: \"a\" }");
    QVERIFY(card);
    QQuickItem *poster = part(card, "poster");
    // The request does not follow the card, which is 200 wide; it is the width for a base of 420.
    QCOMPARE(poster->property("sourceSize").toSize().width(), width);
    QTRY_COMPARE(poster->property("status").toInt(), 1);        // Ready
    // The picture sent is 800 wide, so this size proves that it was scaled down while decoding and
    // not just when drawn.
    QCOMPARE(poster->property("implicitWidth").toInt(), width); // decoded at that width
    // The palette is shared, so the tests that follow start from the high tier whichever row ran
    // last.
    m_palette.setMemoryTier(MemoryTier::High);
}

// The views take image sources from netImageSource, so a picture has one id (one cache key)
// whichever side asks; a row holds the marks that encodeURIComponent would leave unencoded.
void TstZanduContent::viewImageSources_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("userAgent");
    // The whole address is percent-encoded, its colon and slashes too, so it stays one piece
    // behind the provider's name.
    QTest::newRow("plain") << "https://h.invalid/p/a.jpg"
                           << "image://net/https%3A%2F%2Fh.invalid%2Fp%2Fa.jpg"
                           << "image://net/ua/https%3A%2F%2Fh.invalid%2Fp%2Fa.jpg";
    QTest::newRow("marks") << "http://h.invalid/a(1)!'*.png"
                           << "image://net/http%3A%2F%2Fh.invalid%2Fa%281%29%21%27%2A.png"
                           << "image://net/ua/http%3A%2F%2Fh.invalid%2Fa%281%29%21%27%2A.png";
    // An empty address gives an empty source, not a bare provider prefix, so no request is made
    // for nothing.
    QTest::newRow("no address") << ""
                                << ""
                                << "";
}

void TstZanduContent::viewImageSources()
{
    QFETCH(QString, address);
    QFETCH(QString, plain);
    QFETCH(QString, userAgent);
    // Both sources are computed by bindings when the item is made, so they can be read without
    // waiting.
    QQuickItem *item = make("Item { property string address: \"" + address.toUtf8()
                            + "\"; property string plain: NetImage.source(address); "
                              "property string userAgent: NetImage.source(address, NetImage.AppUserAgent) }");
    QVERIFY(item);
    QCOMPARE(item->property("plain").toString(), plain);
    QCOMPARE(item->property("userAgent").toString(), userAgent);
    QCOMPARE(netImageSource(address), plain);
    // A card's poster source is the same id.
    QQuickItem *card = make("ZDVideoCard { width: 200; height: 300; posterUrl: \"@/p(1).png\" }");
    QVERIFY(card);
    // Both sides are compared as QUrl, so they pass through the same parsing. The picture does not
    // exist on the server, but the test needs just its id.
    QCOMPARE(card->property("posterSource").toUrl(),
             QUrl(netImageSource(m_server.baseUrl() + QStringLiteral("/p(1).png"))));
}

void TstZanduContent::cardTags_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::newRow("none") << QString() << QString();
    QTest::newRow("end only") << QString() << QStringLiteral("HD");
    QTest::newRow("start only") << QStringLiteral("2024") << QString();
    QTest::newRow("both") << QStringLiteral("2024") << QStringLiteral("HD");
}

// A tag counts when it is given and not empty; in RTL the start tag sits top right, gold,
// and the end tag top left, dark.
void TstZanduContent::cardTags()
{
    // A tag that is not wanted is passed as an empty string, not left out, so the rows test the
    // empty case too.
    QFETCH(QString, start);
    QFETCH(QString, end);
    QQuickItem *card
        = make("ZDVideoCard { x: 100; y: 100; width: 240; height: 340; title: \"t\"; startTag: \""
               + start.toUtf8() + "\"; endTag: \"" + end.toUtf8() + "\" }");
    QVERIFY(card);
    QQuickItem *row = part(card, "tags");
    // The row around the tags is hidden as well when neither has text.
    QCOMPARE(row->isVisible(), !start.isEmpty() || !end.isEmpty());
    QQuickItem *startTag = part(card, "startTag");
    QQuickItem *endTag = part(card, "endTag");
    QCOMPARE(startTag->isVisible(), !start.isEmpty());
    QCOMPARE(endTag->isVisible(), !end.isEmpty());
    // The tags' distances grow with the view, so the expected values are built from the palette's
    // scale.
    const qreal s = m_palette.scale();
    const QPointF cardAt = card->mapToScene(QPointF());
    if (!start.isEmpty()) {
        // Takes the tag's top right corner relative to the card. At a scale of 1 it would lie at
        // 240 - 9 = 231 across and 9 down.
        const QPointF at = startTag->mapToScene(QPointF(startTag->width(), 0)) - cardAt;
        QCOMPARE(at.x(), card->width() - 3 * s - 6 * s); // the top-right corner
        QCOMPARE(at.y(), 3 * s + 6 * s);
        QCOMPARE(findItem(startTag, QStringLiteral("tagText"))->property("color").value<QColor>(),
                 QColor(0xFF241A05u));
    }
    if (!end.isEmpty()) {
        const QPointF at = endTag->mapToScene(QPointF()) - cardAt;
        QCOMPARE(at.x(), 3 * s + 6 * s); // the top-left corner
        QCOMPARE(findItem(endTag, QStringLiteral("tagText"))->property("color").value<QColor>(),
                 m_palette.textOnScrim());
    }
}

// The poster: loading box, failed box with the movie icon (also for an empty address), the
// image once decoded; the title band in every state.
void TstZanduContent::cardPosterStates()
{
    struct Case
    {
        const char *address;
        const char *shown;
    };
    // The cases cover no address, a 404, a server that never answers, a good picture and a local
    // file address, which ends in the failed box like the 404.
    const Case cases[] = {{"", "failedBox"},
                          {"@/missing.png", "failedBox"},
                          {"@/slow.png", "loadingBox"},
                          {"@/poster.png", "poster"},
                          {"file:///etc/hostname", "failedBox"}};
    for (const Case &c : cases) {
        QQuickItem *card
            = make(QByteArray("ZDVideoCard { width: 200; height: 300; title: \"t\"; posterUrl: \"")
                   + c.address + "\" }");
        QVERIFY(card);
        // Loading runs in the background, so the expected part is waited for. After that the other
        // parts are checked at once, since no two of the three may show together.
        QTRY_VERIFY2(part(card, c.shown)->isVisible(), c.address);
        for (const char *other : {"failedBox", "loadingBox", "poster"}) {
            if (qstrcmp(other, c.shown) != 0)
                QVERIFY2(!part(card, other)->isVisible(), other);
        }
        QCOMPARE(part(card, "movieIcon")->isVisible(), qstrcmp(c.shown, "failedBox") == 0);
        QVERIFY(part(card, "titleBand")->isVisible());
        QCOMPARE(part(card, "loadingBox")->property("color").value<QColor>(), m_palette.cardNormal());
    }
    // A card with no properties set at all must still build. The icon's alpha 3D is 61 of 255,
    // about 24 % white.
    QCOMPARE(part(make("ZDVideoCard { }"), "movieIcon")->property("color").value<QColor>(),
             QColor::fromRgba(0x3DFFFFFFu));
}

// A 404 poster leaves a card that still takes the focus, Enter and a tap.
void TstZanduContent::failedCardTakesFocusAndTaps()
{
    QQuickItem *card = make("ZDVideoCard { x: 40; y: 40; width: 200; height: 300; title: \"t\"; "
                            "posterUrl: \"@/missing.png\" }");
    QVERIFY(card);
    QSignalSpy taps(card, SIGNAL(tap()));
    QTRY_VERIFY(part(card, "failedBox")->isVisible());
    QCOMPARE(card->property("autofocus").toBool(), false);
    // The focus is forced because the card does not ask for it by itself, as the line above
    // confirms.
    card->forceActiveFocus();
    QVERIFY(card->hasActiveFocus());
    key(Qt::Key_Return);
    // The spy counts on: one for the key here, two after the click that follows.
    QCOMPARE(taps.size(), 1);
    // A tap on the title band reaches the card.
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(140, 320));
    QCOMPARE(taps.size(), 2);
    // And on a tag.
    make("ZDVideoCard { x: 40; y: 40; width: 200; height: 300; title: \"t\"; startTag: \"2024\"; "
         "endTag: \"HD\" }");
    // The new call has deleted the first card, so a new spy is tied to its successor.
    QSignalSpy tagTaps(m_made.first(), SIGNAL(tap()));
    // The card starts at 40, 40, so this point is 20 across and 16 down from its top left corner,
    // where the end tag sits in a mirrored window.
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(60, 56));
    QCOMPARE(tagTaps.size(), 1);
}

void TstZanduContent::longTitleElides()
{
    QQuickItem *card = make("ZDVideoCard { width: 200; height: 300; title: \"بۇ ناھايىتى ئۇزۇن ماۋزۇ بولۇپ، "
                            "كارتىغا پاتمايدۇ ۋە ئاخىرىدا ئۈچ چېكىت چىقىدۇ\" }");
    QVERIFY(card);
    QQuickItem *title = part(card, "title");
    // The title has to be cut off and also stay on one line; wrapping it would cover more of the
    // poster.
    QVERIFY(title->property("truncated").toBool());
    QCOMPARE(title->property("lineCount").toInt(), 1);
    QQuickItem *shortCard = make("ZDVideoCard { width: 200; height: 300; title: \"دېڭىز\" }");
    // The opposite case: a short title is not marked as cut, so the check above does not pass for
    // just any text. The first title no longer exists at this point.
    QVERIFY(!part(shortCard, "title")->property("truncated").toBool());
}

// The light palette: resting fill 0xFFE0E0E0; the caption lies on the dark scrim, so it stays
// light; the empty state's texts are white-based on the dark page, black-based on the light one.
void TstZanduContent::lightPalette()
{
    // The card and the empty state share one parent because make() keeps a single item alive, and
    // both have to see the same switch.
    QQuickItem *holder
        = make("Item { ZDVideoCard { objectName: \"card\"; width: 200; height: 300; title: \"t\" } "
               "ZDEmptyState { objectName: \"empty\"; x: 300; width: 300; height: 300; "
               "icon: \"inbox\"; title: \"a\"; subtitle: \"b\" } }");
    QVERIFY(holder);
    QQuickItem *card = part(holder, "card");
    QQuickItem *empty = part(holder, "empty");
    // Goes to light and back on living items, so both directions are tested, and the shared
    // palette ends up dark again.
    for (bool dark : {true, false, true}) {
        m_palette.setDark(dark);
        const QColor fill = dark ? QColor(0xFF1A212Cu) : QColor(0xFFE0E0E0u);
        // The fill is given time to reach its new colour; the texts are then compared without
        // waiting.
        QTRY_COMPARE(part(card, "fill")->property("color").value<QColor>(), fill);
        QCOMPARE(part(card, "title")->property("color").value<QColor>(), QColor(0xFFE8EDF2u));
        // The alpha B3 is 70 % and the same in both palettes; the subtitle below goes from 59, 35
        // %, on dark to 99, 60 %, on light.
        QCOMPARE(part(empty, "title")->property("color").value<QColor>(),
                 QColor::fromRgba(dark ? 0xB3FFFFFFu : 0xB3000000u));
        QCOMPARE(part(empty, "subtitle")->property("color").value<QColor>(),
                 QColor::fromRgba(dark ? 0x59FFFFFFu : 0x99000000u));
        // Fixed sizes, not scaled with the view.
        QCOMPARE(part(empty, "title")->property("font").value<QFont>().pixelSize(), 15);
        // The view is 1280 x 720, where the pattern's scale is below 1, so a circle that followed
        // the view would not be 96 wide.
        QCOMPARE(part(empty, "circle")->width(), 96.0);
    }
}

// Runs initTestCase first, which the other slots rely on for the server and the window. If it
// fails, Qt Test skips them all.
QTEST_MAIN(TstZanduContent)
#include "tst_zandu_content.moc"
