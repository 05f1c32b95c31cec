// The search page under a real display: the Merav view (idle with history, searching, no
// result, results with the status line and source tags, the clear confirmation) at 540x960
// and the Zandu view (idle, searching, results) at 1280x720 with its column widths, the
// screenshots in build/screenshots for a look, and a walk by keys over the Zandu keyboard.
#include "quick_fixture.h"
#include "screens/shared/screen_pages.h"

#include "fake_search_port.h"
#include "screens/search/search_screen.h"
#include "screenshot.h"
#include "search_look_kit.h"
#include "temp_settings.h"
#include "test_http_server.h"
#include "widgets/images/net_image_provider.h"
#include "widgets/kit/app_fonts.h"

// Drives the real search page in a window while its search answers come from a scripted port on a
// clock that the tests move by hand. Each page test calls open(), which shows the window, puts the
// port and settings into the context, fills the port with four sources and pushes the page; the
// test then changes the page's state or sends keys, moves the clock and checks items found by
// object name. Waits of the QTRY kind let real events such as layout and focus settle, but a run
// moves on only through advance(). Posters come from a local HTTP server that initTestCase()
// starts once for all tests.
Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_ProvidersPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {} // namespace

class TstSearchLook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void merav();
    void meravTyping_data();
    void meravTyping();
    void zandu();
    void zanduKeyWalk();
    void failedSourcesShown_data();
    void failedSourcesShown();

private:
    // What one test needs for one open page. The port is built on the clock inside f, so f is
    // declared first and destroyed last. The item and state belong to the page, not to this
    // struct; the QPointers turn null once the page is gone.
    struct Page
    {
        KitFixture f;
        TempSettings settings;
        std::unique_ptr<FakeSearchPort> port;
        QPointer<QQuickItem> item;
        QPointer<SearchScreenState> state;
    };
    // Tells success by its result because QVERIFY leaves only the function it stands in; callers
    // wrap the call in QVERIFY so that a failure to open ends the test itself.
    bool open(Page &p, QSize size, const QStringList &history);
    void fill(FakeSearchPort &port);
    QImage shot(Page &p, const QString &name);

    TestHttpServer m_server;
};

void TstSearchLook::initTestCase()
{
    // The style has to be chosen before the first QML with Quick Controls loads; later calls have
    // no effect. Direction and fonts are also set before a page is laid out, since caret places
    // and text widths depend on them.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    loadApplicationFonts(bundledFontDir());
    const QList<std::pair<QColor, QColor>> colours{{0xFF2B5876, 0xFF4E4376},
                                                   {0xFF614385, 0xFF516395},
                                                   {0xFF1D976C, 0xFF093028},
                                                   {0xFFB24592, 0xFF302B63}};
    for (int i = 0; i < colours.size(); ++i) {
        const QByteArray png = posterPng(colours.at(i).first, colours.at(i).second, QSize(300, 440));
        // The handler runs later, when the page asks for the picture, so it captures its own copy
        // of png, which is local to this pass of the loop.
        m_server.route(QStringLiteral("/p%1.png").arg(i).toUtf8(),
                       [png](const RecordedRequest &) { return Reply::text(png, 200, "image/png"); });
    }
    m_server.setFallback([](const RecordedRequest &) { return Reply::text("no", 404); });
    QVERIFY(m_server.listen());
}

// Gives the port four sources with 2, 1, 1 and 0 hits, so a full run ends with 4 results from 4
// sources. Needs m_server to be listening, as the hits carry its poster addresses.
void TstSearchLook::fill(FakeSearchPort &port)
{
    auto hit = [this](const QString &name, const QString &id, int poster, const QString &year,
                      const QString &remarks) {
        // A negative poster number leaves the picture empty, which gives the page one hit without
        // a poster.
        VodModel vod(id, name,
                     poster >= 0 ? m_server.url(QStringLiteral("/p%1.png").arg(poster)) : QString());
        vod.year = year;
        vod.remarks = remarks;
        return vod;
    };
    // The first title comes from two sources and still counts twice, since hits are told apart by
    // source as well. The last source answers without rows: it adds to the number of sources but
    // not to the results.
    const QList<std::pair<QString, QList<VodModel>>> answers{
        {QStringLiteral("Demo كىنو"),
         {hit(QStringLiteral("تەڭرىتاغ ھېكايىسى"), "1", 0, "2023", "HD"),
          hit(QStringLiteral("تەڭرىتاغ ھېكايىسى 2-قىسىم"), "2", 1, "2024", "12 قىسىم")}},
        {QStringLiteral("Demo JS"), {hit(QStringLiteral("تەڭرىتاغ ھېكايىسى"), "js1", 2, "2023", "")}},
        {QStringLiteral("ئاسمان"), {hit(QStringLiteral("تەڭرىتاغ"), "9", -1, "", "تامام")}},
        {QStringLiteral("Box 4"), {}},
    };
    // Answers fall due 1000, 1500, 2000 and 2500 ms after their search starts. All four start
    // together, as three catalogue sources and one script source fit the limits of the pool, so
    // 3000 ms covers a whole run and 1200 ms only the first answer.
    qint64 delay = 1000;
    for (const auto &[name, rows] : answers) {
        const SourceModel s = lookSource(name);
        port.list.append(s);
        port.answers[s.api] = {rows, delay};
        delay += 500;
    }
    // Marks this source as a script source, which the run counts against its separate limit for
    // scripts.
    port.scriptApis.insert(lookSource(QStringLiteral("Demo JS")).api);
}

bool TstSearchLook::open(Page &p, QSize size, const QStringList &history)
{
    // The engine takes ownership of the provider. It is registered before the page is pushed so
    // that "net" image addresses can be resolved when the page loads.
    p.f.engine.addImageProvider(QStringLiteral("net"), new NetImageProvider(QString()));
    if (!p.f.show())
        return false;
    p.f.window->setWidth(size.width());
    p.f.window->setHeight(size.height());
    // A resize reaches the content item only through window events. The page must not be pushed
    // before that, because the window size decides between the portrait and the landscape layout.
    if (!QTest::qWaitFor([&] { return p.f.window->contentItem()->size() == QSizeF(size); }))
        return false;
    p.port = std::make_unique<FakeSearchPort>(p.f.clock);
    p.f.context.searchPort = p.port.get();
    p.f.context.settings = p.settings.store.get();
    // Stored before the push, because the page reads its history when it opens. An empty list
    // writes nothing, so the key stays absent.
    if (!history.isEmpty())
        p.settings->setStringList(QStringLiteral("search_history"), history);
    fill(*p.port);
    // A page underneath gives Back somewhere to return to when the search page closes.
    p.f.navigator.push(kitQml("PlainPage.qml"));
    Route *route = p.f.navigator.push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/SearchScreen.qml")));
    if (!route)
        return false;
    p.item = route->rootItem();
    p.state = p.item->findChild<SearchScreenState *>(QStringLiteral("searchState"));
    // Finding the state is not enough: callers measure and click items at once, so the page must
    // be visible and as wide as the window first.
    return p.state && QTest::qWaitFor([&] { return p.item->isVisible() && p.item->width() == size.width(); });
}

QImage TstSearchLook::shot(Page &p, const QString &name)
{
    return SCREENSHOT(p.f.window.get(), QStringLiteral("search_") + name);
}

void TstSearchLook::merav()
{
    Page p;
    QVERIFY(open(p, QSize(540, 960),
                 {QStringLiteral("تەڭرىتاغ"), QStringLiteral("Qeshqer"), QStringLiteral("كىنو"),
                  QStringLiteral("يۇلتۇز")}));
    QVERIFY(findItem(p.item, QStringLiteral("searchMerav")));
    // Opened without a keyword: the field has the focus, the idle view shows the history.
    QTRY_VERIFY(findItem(p.item, QStringLiteral("searchField"))->hasActiveFocus());
    QVERIFY(findItem(p.item, QStringLiteral("searchHistory"))->isVisible());
    QVERIFY(findItem(p.item, QStringLiteral("historyChip3")));
    shot(p, QStringLiteral("merav_idle"));

    // The keyword has 8 letters, so 8, 8 puts the caret at its end with nothing selected.
    p.state->setEditorText(QStringLiteral("تەڭرىتاغ"), 8, 8);
    QMetaObject::invokeMethod(p.state, "search");
    // This wait cannot run past the searching view, however long it takes in real time, because no
    // answer falls due until the clock is advanced.
    QTRY_VERIFY(findItem(p.item, QStringLiteral("searchProgress"))->isVisible());
    QVERIFY(!findItem(p.item, QStringLiteral("searchField"))->hasActiveFocus());
    shot(p, QStringLiteral("merav_searching"));

    advance(p.f, 3000);
    QTRY_VERIFY(!p.state->searching());
    QCOMPARE(p.state->results()->count(), 4);
    QVERIFY(findItem(p.item, QStringLiteral("searchGrid"))->isVisible());
    QTRY_VERIFY(findItem(p.item, QStringLiteral("hitCard3")));
    auto *card0 = findItem(p.item, QStringLiteral("hitCard0"));
    auto *card2 = findItem(p.item, QStringLiteral("hitCard2"));
    QCOMPARE(card0->mapToScene({0, 0}).y(), card2->mapToScene({0, 0}).y()); // three columns
    QVERIFY(findItem(card0, QStringLiteral("sourceTag"))->isVisible());
    // The ended status line shows above the grid.
    QQuickItem *status = findItem(p.item, QStringLiteral("statusText"));
    QVERIFY(status && status->isVisible());
    // U+2068 and U+2069 isolate the keyword, so that its own writing direction cannot reorder the
    // quotes and numbers around it. They are part of the string and have to match too.
    QCOMPARE(status->property("content").toString(),
             QStringLiteral("«\u2068تەڭرىتاغ\u2069» · 4 نەتىجە · 4 源"));
    QVERIFY(status->mapToScene({0, 0}).y() < card0->mapToScene({0, 0}).y());
    shot(p, QStringLiteral("merav_results"));

    // The confirmation: the safe button has the focus.
    QMetaObject::invokeMethod(p.state, "askClearHistory");
    QTRY_VERIFY(p.f.navigator.isModalOnTop());
    QObject *dialog = p.f.navigator.topRoute()->view();
    QTRY_VERIFY(dialog->property("opened").toBool());
    QTRY_COMPARE(p.f.window->activeFocusItem()->objectName(), QStringLiteral("clearCancel"));
    shot(p, QStringLiteral("merav_clear_confirm"));
    p.f.click(Qt::Key_Return);
    QTRY_VERIFY(!p.f.navigator.isModalOnTop());
    // Still 4 for two reasons: the keyword searched above was already in the history and only
    // moved to the front, and Return on the cancel button cleared nothing.
    QCOMPARE(p.state->history().size(), 4);

    // No result.
    p.state->setEditorText(QStringLiteral("يوق نەرسە"), 9, 9);
    // Only the rows go; the delays stay, so this run also needs the full 3000 ms. The view must
    // change from the earlier hits to the no-result message.
    for (auto it = p.port->answers.begin(); it != p.port->answers.end(); ++it)
        it->rows.clear();
    QMetaObject::invokeMethod(p.state, "search");
    advance(p.f, 3000);
    QTRY_VERIFY(!p.state->searching());
    QTRY_VERIFY(findItem(p.item, QStringLiteral("searchNoResult"))->isVisible());
    shot(p, QStringLiteral("merav_no_result"));
}

// Sources that all failed: in both layouts the status line shows the error mark, no check, the
// number of failed sources and a retry, which searches again (landscape: reached by Enter on the
// focused retry button).
void TstSearchLook::failedSourcesShown_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("portrait") << QSize(540, 960);
    QTest::newRow("landscape") << QSize(1280, 720);
}

void TstSearchLook::failedSourcesShown()
{
    QFETCH(QSize, size);
    const bool landscape = size.width() > size.height();
    Page p;
    QVERIFY(open(p, size, {}));
    // The source without rows fails as well, which makes 4 failed sources. Left to answer, it
    // would count as done with nothing found, and the line below would say 3.
    for (auto it = p.port->answers.begin(); it != p.port->answers.end(); ++it)
        it->fails = true;
    p.state->setEditorText(QStringLiteral("تەڭرىتاغ"), 8, 8);
    QMetaObject::invokeMethod(p.state, "search");
    advance(p.f, 3000);
    QTRY_VERIFY(!p.state->searching());
    QTRY_VERIFY(findItem(p.item, QStringLiteral("searchNoResult"))->isVisible());
    QQuickItem *status = findItem(p.item, QStringLiteral("statusText"));
    QTRY_VERIFY(status && status->isVisible());
    QCOMPARE(status->property("content").toString(),
             QStringLiteral("«\u2068تەڭرىتاغ\u2069» · 0 نەتىجە · 4 源 · 4 源 مەغلۇپ بولدى"));
    QVERIFY(findItem(p.item, QStringLiteral("statusFailed"))->isVisible());
    QVERIFY(!findItem(p.item, QStringLiteral("statusDone"))->isVisible());
    QQuickItem *retry = findItem(p.item, QStringLiteral("statusRetry"));
    QVERIFY(retry && retry->isVisible());
    // The retry lies inside the window and does not cover the text.
    const QRectF box = retry->mapRectToScene(retry->boundingRect());
    QVERIFY(box.left() >= 0 && box.right() <= size.width());
    QVERIFY(!box.intersects(status->mapRectToScene(status->boundingRect())));
    shot(p, landscape ? QStringLiteral("zandu_sources_failed") : QStringLiteral("merav_sources_failed"));

    // Taken before the retry so that only its own searches are counted.
    const qsizetype searches = p.port->calls.size();
    for (auto it = p.port->answers.begin(); it != p.port->answers.end(); ++it)
        it->fails = false;
    if (landscape) {
        retry->forceActiveFocus();
        p.f.click(Qt::Key_Return);
    } else {
        // Where the retry stands now that the page is still.
        QVERIFY(waitForStill(p.f.window.get()));
        const QPointF at = retry->mapRectToScene(retry->boundingRect()).center();
        QTest::mouseClick(p.f.window.get(), Qt::LeftButton, {}, at.toPoint());
    }
    // All four searches start without the clock moving, since none has to wait for a free place in
    // the pool. The clock is advanced only afterwards, to let them answer.
    QTRY_COMPARE(p.port->calls.size(), searches + 4);
    advance(p.f, 3000);
    QTRY_VERIFY(!p.state->searching());
    QVERIFY(!p.state->searchFailed());
    QTRY_VERIFY(findItem(p.item, QStringLiteral("statusDone"))->isVisible());
    QVERIFY(!findItem(p.item, QStringLiteral("statusRetry"))->isVisible());
}

void TstSearchLook::meravTyping_data()
{
    // Steps: text typed, or a key: <home>, <all> (select all), <bs> (backspace).
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::newRow("in order") << QStringList{QStringLiteral("Qeshqer")} << QStringLiteral("Qeshqer") << 7;
    // Were the caret thrown to the end after "Q", the "e" would land last and give "Qshqere". The
    // expected caret is 2, behind the two letters typed, not 7.
    QTest::newRow("at the start") << QStringList{QStringLiteral("shqer"), QStringLiteral("<home>"),
                                                 QStringLiteral("Qe")}
                                  << QStringLiteral("Qeshqer") << 2;
    QTest::newRow("backspace") << QStringList{QStringLiteral("Qeshqerr"), QStringLiteral("<bs>")}
                               << QStringLiteral("Qeshqer") << 7;
    // The first letter replaces the whole selection and the other six follow it, so the caret ends
    // at 7.
    QTest::newRow("over a selection")
        << QStringList{QStringLiteral("Kashgar"), QStringLiteral("<all>"), QStringLiteral("Qeshqer")}
        << QStringLiteral("Qeshqer") << 7;
}

// Keys typed into the portrait field reach the state as typed, the caret with them.
void TstSearchLook::meravTyping()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, text);
    QFETCH(int, caret);
    Page p;
    QVERIFY(open(p, QSize(540, 960), {}));
    QQuickItem *field = findItem(p.item, QStringLiteral("searchField"));
    QTRY_VERIFY(field->hasActiveFocus());
    // A step is compared as a whole with the key names first; any other step is typed letter by
    // letter. Letters pass through toLatin1(), which gives 0 outside Latin-1, so steps can hold
    // only Latin-1 text.
    for (const QString &step : std::as_const(steps)) {
        if (step == QLatin1String("<home>"))
            QTest::keyClick(p.f.window.get(), Qt::Key_Home);
        else if (step == QLatin1String("<all>"))
            QTest::keyClick(p.f.window.get(), Qt::Key_A, Qt::ControlModifier);
        else if (step == QLatin1String("<bs>"))
            QTest::keyClick(p.f.window.get(), Qt::Key_Backspace);
        else
            for (const QChar c : step)
                QTest::keyClick(p.f.window.get(), c.toLatin1());
    }
    QCOMPARE(field->property("text").toString(), text);
    QCOMPARE(p.state->text(), text);
    // Start and end both equal to the caret also prove that no selection is left behind, which
    // matters after select all.
    QCOMPARE(p.state->selectionStart(), caret);
    QCOMPARE(p.state->selectionEnd(), caret);
    QCOMPARE(field->property("cursorPosition").toInt(), caret);
}

void TstSearchLook::zandu()
{
    Page p;
    QVERIFY(open(p, QSize(1280, 720), {QStringLiteral("تەڭرىتاغ"), QStringLiteral("Qeshqer")}));
    QVERIFY(findItem(p.item, QStringLiteral("searchZandu")));
    // Nothing focused at open.
    QQuickItem *focused = p.f.window->activeFocusItem();
    // Only the on-screen keys are ruled out, by their "key_" names; no focus at all, or focus on
    // another item, passes.
    QVERIFY(!focused || !focused->objectName().startsWith(QStringLiteral("key_")));
    QCOMPARE(qRound(findItem(p.item, QStringLiteral("searchInputPanel"))->width()), 280);
    QCOMPARE(qRound(findItem(p.item, QStringLiteral("searchHistoryColumn"))->width()), 107);
    QVERIFY(findItem(p.item, QStringLiteral("searchIdle"))->isVisible());
    shot(p, QStringLiteral("zandu_idle"));

    QMetaObject::invokeMethod(p.state, "selectKeyword", Q_ARG(QString, QStringLiteral("تەڭرىتاغ")));
    // The first answer falls due at 1000 ms and its hits reach the model in a batch 120 ms later,
    // at 1120. The next source answers at 1500, so at 1200 there are hits while the run still goes
    // on.
    advance(p.f, 1200);
    QTRY_VERIFY(p.state->results()->count() > 0);
    QVERIFY(p.state->searching());
    QVERIFY(findItem(p.item, QStringLiteral("statusSpinner"))->isVisible());
    shot(p, QStringLiteral("zandu_searching"));

    // Brings the run to 3200 ms, past the slowest answer at 2500.
    advance(p.f, 2000);
    QTRY_VERIFY(!p.state->searching());
    QTRY_VERIFY(findItem(p.item, QStringLiteral("hitCard3")));
    auto *card = findItem(p.item, QStringLiteral("hitCard0"));
    // Sizes are given for a height of 1080 and scaled to the window: 170 * 720 / 1080 = 113.3,
    // compared as 113. The width limit below is 346.7 with one pixel allowed for rounding.
    QCOMPARE(qRound(card->height()), qRound(170 * 720.0 / 1080));
    QVERIFY(card->width() <= 520 * 720.0 / 1080 + 1);
    shot(p, QStringLiteral("zandu_results"));
}

// Keys on the on-screen keyboard: "ا", space, "و" read "ئا ئو"; two backspaces leave "ئا ";
// the arrows move between the keys; a history entry starts its search; Back closes the page.
void TstSearchLook::zanduKeyWalk()
{
    Page p;
    QVERIFY(open(p, QSize(1280, 720), {QStringLiteral("تەڭرىتاغ")}));
    // Moves the focus straight to the named item and presses Return, so the walk does not depend
    // on how the arrows would get there. The focus stays on that item afterwards unless the press
    // itself moves it.
    auto press = [&](const char *key) {
        auto *item = findItem(p.item, QString::fromUtf8(key));
        QVERIFY2(item, key);
        item->forceActiveFocus();
        p.f.click(Qt::Key_Return);
    };
    QQuickItem *caret = findItem(p.item, QStringLiteral("searchCaret"));
    QVERIFY(caret);
    press("key_ا");
    // The caret shows at the end of the read-only field's text and moves with it.
    QVERIFY(caret->isVisible() && caret->height() > 0);
    const qreal caretAfterOne = caret->x();
    // Left of "ا" in reading order comes "ە".
    p.f.click(Qt::Key_Left);
    QCOMPARE(p.f.window->activeFocusItem()->objectName(), QStringLiteral("key_ە"));
    press("key_space");
    press("key_و");
    QCOMPARE(p.state->text(), QStringLiteral("ئا ئو"));
    QCOMPARE(findItem(p.item, QStringLiteral("searchField"))->property("text").toString(),
             QStringLiteral("ئا ئو"));
    // Measured without a sign, so a move to either side counts.
    QTRY_VERIFY(qAbs(caret->x() - caretAfterOne) > 10);
    {
        // The caret stands beside the last letter typed, not over it: the letter spans from the
        // caret place before it to the one after it (the field's caret rectangles, which
        // positionToRectangle gives without the field's padding).
        QQuickItem *field = findItem(p.item, QStringLiteral("searchField"));
        // "ئا ئو" has 5 characters, so the places 4 and 5 enclose the last letter, "و".
        const int length = field->property("text").toString().size();
        QCOMPARE(field->property("cursorPosition").toInt(), length);
        QRectF before, after;
        QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, before),
                                  Q_ARG(int, length - 1));
        QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, after),
                                  Q_ARG(int, length));
        // Both rectangles are for the same place only because the cursor was just checked to be at
        // the end; their difference is then the padding alone.
        const qreal padding = field->property("cursorRectangle").toRectF().x() - after.x();
        // In right-to-left text the place after a letter lies to the left of the place before it,
        // hence min and max instead of a fixed order.
        const qreal left = std::min(before.x(), after.x()) + padding;
        const qreal right = std::max(before.x(), after.x()) + padding;
        const QRectF drawn = caret->mapRectToItem(field, QRectF(0, 0, caret->width(), caret->height()));
        // Negative when caret and letter stand apart, 0 when they touch. With a letter at 12..20,
        // a caret at 10..12 gives 0 and passes, while one at 11..13 gives 1 and fails.
        const qreal overlap = std::min(drawn.right(), right) - std::max(drawn.left(), left);
        QVERIFY2(overlap <= 0.5, qPrintable(QStringLiteral("caret %1..%2, letter %3..%4")
                                                .arg(drawn.left())
                                                .arg(drawn.right())
                                                .arg(left)
                                                .arg(right)));
    }
    shot(p, QStringLiteral("zandu_typed"));
    press("key_backspace");
    // The focus is still on the backspace key, so Return alone presses it again. The first press
    // removes "و", the second the hamza that was put before it, which leaves 3 of the 5
    // characters.
    p.f.click(Qt::Key_Return);
    QCOMPARE(p.state->text(), QStringLiteral("ئا "));

    press("historyEntry0");
    QCOMPARE(p.state->text(), QStringLiteral("تەڭرىتاغ"));
    QVERIFY(p.state->searching());
    advance(p.f, 3000);
    QTRY_VERIFY(!p.state->searching());

    // A hit opens its detail page; Back closes it, then the search page.
    p.f.context.pages.insert(ScreenPage::Detail, kitQml("TitlePage.qml"));
    // Counted with the search page on top: the hit adds one, the first Back returns to this depth
    // and the second goes one below it, to the plain page.
    const int depth = p.f.navigator.depth();
    QTRY_VERIFY(findItem(p.item, QStringLiteral("hitCard0")));
    press("hitCard0");
    QTRY_COMPARE(p.f.navigator.depth(), depth + 1);
    QCOMPARE(p.f.navigator.topRoute()->view()->objectName(), QStringLiteral("titlePage"));
    p.f.click(Qt::Key_Back);
    QTRY_COMPARE(p.f.navigator.depth(), depth);
    p.f.click(Qt::Key_Back);
    QTRY_COMPARE(p.f.navigator.depth(), depth - 1);
}

QTEST_MAIN(TstSearchLook)
#include "tst_search_look.moc"
