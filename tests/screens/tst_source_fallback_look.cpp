// The fallback search dialog under a real display, in both layouts: its sizes and grid, the
// states it shows (searching, results with their badges, the two empty states), screenshots
// in build/screenshots for a look, and a walk by keys (close focused at open, arrows to the
// cards, OK picks, Back closes with none).
#include "quick_fixture.h"

#include "fake_search_port.h"
#include "screens/search/source_fallback_sheet.h"
#include "screenshot.h"
#include "search_look_kit.h"
#include "test_http_server.h"
#include "utils/logging.h"
#include "widgets/images/net_image_provider.h"
#include "widgets/kit/app_fonts.h"

// Drives the fallback dialog through fake parts: each dialog test builds its own KitFixture and a
// FakeSearchPort on that fixture's clock, so scripted answers with a delay arrive when the test
// moves time with advance(). The port must be filled and set in the context before open(), which
// starts the dialog's coroutine and fills an Open with handles to it. A test then reads the dialog
// through its state object and its named items, and learns how it closed from Open::answer.
// Posters come from one local HTTP server shared by the whole run. The last test needs none of
// this and exercises the navigator alone.
Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

const QString kKeyword = QStringLiteral("قاراڭغۇ سۇ");

// Builds a hit with a single play line. Labels count from 1 and links from 0: three episodes give
// "1" to "3" over 0.m3u8 to 2.m3u8. The source name is not set here; tests read it from the
// dialog's results.
VodModel title(const QString &name, const QString &id, const QString &pic, const QString &remarks,
               int episodes)
{
    VodModel vod(id, name, pic);
    vod.remarks = remarks;
    PlaySource line;
    line.name = QStringLiteral("a");
    for (int i = 0; i < episodes; ++i)
        line.urls.append({QString::number(i + 1), QStringLiteral("http://media.test/%1.m3u8").arg(i)});
    vod.playUrls = {line};
    return vod;
}

} // namespace

class TstSourceFallbackLook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void looks_data();
    void looks();
    void keyWalk();
    void firstDownReachesOtherSource_data();
    void firstDownReachesOtherSource();
    void replaceOfAGivenPage();

private:
    // The coroutine writes into `answer` by reference, so an Open has to stay alive until the
    // answer is set. That is why the dialog tests close the dialog and wait for the answer before
    // they return.
    struct Open
    {
        // Two levels: the outer optional is empty while the dialog is open, the inner one is empty
        // when it closed without a pick. Check the outer one before reading the inner.
        std::optional<std::optional<VodModel>> answer;
        // Guarded pointers, because the route, its view and the state may be destroyed on close
        // while the test still holds the Open.
        QPointer<Route> route;
        QPointer<QObject> dialog;
        QPointer<SourceFallbackSearch> state;
    };
    // Opens the dialog for the current source "مەنبە A" and waits for its first batch to start
    // (the port has sources).
    bool open(KitFixture &f, Open &o);
    QImage shot(KitFixture &f, const QString &name);
    void fillSources(FakeSearchPort &port, int extra);

    TestHttpServer m_server;
};

void TstSourceFallbackLook::initTestCase()
{
    // The style has to be chosen before any QML that uses Qt Quick Controls is loaded, so it comes
    // ahead of the first fixture.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    loadApplicationFonts(bundledFontDir());
    const QList<std::pair<QColor, QColor>> colours{{0xFF2B5876, 0xFF4E4376}, {0xFF614385, 0xFF516395},
                                                   {0xFF1D976C, 0xFF093028}, {0xFFB24592, 0xFF302B63},
                                                   {0xFF136A8A, 0xFF267871}, {0xFFE65C00, 0xFF3A1C71}};
    for (int i = 0; i < colours.size(); ++i) {
        const QByteArray png = posterPng(colours.at(i).first, colours.at(i).second, QSize(360, 520));
        // The image is captured by value: the handler runs on later requests, when this loop's
        // `png` is gone. Six colour pairs give /p0.png to /p5.png.
        m_server.route(QStringLiteral("/p%1.png").arg(i).toUtf8(),
                       [png](const RecordedRequest &) { return Reply::text(png, 200, "image/png"); });
    }
    // Any other path gets a 404. fillSources relies on this with /missing.png, to have one card
    // whose poster fails to load.
    m_server.setFallback([](const RecordedRequest &) { return Reply::text("no", 404); });
    QVERIFY(m_server.listen());
}

// Scripts seven hits from six sources (one source has two), each source answering after 1000 ms.
// With `extra` at 6 the list holds twelve sources, more than the first batch of ten takes; with 0
// there are only the six.
void TstSourceFallbackLook::fillSources(FakeSearchPort &port, int extra)
{
    const QString sameName = kKeyword;
    const QString related = kKeyword + QStringLiteral(" (تولۇق نەشرى)");
    // Six sources with results, the current one among them, then `extra` with none.
    const QList<std::pair<QString, QList<VodModel>>> answers{
        {QStringLiteral("مەنبە A"), {title(sameName, QStringLiteral("1"), m_server.url("/p0.png"), "HD", 1)}},
        {QStringLiteral("تېز كىنو"),
         {title(sameName, QStringLiteral("2"), m_server.url("/p1.png"), "24 قىسىم", 24)}},
        {QStringLiteral("Box 3"), {title(related, QStringLiteral("3"), m_server.url("/p2.png"), "", 12)}},
        {QStringLiteral("ئاسمان"),
         {title(sameName, QStringLiteral("4"), m_server.url("/p3.png"), "1080P", 16),
          title(related, QStringLiteral("5"), m_server.url("/missing.png"), "", 2)}},
        {QStringLiteral("Cloud TV"), {title(sameName, QStringLiteral("6"), QString(), "تامام", 8)}},
        {QStringLiteral("يۇلتۇز"), {title(sameName, QStringLiteral("7"), m_server.url("/p5.png"), "", 3)}},
    };
    for (const auto &[name, rows] : answers) {
        const SourceModel s = lookSource(name);
        port.list.append(s);
        // Answers are looked up by the source's API address, not by its name; the pair is the rows
        // and the delay in milliseconds.
        port.answers[s.api] = {rows, 1000};
    }
    for (int i = 0; i < extra; ++i) {
        const SourceModel s = lookSource(QStringLiteral("Empty %1").arg(i));
        port.list.append(s);
        // Only the delay is set: the entry is created by this access and its rows stay empty, so
        // the source answers late with nothing.
        port.answers[s.api].delayMs = 1000;
    }
}

bool TstSourceFallbackLook::open(KitFixture &f, Open &o)
{
    const SourceModel current = lookSource(QStringLiteral("مەنبە A"));
    // The lambda captures nothing on purpose: a coroutine's parameters live in its frame, while
    // captures would die with the temporary lambda at the end of this statement. `api` is copied
    // into the frame; the context and `out` are references and must outlive the dialog.
    startDetached(
        [](ScreenContext &c, QString api, std::optional<std::optional<VodModel>> &out) -> QCoro::Task<void> {
            out = co_await showSourceFallbackSheet(c, api, QStringLiteral("مەنبە A"), kKeyword);
        }(f.context, current.api, o.answer));
    // The coroutine runs at once up to its first suspension, so the dialog's route is expected on
    // top already. No route, or a full page there, means that no dialog came up.
    o.route = f.navigator.topRoute();
    if (!o.route || o.route->isFullPage())
        return false;
    o.dialog = o.route->view();
    o.state = o.dialog->findChild<SourceFallbackSearch *>(QStringLiteral("fallbackSearch"));
    // First the opening must finish, so that later size checks see the final geometry; then a
    // total above 0 shows that the search has its sources. With an empty port list the second wait
    // would time out.
    return o.state && QTest::qWaitFor([&] { return o.dialog->property("opened").toBool(); })
           && QTest::qWaitFor([&] { return o.state->total() > 0; });
}

QImage TstSourceFallbackLook::shot(KitFixture &f, const QString &name)
{
    return SCREENSHOT(f.window.get(), QStringLiteral("fallback_") + name);
}

void TstSourceFallbackLook::looks_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("dialogWidth");
    QTest::addColumn<int>("emptyHeight");
    // The row's tag also goes into the screenshot names: this one gives "fallback_merav_searching"
    // and so on.
    QTest::newRow("merav") << QSize(540, 960) << 3 << 516 << 260;
    QTest::newRow("zandu") << QSize(1280, 720) << 5 << 900 << 220;
}

void TstSourceFallbackLook::looks()
{
    QFETCH(QSize, size);
    QFETCH(int, columns);
    QFETCH(int, dialogWidth);
    QFETCH(int, emptyHeight);
    const QString layout = QString::fromLatin1(QTest::currentDataTag());

    KitFixture f;
    f.engine.addImageProvider(QStringLiteral("net"), new NetImageProvider(QString()));
    QVERIFY(f.show());
    f.window->setWidth(size.width());
    f.window->setHeight(size.height());
    // Resizing a shown window can take effect later, so the content must reach the new size before
    // anything is measured.
    QTRY_COMPARE(f.window->contentItem()->size(), QSizeF(size));
    FakeSearchPort port(f.clock);
    f.context.searchPort = &port;
    f.navigator.push(kitQml("PlainPage.qml"));

    // Results over two batches: six with titles among twelve sources.
    fillSources(port, 6);
    Open o;
    QVERIFY(open(f, o));
    // The dialog object is not itself an item; the visual tree that findItem searches hangs below
    // its contentItem.
    auto *dialog = qobject_cast<QQuickItem *>(o.dialog->property("contentItem").value<QObject *>());
    QVERIFY(dialog);
    QCOMPARE(qRound(o.dialog->property("width").toReal()), dialogWidth);
    // This state holds as long as needed: the answers are due 1000 ms ahead on the fixture's
    // clock, which moves only with advance().
    QVERIFY(o.state->searching());
    auto *waiting = findItem(dialog, QStringLiteral("fallbackWaiting"));
    QVERIFY(waiting && waiting->isVisible());
    QVERIFY(findItem(dialog, QStringLiteral("fallbackSpinner"))->isVisible());
    QCOMPARE(qRound(findItem(dialog, QStringLiteral("fallbackEmpty"))->height()), emptyHeight);
    shot(f, layout + QStringLiteral("_searching"));

    advance(f, 3000);
    QTRY_VERIFY(!o.state->searching());
    // Ten of the twelve sources are done, so two remain and the "more" button below must be
    // visible.
    QCOMPARE(o.state->done(), 10);
    auto *grid = findItem(dialog, QStringLiteral("fallbackGrid"));
    QVERIFY(grid && grid->isVisible());
    // Cards are created some time after the results arrive, hence the retrying check before the
    // plain lookups.
    QTRY_VERIFY(findItem(grid, QStringLiteral("fallbackCard0")));
    auto *card0 = findItem(grid, QStringLiteral("fallbackCard0"));
    // Columns: cards 0 .. columns-1 share a row, the next one starts the second.
    QVERIFY(findItem(grid, QStringLiteral("fallbackCard%1").arg(columns - 1)));
    auto *first = card0;
    auto *lastInRow = findItem(grid, QStringLiteral("fallbackCard%1").arg(columns - 1));
    QCOMPARE(first->mapToScene({0, 0}).y(), lastInRow->mapToScene({0, 0}).y());
    // The ratio is compared as a whole percentage, so a card passes from about 57.5 to 58.5 and
    // fractional pixel sizes do no harm.
    QCOMPARE(qRound(first->width() / first->height() * 100), 58);
    auto *more = findItem(dialog, QStringLiteral("fallbackMore"));
    QVERIFY(more && more->isVisible());
    // The caption keeps clear of the card's edge, where the focus border and the rounded
    // clip lie (its first letter at the right was cut there).
    card0->forceActiveFocus();
    // Focusing may start an animation; positions are read only once the window has stopped
    // changing.
    QVERIFY(waitForStill(f.window.get()));
    auto *caption = findItem(card0, QStringLiteral("fallbackName"));
    QVERIFY(caption);
    const QRectF c = caption->mapRectToScene(QRectF(0, 0, caption->width(), caption->height()));
    const QRectF k = card0->mapRectToScene(QRectF(0, 0, card0->width(), card0->height()));
    // Both rectangles are in scene coordinates. A card from x 100 to 250 needs its caption within
    // 105 to 245.
    QVERIFY2(c.left() >= k.left() + 5 && c.right() <= k.right() - 5,
             qPrintable(QDebug::toString(c) + QDebug::toString(k)));
    shot(f, layout + QStringLiteral("_results"));

    // The second batch holds the current source: its badge reads "نۆۋەتتىكى مەنبە".
    QMetaObject::invokeMethod(o.state, "searchNextBatch");
    advance(f, 3000);
    QTRY_VERIFY(!o.state->searching());
    QVERIFY(!more->isVisible());
    bool currentShown = false;
    for (const VodListModel::Row &row : o.state->results()->rows())
        currentShown = currentShown || row.current;
    QVERIFY(currentShown);
    shot(f, layout + QStringLiteral("_results_current"));
    // Popping the route closes the dialog without a pick. The wait lets the first coroutine finish
    // before the port is refilled and a second dialog opens.
    f.navigator.pop();
    QTRY_VERIFY(o.answer.has_value());

    // Empty, sources left: "داۋاملىق ئىزدەش" on a filled button.
    port.list.clear();
    port.answers.clear();
    // Fourteen sources exceed the batch of ten, so four are left after the first batch and the
    // empty state offers to go on. None has a scripted answer, and the waits below pass without
    // moving the clock.
    for (int i = 0; i < 14; ++i)
        port.list.append(lookSource(QStringLiteral("N%1").arg(i)));
    Open e;
    QVERIFY(open(f, e));
    QTRY_VERIFY(!e.state->searching());
    dialog = qobject_cast<QQuickItem *>(e.dialog->property("contentItem").value<QObject *>());
    QCOMPARE(findItem(dialog, QStringLiteral("fallbackEmptyAction"))->property("label").toString(),
             QStringLiteral("داۋاملىق ئىزدەش"));
    shot(f, layout + QStringLiteral("_empty_more"));
    // The rest searched: "قايتا ئىزدەش".
    QMetaObject::invokeMethod(e.state, "emptyAction");
    // hasRemaining() is checked as well, since a finished batch alone would not show that the last
    // four sources were taken.
    QTRY_VERIFY(!e.state->searching() && !e.state->hasRemaining());
    QCOMPARE(findItem(dialog, QStringLiteral("fallbackEmptyText"))->property("content").toString(),
             QStringLiteral("باشقا مەنبەدىن ئوخشاش فىلىم تېپىلمىدى"));
    shot(f, layout + QStringLiteral("_empty_none"));
    f.navigator.pop();
    QTRY_VERIFY(e.answer.has_value());
}

// Keys walk the dialog: the close button holds the focus at open, the arrows reach the cards,
// OK picks the focused card; Back closes with none.
void TstSourceFallbackLook::keyWalk()
{
    KitFixture f;
    f.engine.addImageProvider(QStringLiteral("net"), new NetImageProvider(QString()));
    QVERIFY(f.show());
    FakeSearchPort port(f.clock);
    f.context.searchPort = &port;
    f.navigator.push(kitQml("PlainPage.qml"));
    fillSources(port, 0);

    Open o;
    QVERIFY(open(f, o));
    auto *dialog = qobject_cast<QQuickItem *>(o.dialog->property("contentItem").value<QObject *>());
    QTRY_VERIFY(findItem(dialog, QStringLiteral("fallbackClose"))->hasActiveFocus());
    advance(f, 3000);
    QTRY_VERIFY(!o.state->searching());
    QTRY_VERIFY(findItem(dialog, QStringLiteral("fallbackCard0")));

    f.click(Qt::Key_Down);
    QQuickItem *focused = f.window->activeFocusItem();
    QVERIFY(focused && focused->objectName().startsWith(QStringLiteral("fallbackCard")));
    // Along the row and back (whichever side has a neighbour).
    const QString start = focused->objectName();
    int back = Qt::Key_Left;
    f.click(Qt::Key_Right);
    // At the right end of a row Right moves nothing, so Left is tried and Right becomes the way
    // back.
    if (f.window->activeFocusItem() == focused) {
        f.click(Qt::Key_Left);
        back = Qt::Key_Right;
    }
    QVERIFY(f.window->activeFocusItem()->objectName().startsWith(QStringLiteral("fallbackCard")));
    QVERIFY(f.window->activeFocusItem() != focused);
    f.click(back);
    QCOMPARE(f.window->activeFocusItem()->objectName(), start);
    // The number in the card's object name is its row in the results: "fallbackCard3" is row 3.
    const int index = start.mid(QStringLiteral("fallbackCard").size()).toInt();
    // Copied before the pick, because the state may be gone once the dialog has closed.
    const VodModel expected = o.state->results()->at(index).vod;
    f.click(Qt::Key_Return);
    QTRY_VERIFY(o.answer.has_value());
    QVERIFY(o.answer->has_value());
    QCOMPARE((*o.answer)->vodId, expected.vodId);
    QCOMPARE((*o.answer)->sourceName, expected.sourceName);

    Open b;
    QVERIFY(open(f, b));
    QTRY_VERIFY(b.dialog->property("opened").toBool());
    f.click(Qt::Key_Back);
    QTRY_VERIFY(b.answer.has_value());
    QVERIFY(!b.answer->has_value());
    // Its run is void: answers after the close change nothing.
    advance(f, 3000);
    // A null state means it was destroyed with the dialog, which counts as no results.
    QCOMPARE(b.state ? b.state->results()->count() : 0, 0);
}

// The first Down from the close button enters the grid at the first card of another source,
// wherever the failed source's own card lies (first by its episodes, or nearest the button).
void TstSourceFallbackLook::firstDownReachesOtherSource_data()
{
    using Answers = QList<std::pair<QString, int>>; // source, episodes of its same-titled hit
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QString>("focusedSource");
    // Episode counts of 24, 3 and 2 put the failed source ahead; the focus must still land on the
    // one with 3, the best of the others.
    QTest::newRow("the failed source's card first by its episodes")
        << Answers{{QStringLiteral("مەنبە A"), 24},
                   {QStringLiteral("تېز كىنو"), 3},
                   {QStringLiteral("ئاسمان"), 2}}
        << QStringLiteral("تېز كىنو");
    QTest::newRow("two cards, the failed source's beside the button")
        << Answers{{QStringLiteral("مەنبە A"), 1}, {QStringLiteral("Demo زاپاس"), 1}}
        << QStringLiteral("Demo زاپاس");
    // With no other source to go to, Down must still enter the grid, at the failed source's card.
    QTest::newRow("only the failed source found it")
        << Answers{{QStringLiteral("مەنبە A"), 6}} << QStringLiteral("مەنبە A");
}

void TstSourceFallbackLook::firstDownReachesOtherSource()
{
    using Answers = QList<std::pair<QString, int>>;
    // The alias keeps the comma of the pair type out of the macro's arguments. It must name the
    // same type as in the data function, or the fetch fails.
    QFETCH(Answers, answers);
    QFETCH(QString, focusedSource);
    KitFixture f;
    f.engine.addImageProvider(QStringLiteral("net"), new NetImageProvider(QString()));
    QVERIFY(f.show());
    FakeSearchPort port(f.clock);
    f.context.searchPort = &port;
    f.navigator.push(kitQml("PlainPage.qml"));
    for (int i = 0; i < answers.size(); ++i) {
        const SourceModel s = lookSource(answers.at(i).first);
        port.list.append(s);
        port.answers[s.api] = {{title(kKeyword, QString::number(i + 1), m_server.url("/p0.png"), QString(),
                                      answers.at(i).second)},
                               500};
    }

    Open o;
    QVERIFY(open(f, o));
    auto *dialog = qobject_cast<QQuickItem *>(o.dialog->property("contentItem").value<QObject *>());
    QTRY_VERIFY(findItem(dialog, QStringLiteral("fallbackClose"))->hasActiveFocus());
    advance(f, 2000);
    QTRY_VERIFY(!o.state->searching());
    QTRY_COMPARE(o.state->results()->count(), int(answers.size()));
    // Waiting for the last card as well as the count makes sure Down meets the complete grid, not
    // one still being filled.
    QTRY_VERIFY(findItem(dialog, QStringLiteral("fallbackCard%1").arg(answers.size() - 1)));

    f.click(Qt::Key_Down);
    QQuickItem *focused = f.window->activeFocusItem();
    QVERIFY(focused && focused->objectName().startsWith(QStringLiteral("fallbackCard")));
    const int index = focused->objectName().mid(QStringLiteral("fallbackCard").size()).toInt();
    QCOMPARE(o.state->results()->at(index).vod.sourceName, focusedSource);
    f.click(Qt::Key_Back);
    QTRY_VERIFY(o.answer.has_value());
}

// The navigator's replace of a given page: what lies above it (a full-screen page, a dialog)
// closes first, and the new page takes that page's place.
void TstSourceFallbackLook::replaceOfAGivenPage()
{
    KitFixture f;
    QVERIFY(f.show());
    Route *home = f.navigator.push(kitQml("PlainPage.qml"), {}, {{"name", "home"}});
    Route *detail = f.navigator.push(kitQml("PlainPage.qml"), {}, {{"name", "detail"}});
    Route *fullscreen = f.navigator.push(kitQml("PlainPage.qml"), {}, {{"name", "fullscreen"}});
    QPointer<Route> dialog = f.navigator.open(QUrl(QStringLiteral("qrc:/Vorlu/Widgets/TvInputDialog.qml")),
                                              {{QStringLiteral("label"), QStringLiteral("x")}});
    QVERIFY(home && detail && fullscreen && dialog);
    // Taken before the replace, since `detail` may dangle afterwards.
    QPointer<Route> old = detail;
    Route *replacement
        = f.navigator.replacePage(detail, kitQml("PlainPage.qml"), {}, {.name = "replacement"});
    QVERIFY(replacement);
    // Four routes were open: home, detail, fullscreen and the dialog. Replacing detail closes the
    // upper two, which leaves home and the replacement.
    QCOMPARE(f.navigator.depth(), 2);
    QCOMPARE(f.navigator.routes().first(), home);
    QCOMPARE(f.navigator.topRoute(), replacement);
    // Either outcome is accepted: the route already deleted, or still present but marked closed.
    QVERIFY(!old || old->isClosed());
    QVERIFY(!dialog || dialog->isClosed());
    // A page that is no longer open is not replaced.
    QVERIFY(!f.navigator.replacePage(old, kitQml("PlainPage.qml")));
}

QTEST_MAIN(TstSourceFallbackLook)
#include "tst_source_fallback_look.moc"
