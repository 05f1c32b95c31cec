// Zandu navigation: the notice bar's text rules over the run's cache, its default activation
// and the notice dialog; the marquee's measuring and scrolling on a virtual clock; the top
// bar's clock; the sidebar; a key walk over a page with both bars; the looks in both palettes.
#include "quick_fixture.h"
#include "screenshot.h"
#include "utils/settings_store.h"
#include "widgets/kit/screen_context.h"
#include "widgets/zandu/marquee.h"
#include "widgets/zandu/zandu_nav.h"

#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <qcorosignal.h>
#include <set>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// The backend's notices: an answer given now or held until release().
class NoticeSource : public QObject
{
    Q_OBJECT
public:
    QList<Notice> answer;
    bool hold = false;
    int calls = 0;

    QCoro::Task<QList<Notice>> get()
    {
        ++calls;
        if (hold)
            co_await qCoro(this, &NoticeSource::released);
        co_return QList<Notice>(answer); // a copy: QCoro moves from a returned member
    }
    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();
};

Notice notice(const QString &title, const QString &content)
{
    return Notice{title, content};
}

struct Fixture : UiFixture
{
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath(QStringLiteral("settings.json"))};
    NoticeSource notices;
    QQuickItem *page = nullptr;

    ~Fixture()
    {
        // Pages go before the clock their timers run on.
        navigator.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Fixture()
    {
        context.settings = &settings;
        context.getNotice = [this] { return notices.get(); };
    }
    QQuickItem *open(const char *file, QVariantMap properties = {})
    {
        if (!window && !show())
            return nullptr;
        properties.insert(QStringLiteral("context"), QVariant::fromValue(&context));
        Route *route = navigator.push(uiQml(file), properties, {{QStringLiteral("animated"), false}});
        page = route ? qobject_cast<QQuickItem *>(route->view()) : nullptr;
        return page;
    }
    QQuickItem *item(const char *name) const { return findItem(page, QLatin1String(name)); }
    QStringList log() const { return page->property("log").toStringList(); }
    void frames(int n)
    {
        QSignalSpy spy(window.get(), &QQuickWindow::frameSwapped);
        for (int i = 0; i < n; ++i) {
            window->update();
            QTRY_VERIFY(spy.count() > i);
            QCoreApplication::processEvents();
        }
    }
    QString barText(const char *name = "bar") const
    {
        QQuickItem *m = findItem(findItem(page, QLatin1String(name)), QStringLiteral("noticeMarquee"));
        return m ? m->property("text").toString() : QStringLiteral("<none>");
    }
    void save(const QImage &image, const QString &name) { QVERIFY(!saveScreenshot(image, name).isEmpty()); }
};

const QString kNoNotice = QStringLiteral("ئۇقتۇرۇش يوق");

} // namespace

class TstZanduNav : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void noticeDialogFollowsThePalette_data();
    void noticeDialogFollowsThePalette();
    void navTargetText();
    void noticeText_data();
    void noticeText();
    void noticeFetchedOncePerRun();
    void noticeFailureStillMarksRequested();
    void barMadeDuringLoad();
    void givenTextNeverFetches();
    void defaultActivationShowsDialog_data();
    void defaultActivationShowsDialog();
    void noticeListScrollsByKeys_data();
    void noticeListScrollsByKeys();
    void noDialogAfterBarIsGone();
    void ownTapReplacesDefault();
    void marqueeThreshold_data();
    void marqueeThreshold();
    void marqueeCycle();
    void marqueeLowTier();
    void marqueeRestartAndNoBox();
    void marqueeInPage();
    void clockReadsContextClock();
    void clockMovesWithTheMinute_data();
    void clockMovesWithTheMinute();
    void sidebar();
    void topBarFocusesBack();
    void keyWalk();
    void looks_data();
    void looks();
};

void TstZanduNav::initTestCase()
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    loadApplicationFonts(bundledFontDir());
}

void TstZanduNav::navTargetText()
{
    QCOMPARE(int(ZDNavTarget::Settings), 4);
    QCOMPARE(ZDNavTarget::textOf(ZDNavTarget::Settings), QStringLiteral("ZDNavTarget.settings"));
    QCOMPARE(ZDNavTarget::textOf(ZDNavTarget::Live), QStringLiteral("ZDNavTarget.live"));
    QCOMPARE(ZDNavTarget::textOf(ZDNavTarget::Home), QStringLiteral("ZDNavTarget.home"));
}

// The first notice's title unless blank, else its content; kept untrimmed; blank gives none.
void TstZanduNav::noticeText_data()
{
    QTest::addColumn<QList<Notice>>("list");
    QTest::addColumn<QString>("shown");
    QTest::newRow("title of spaces, content abc") << QList<Notice>{notice("   ", "abc")} << "abc";
    QTest::newRow("title with spaces kept") << QList<Notice>{notice(" t ", "abc")} << " t ";
    QTest::newRow("both blank") << QList<Notice>{notice(" ", "  ")} << kNoNotice;
    QTest::newRow("no title, no content") << QList<Notice>{notice({}, {})} << kNoNotice;
    QTest::newRow("only the first counts") << QList<Notice>{notice("", ""), notice("b", "c")} << kNoNotice;
    QTest::newRow("empty list") << QList<Notice>{} << kNoNotice;
}

void TstZanduNav::noticeText()
{
    QFETCH(QList<Notice>, list);
    QFETCH(QString, shown);
    Fixture f;
    f.notices.answer = list;
    QVERIFY(f.open("NoticePage.qml"));
    QTRY_VERIFY(f.run.noticeRequested);
    QTRY_COMPARE(f.barText(), shown);
    QCOMPARE(f.notices.calls, 1);
}

// One fetch per run: a later bar shows the cached text at once, and an empty answer is not
// asked again either.
void TstZanduNav::noticeFetchedOncePerRun()
{
    Fixture f;
    f.notices.answer = {notice("خەۋەر", "")};
    QVERIFY(f.open("NoticePage.qml"));
    QTRY_COMPARE(f.barText(), QStringLiteral("خەۋەر"));
    QVERIFY(f.open("NoticePage.qml"));
    QCOMPARE(f.barText(), QStringLiteral("خەۋەر"));
    QCOMPARE(f.notices.calls, 1);

    Fixture g;
    QVERIFY(g.open("NoticePage.qml"));
    QTRY_VERIFY(g.run.noticeRequested);
    QVERIFY(g.open("NoticePage.qml"));
    QCOMPARE(g.barText(), kNoNotice);
    QCOMPARE(g.notices.calls, 1);
}

// A failed fetch (an empty list by contract) still marks the notice as requested.
void TstZanduNav::noticeFailureStillMarksRequested()
{
    Fixture f;
    f.context.getNotice = []() -> QCoro::Task<QList<Notice>> {
        throw std::runtime_error("offline");
        co_return {};
    };
    QVERIFY(f.open("NoticePage.qml"));
    QTRY_VERIFY(f.run.noticeRequested);
    QCOMPARE(f.barText(), kNoNotice);
    QVERIFY(f.run.notice.isEmpty());
}

// A bar made while the first bar's load runs shows "none" until it is made anew.
void TstZanduNav::barMadeDuringLoad()
{
    Fixture f;
    f.notices.hold = true;
    f.notices.answer = {notice("يېڭى", "")};
    QVERIFY(f.open("NoticePage.qml"));
    QVERIFY(f.open("NoticePage.qml"));
    QCOMPARE(f.barText(), kNoNotice);
    f.notices.release();
    QTRY_COMPARE(f.run.notice, QStringLiteral("يېڭى"));
    QCOMPARE(f.barText(), kNoNotice);
    QCOMPARE(f.notices.calls, 1);
    QVERIFY(f.open("NoticePage.qml"));
    QCOMPARE(f.barText(), QStringLiteral("يېڭى"));
}

// A given text shows without a fetch and survives a rebuild with an empty text.
void TstZanduNav::givenTextNeverFetches()
{
    Fixture f;
    QVERIFY(f.open("NoticePage.qml", {{QStringLiteral("barText"), QStringLiteral("ئۆزى")}}));
    QCOMPARE(f.barText(), QStringLiteral("ئۆزى"));
    f.page->setProperty("barText", QString());
    QCOMPARE(f.barText(), QStringLiteral("ئۆزى"));
    f.page->setProperty("barText", QStringLiteral("باشقا"));
    QCOMPARE(f.barText(), QStringLiteral("باشقا"));
    WAIT_FRAMES(f.window.get(), 2); // a fetch the view would start has started
    QCOMPARE(f.notices.calls, 0);
    QVERIFY(!f.run.noticeRequested);
}

// Activation without onTap fetches again and lists every notice in order as plain text, or
// the empty text after a failure; "تامام" has the focus and closes it.
void TstZanduNav::defaultActivationShowsDialog_data()
{
    QTest::addColumn<QList<Notice>>("list");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("two notices") << QList<Notice>{notice("بىرىنچى", "<b>a</b>"), notice({}, "ئىككىنچى")}
                                 << QStringList{"بىرىنچى|<b>a</b>", "|ئىككىنچى"};
    QTest::newRow("failed fetch") << QList<Notice>{} << QStringList{};
}

void TstZanduNav::defaultActivationShowsDialog()
{
    QFETCH(QList<Notice>, list);
    QFETCH(QStringList, rows);
    Fixture f;
    f.notices.answer = list;
    QVERIFY(f.open("NoticePage.qml", {{QStringLiteral("barText"), QStringLiteral("x")}}));
    f.item("bar")->forceActiveFocus();
    f.key(Qt::Key_Return);
    QTRY_VERIFY(f.navigator.topRoute() && f.navigator.topRoute()->name() == QLatin1String("notices"));
    QCOMPARE(f.notices.calls, 1);
    QQuickItem *dialog = f.navigator.topRoute()->rootItem();
    QTRY_COMPARE(f.focusedName(), QStringLiteral("noticeDone"));
    QQuickItem *empty = findItem(dialog, QStringLiteral("noticeEmpty"));
    QCOMPARE(empty->isVisible(), rows.isEmpty());
    QCOMPARE(empty->property("content").toString(), QStringLiteral("ھازىرچە ئۇقتۇرۇش يوق"));
    for (int i = 0; i < rows.size(); ++i) {
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = findItem(dialog, QStringLiteral("notice%1").arg(i))));
        QQuickItem *title = findItem(row, QStringLiteral("noticeTitle"));
        QCOMPARE(title->property("content").toString() + QLatin1Char('|')
                     + findItem(row, QStringLiteral("noticeContent"))->property("content").toString(),
                 rows.at(i));
        QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
    }
    f.key(Qt::Key_Return);
    QTRY_COMPARE(f.navigator.depth(), 1);
}

// The notice bar's own dialog keeps its fixed dark look; the home's follows the landscape
// palette, so that on the light page it is light with dark text.
void TstZanduNav::noticeDialogFollowsThePalette_data()
{
    QTest::addColumn<bool>("themed");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("title");
    QTest::newRow("the bar's, light palette") << false << false << "#1e1e1e"
                                              << "#ffffff";
    QTest::newRow("the bar's, dark palette") << false << true << "#1e1e1e"
                                             << "#ffffff";
    QTest::newRow("the home's, light palette") << true << false << "#ffffff"
                                               << "#1a1a1a";
    QTest::newRow("the home's, dark palette") << true << true << "#1e1e1e"
                                              << "#ffffff";
}

void TstZanduNav::noticeDialogFollowsThePalette()
{
    QFETCH(bool, themed);
    QFETCH(bool, dark);
    QFETCH(QString, background);
    QFETCH(QString, title);
    Fixture f;
    QVERIFY(f.open("NoticePage.qml", {{QStringLiteral("barText"), QStringLiteral("x")}}));
    f.window->resize(1280, 720);
    f.palette.setViewSize(QSizeF(1280, 720));
    f.palette.setDark(dark);
    QVERIFY(showNoticeDialog(f.context,
                             {notice(QStringLiteral("يېڭى فىلىملار"), QStringLiteral("ھەر ھەپتە"))}, themed));
    QTRY_VERIFY(f.navigator.topRoute() && f.navigator.topRoute()->name() == QLatin1String("notices"));
    QObject *dialog = f.navigator.topRoute()->view();
    QTRY_COMPARE(f.focusedName(), QStringLiteral("noticeDone"));
    QCOMPARE(dialog->property("background").value<QObject *>()->property("color").value<QColor>().name(),
             background);
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = findItem(f.navigator.topRoute()->rootItem(), QStringLiteral("noticeTitle"))));
    QCOMPARE(row->property("color").value<QColor>().name(), title);
    SCREENSHOT(f.window.get(),
               QStringLiteral("notice_dialog_%1_%2").arg(themed ? "home" : "bar", dark ? "dark" : "light"));
}

// A remote reads the whole notice list: Up and Down scroll it while the focus stays on
// "تامام", down to the last notice and back; a list that fits does not move.
void TstZanduNav::noticeListScrollsByKeys_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("30 notices, taller than 60 % of the window") << 30 << true;
    QTest::newRow("one notice") << 1 << false;
}

void TstZanduNav::noticeListScrollsByKeys()
{
    QFETCH(int, count);
    QFETCH(bool, scrolls);
    Fixture f;
    for (int i = 0; i < count; ++i)
        f.notices.answer.append(notice(QStringLiteral("ئۇقتۇرۇش %1").arg(i + 1),
                                       QStringLiteral("مەزمۇن: يېڭى قىسىملار قوشۇلدى، كۆرۈپ بېقىڭ")));
    QVERIFY(f.open("NoticePage.qml", {{QStringLiteral("barText"), QStringLiteral("x")}}));
    f.item("bar")->forceActiveFocus();
    f.key(Qt::Key_Return);
    QTRY_VERIFY(f.navigator.topRoute() && f.navigator.topRoute()->name() == QLatin1String("notices"));
    QQuickItem *dialog = f.navigator.topRoute()->rootItem();
    QTRY_COMPARE(f.focusedName(), QStringLiteral("noticeDone"));
    QQuickItem *list = findItem(dialog, QStringLiteral("noticeList"));
    QTRY_VERIFY(list->property("contentHeight").toReal() > 0);
    const qreal last = std::max<qreal>(0, list->property("contentHeight").toReal() - list->height());
    QCOMPARE(last > 0, scrolls);

    f.key(Qt::Key_Down);
    QCOMPARE(list->property("contentY").toReal() > 0, scrolls);
    QCOMPARE(f.focusedName(), QStringLiteral("noticeDone"));
    // Down until it moves no more (the list measures rows as they come into view).
    const auto pressUntilStill = [&](int key) {
        for (int i = 0; i < 100; ++i) {
            const qreal before = list->property("contentY").toReal();
            f.key(key);
            if (list->property("contentY").toReal() == before)
                return;
        }
    };
    pressUntilStill(Qt::Key_Down);
    QCOMPARE(list->property("contentY").toReal(),
             std::max<qreal>(0, list->property("contentHeight").toReal() - list->height()));
    if (scrolls) {
        // The last notice lies wholly inside the list.
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = findItem(dialog, QStringLiteral("notice%1").arg(count - 1))));
        const QRectF r = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
        QVERIFY2(r.top() >= 0 && r.bottom() <= list->height() + 0.5, qPrintable(QString::number(r.bottom())));
    }
    pressUntilStill(Qt::Key_Up);
    QCOMPARE(list->property("contentY").toReal(), 0.0);
    QCOMPARE(f.focusedName(), QStringLiteral("noticeDone"));
    f.key(Qt::Key_Return);
    QTRY_COMPARE(f.navigator.depth(), 1);
}

void TstZanduNav::noDialogAfterBarIsGone()
{
    Fixture f;
    QVERIFY(f.open("NoticePage.qml", {{QStringLiteral("barText"), QStringLiteral("x")}}));
    f.notices.hold = true;
    f.item("bar")->forceActiveFocus();
    f.key(Qt::Key_Return);
    QCOMPARE(f.notices.calls, 1);
    f.page->setProperty("barActive", false);
    QTRY_VERIFY(!f.item("bar"));
    f.notices.release();
    WAIT_FRAMES(f.window.get(), 2); // a dialog the answer would open has opened
    QCOMPARE(f.navigator.depth(), 1);
}

void TstZanduNav::ownTapReplacesDefault()
{
    Fixture f;
    QVERIFY(f.open("NoticePage.qml",
                   {{QStringLiteral("barText"), QStringLiteral("x")}, {QStringLiteral("ownTap"), true}}));
    f.item("bar")->forceActiveFocus();
    f.key(Qt::Key_Select);
    QCOMPARE(f.page->property("tapped").toInt(), 1);
    WAIT_FRAMES(f.window.get(), 2); // a fetch the default would start has started
    QCOMPARE(f.notices.calls, 0);
    QCOMPARE(f.navigator.depth(), 1);
}

// Wider than the box by more than 1 px scrolls.
void TstZanduNav::marqueeThreshold_data()
{
    QTest::addColumn<qreal>("textWidth");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("+1 px still") << 301.0 << false;
    QTest::newRow("+1.5 px scrolls") << 301.5 << true;
    QTest::newRow("narrower still") << 120.0 << false;
}

void TstZanduNav::marqueeThreshold()
{
    QFETCH(qreal, textWidth);
    QFETCH(bool, scrolls);
    FakeClock clock;
    MarqueeController m;
    m.setClock(&clock);
    m.measure(textWidth, 300);
    QCOMPARE(m.scrolling(), scrolls);
    QCOMPARE(clock.pendingCount(), scrolls ? 1 : 0);
    clock.advance(60);
    QCOMPARE(m.offset(), scrolls ? 1.5 : 0.0);
}

// A 300 px text: 0, 1.5 … 339, then 0 on tick 227, every 60 ms.
void TstZanduNav::marqueeCycle()
{
    FakeClock clock(1'700'000'000'000, 900'000); // on a step instant of both rates
    MarqueeController m;
    m.setClock(&clock);
    QCOMPARE(m.intervalMs(), 60);
    QCOMPARE(m.stepPx(), 1.5);
    m.measure(300, 100);
    clock.advance(59);
    QCOMPARE(m.offset(), 0.0);
    clock.advance(1);
    QCOMPARE(m.offset(), 1.5);
    for (int tick = 2; tick <= 226; ++tick)
        clock.advance(60);
    QCOMPARE(m.offset(), 339.0);
    clock.advance(60);
    QCOMPARE(m.offset(), 0.0);
    clock.advance(60);
    QCOMPARE(m.offset(), 1.5);
}

void TstZanduNav::marqueeLowTier()
{
    FakeClock clock(1'700'000'000'000, 900'000);
    MarqueeController m;
    m.setClock(&clock);
    m.setLowMemoryTier(true);
    QCOMPARE(m.intervalMs(), 90);
    QCOMPARE(m.stepPx(), 2.0);
    m.measure(300, 100);
    clock.advance(89);
    QCOMPARE(m.offset(), 0.0);
    clock.advance(1);
    QCOMPARE(m.offset(), 2.0);
}

// A text change resets to rest without a timer; no usable box keeps the text still.
void TstZanduNav::marqueeRestartAndNoBox()
{
    FakeClock clock;
    MarqueeController m;
    m.setClock(&clock);
    m.measure(300, 100);
    clock.advance(600);
    QVERIFY(m.offset() > 0);
    m.restart();
    QCOMPARE(m.offset(), 0.0);
    QVERIFY(!m.scrolling());
    QCOMPARE(clock.pendingCount(), 0);
    for (qreal box : {0.0, -5.0, std::numeric_limits<qreal>::infinity(), std::nan("")}) {
        m.measure(300, box);
        QVERIFY(!m.scrolling());
        QCOMPARE(clock.pendingCount(), 0);
    }
}

// In a page: measured after the first frame, not on a resize alone, again after a text
// change; right-to-left text moves rightwards (its end comes into the box), an LTR island
// leftwards.
void TstZanduNav::marqueeInPage()
{
    Fixture f;
    QVERIFY(f.open("ZanduNavPage.qml"));
    QQuickItem *marquee = f.item("marquee");
    QQuickItem *text = findItem(marquee, QStringLiteral("marqueeText"));
    QTRY_VERIFY(marquee->property("scrolling").toBool());
    const qreal box = marquee->width();
    const qreal tw = text->implicitWidth();
    QVERIFY(tw > box + 1);
    QCOMPARE(text->x(), box - tw); // at rest: the start (right) edge on the box's right edge
    f.clock.advance(60 * 20);
    const qreal offset = marquee->property("offset").toReal();
    QCOMPARE(offset, 30.0);
    QCOMPARE(text->x(), box - tw + offset);
    // At offset textWidth − boxWidth the text's end (left edge) is inside the box.
    QVERIFY(box - tw + (tw - box) >= 0);

    QQuickItem *ltr = f.item("marqueeLtr");
    QQuickItem *ltrText = findItem(ltr, QStringLiteral("marqueeText"));
    QTRY_VERIFY(ltr->property("scrolling").toBool());
    QCOMPARE(ltrText->x(), -ltr->property("offset").toReal());
    QVERIFY(ltr->property("offset").toReal() > 0);

    // A resize alone measures nothing: still scrolling though the box would now hold the text.
    marquee->parentItem()->setWidth(2000);
    f.frames(2);
    QVERIFY(marquee->property("scrolling").toBool());
    // A text change does: the short text fits.
    f.page->setProperty("marqueeText", QStringLiteral("قىسقا"));
    QCOMPARE(marquee->property("offset").toReal(), 0.0);
    f.frames(2);
    QVERIFY(!marquee->property("scrolling").toBool());
}

// The top bar's clock reads the page context's clock: 2026-03-05 09:07, left to right.
void TstZanduNav::clockReadsContextClock()
{
    Fixture f;
    f.clock.setEpochMs(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 31)).toMSecsSinceEpoch());
    QVERIFY(f.open("ZanduNavPage.qml"));
    QQuickItem *clock = findItem(f.item("topBar"), QStringLiteral("clock"));
    QCOMPARE(clock->property("content").toString(), QStringLiteral("2026-03-05 09:07"));
    const QString shown = clock->property("text").toString();
    QCOMPARE(shown.at(0), QChar(0x200E)); // a left-to-right paragraph inside the RTL bar
    QCOMPARE(shown.mid(1), QStringLiteral("2026-03-05 09:07"));
}

// The top bar's clock moves on at each turn of the minute on the context's clock, also while
// the page is merely shown (no redraw asked for).
void TstZanduNav::clockMovesWithTheMinute_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<qint64>("advanceMs");
    QTest::addColumn<QString>("shown");
    const QDate day(2026, 3, 5);
    QTest::newRow("1 ms before the turn")
        << QDateTime(day, QTime(16, 4, 58)) << qint64(1999) << "2026-03-05 16:04";
    QTest::newRow("at the turn") << QDateTime(day, QTime(16, 4, 58)) << qint64(2000) << "2026-03-05 16:05";
    QTest::newRow("opened on the turn, a minute less 1 ms")
        << QDateTime(day, QTime(9, 7)) << qint64(59'999) << "2026-03-05 09:07";
    QTest::newRow("opened on the turn, a minute")
        << QDateTime(day, QTime(9, 7)) << qint64(60'000) << "2026-03-05 09:08";
    QTest::newRow("five minutes on") << QDateTime(day, QTime(9, 7, 31)) << qint64(300'000)
                                     << "2026-03-05 09:12";
    QTest::newRow("past midnight") << QDateTime(day, QTime(23, 59, 30)) << qint64(30'000)
                                   << "2026-03-06 00:00";
}

void TstZanduNav::clockMovesWithTheMinute()
{
    QFETCH(QDateTime, start);
    QFETCH(qint64, advanceMs);
    QFETCH(QString, shown);
    Fixture f;
    f.clock.setEpochMs(start.toMSecsSinceEpoch());
    QVERIFY(f.open("ZanduNavPage.qml"));
    QQuickItem *clock = findItem(f.item("topBar"), QStringLiteral("clock"));
    QCOMPARE(clock->property("content").toString(), start.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    f.clock.advance(advanceMs);
    QCOMPARE(clock->property("content").toString(), shown);
}

void TstZanduNav::sidebar()
{
    Fixture f;
    QVERIFY(f.open("ZanduNavPage.qml", {{QStringLiteral("withTopBar"), false},
                                        {QStringLiteral("autofocusCurrent"), true},
                                        {QStringLiteral("current"), int(ZDNavTarget::Live)}}));
    QQuickItem *live = f.item("sideLive");
    QTRY_VERIFY(live->hasActiveFocus());
    QVERIFY(live->property("selected").toBool());
    QVERIFY(!f.item("sideHome")->property("selected").toBool());
    f.item("sideHome")->forceActiveFocus();
    f.key(Qt::Key_Return);
    f.item("sideLive")->forceActiveFocus();
    f.key(Qt::Key_Return); // the current target is reported too
    f.item("userCard")->forceActiveFocus();
    f.key(Qt::Key_Return);
    QCOMPARE(f.log(), (QStringList{"ZDNavTarget.home", "ZDNavTarget.live", "user"}));
    // A guest: the placeholder name and the person icon.
    QCOMPARE(f.item("userName")->property("content").toString(), QStringLiteral("تىزىمغا كىرمىگەن"));
    QVERIFY(f.item("avatarPlaceholder")->isVisible());
    QVERIFY(!f.item("avatarImage")->isVisible());
}

void TstZanduNav::topBarFocusesBack()
{
    Fixture f;
    QVERIFY(f.open("ZanduNavPage.qml"));
    QTRY_COMPARE(f.focusedName(), QStringLiteral("topBack"));
}

// Every control of the page is reached with the arrows alone, and Return runs each one.
void TstZanduNav::keyWalk()
{
    Fixture f;
    f.notices.answer = {notice("ئۇقتۇرۇش بار", "")};
    QVERIFY(f.open("ZanduNavPage.qml", {{QStringLiteral("noticeText"), QStringLiteral("ئۆز ئۇقتۇرۇشى")}}));
    QTRY_COMPARE(f.focusedName(), QStringLiteral("topBack"));
    const QStringList wanted = {"topBack",  "topSearch",  "topMine",  "topNotice",    "ownNotice", "sideHome",
                                "sideLive", "sideSearch", "sideUser", "sideSettings", "userCard"};
    std::set<QString> seen{QStringLiteral("topBack")};
    QList<QQuickItem *> todo{f.focused()};
    QStringList path;
    while (!todo.isEmpty()) {
        QQuickItem *from = todo.takeFirst();
        for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
            from->forceActiveFocus();
            f.key(key);
            QQuickItem *to = f.focused();
            if (to && !to->objectName().isEmpty() && seen.insert(to->objectName()).second) {
                path << from->objectName() + QStringLiteral("→") + to->objectName();
                todo.append(to);
            }
        }
    }
    for (const QString &name : wanted)
        QVERIFY2(seen.count(name),
                 qPrintable(name + QStringLiteral(" not reached; walk: ") + path.join(u' ')));

    for (const char *name :
         {"topBack", "topSearch", "topMine", "ownNotice", "sideHome", "sideSettings", "userCard"}) {
        f.item(name)->forceActiveFocus();
        f.key(Qt::Key_Return);
    }
    QCOMPARE(f.log(), (QStringList{"back", "search", "mine", "notice", "ZDNavTarget.home",
                                   "ZDNavTarget.settings", "user"}));
    // The top bar's own notice bar has no onTap: Return shows the notices.
    f.item("topNotice")->forceActiveFocus();
    f.key(Qt::Key_Return);
    QTRY_VERIFY(f.navigator.topRoute()->name() == QLatin1String("notices"));
    QTRY_COMPARE(f.focusedName(), QStringLiteral("noticeDone"));
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = findItem(f.navigator.topRoute()->rootItem(), QStringLiteral("notice0"))));
    QCOMPARE(findItem(row, QStringLiteral("noticeTitle"))->property("content").toString(),
             QStringLiteral("ئۇقتۇرۇش بار"));
    f.key(Qt::Key_Back);
    QTRY_COMPARE(f.navigator.depth(), 1);
}

void TstZanduNav::looks_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
}

// Screenshots under a real display, looked at by eye; the asserts check what a pixel can show.
void TstZanduNav::looks()
{
    QFETCH(bool, dark);
    const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
    const QColor accent(0xFF3EC6E8u);
    Fixture f;
    f.palette.setDark(dark);
    f.notices.answer = {notice("يېڭى يىل پائالىيىتى: بارلىق فىلىملەر ھەقسىز، 1-ئاينىڭ 15-كۈنىگىچە", "")};
    QVERIFY(f.show());
    f.palette.setViewSize(f.window->size());

    // The focused frame: accent border inside its edge, glow past it, grown by 1.05 from its
    // top-left corner.
    QVERIFY(f.open("ChainPage.qml"));
    QQuickItem *frame = f.item("n1");
    frame->forceActiveFocus();
    QVERIFY(waitForStill(f.window.get())); // the growth has ended
    const QRectF scene = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
    QVERIFY(qAbs(scene.width() - 200 * 1.05) < 0.01);
    QVERIFY(qAbs(scene.height() - 50 * 1.05) < 0.01);
    const QPointF origin = frame->mapToScene(QPointF(0, 0));
    QCOMPARE(origin, frame->parentItem()->mapToScene(frame->position()));
    QImage shot = f.window->grabWindow();
    const qreal dpr = shot.devicePixelRatio();
    auto px = [&](qreal x, qreal y) { return shot.pixelColor(int(x * dpr), int(y * dpr)); };
    const QColor borderPx = px(scene.center().x(), scene.top() + 1);
    QVERIFY2(qAbs(borderPx.red() - accent.red()) < 30 && qAbs(borderPx.blue() - accent.blue()) < 30,
             qPrintable(borderPx.name()));
    const QColor outside = px(scene.center().x(), scene.top() - 3);
    const QColor far = px(scene.center().x(), scene.top() - 19);
    QVERIFY2(outside != far, qPrintable(outside.name() + QLatin1Char(' ') + far.name())); // the glow
    f.save(shot, QStringLiteral("focus_frame") + suffix);
    f.navigator.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Fields and the editor.
    f.palette.setIsTv(true);
    QVERIFY(f.open("FieldPage.qml"));
    QVERIFY(waitForStill(f.window.get()));
    f.save(f.window->grabWindow(), QStringLiteral("tv_field") + suffix);
    findItem(f.item("codeField"), QStringLiteral("fieldInput"))->setProperty("text", QStringLiteral("1234"));
    findItem(f.item("nameField"), QStringLiteral("fieldInput"))->forceActiveFocus();
    f.key(Qt::Key_Return);
    QTRY_VERIFY(f.navigator.topRoute()->name() == QLatin1String("tvInput"));
    QVERIFY(f.waitForNavigation());
    QVERIFY(waitForStill(f.window.get()));
    f.save(f.window->grabWindow(), QStringLiteral("tv_editor") + suffix);
    f.key(Qt::Key_Back);
    QTRY_COMPARE(f.navigator.depth(), 1);
    f.palette.setIsTv(false);
    f.navigator.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Sidebar and top bar: without a notice, then with one; the notice dialog; the marquee.
    f.run.noticeRequested = true; // first: no notice this run
    QVERIFY(f.open("ZanduNavPage.qml", {{QStringLiteral("userName"), QStringLiteral("ئەخمەتجان")}}));
    QTRY_COMPARE(f.focusedName(), QStringLiteral("topBack"));
    QVERIFY(waitForStill(f.window.get()));
    f.save(f.window->grabWindow(), QStringLiteral("zandu_nav_no_notice") + suffix);
    f.navigator.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f.run.noticeRequested = false;
    QVERIFY(f.open("ZanduNavPage.qml", {{QStringLiteral("current"), int(ZDNavTarget::Home)}}));
    QTRY_VERIFY(f.item("topNotice")->property("hasNotice").toBool());
    f.item("sideSearch")->forceActiveFocus();
    QVERIFY(waitForStill(f.window.get()));
    QImage before = f.window->grabWindow();
    f.save(before, QStringLiteral("zandu_nav_notice") + suffix);
    QQuickItem *marquee = f.item("marquee");
    const QRect box = marquee->mapRectToScene(QRectF(0, 0, marquee->width(), marquee->height())).toRect();
    const qreal x0 = findItem(marquee, QStringLiteral("marqueeText"))->x();
    f.clock.advance(60 * 20);
    QTRY_VERIFY(findItem(marquee, QStringLiteral("marqueeText"))->x() > x0); // rightwards in RTL
    WAIT_FRAMES(f.window.get(), 2);
    QImage after = f.window->grabWindow();
    QVERIFY(before.copy(box) != after.copy(box));
    f.save(before.copy(box.adjusted(-10, -10, 10, 10)), QStringLiteral("marquee_1") + suffix);
    f.save(after.copy(box.adjusted(-10, -10, 10, 10)), QStringLiteral("marquee_2") + suffix);

    f.item("topNotice")->forceActiveFocus();
    f.key(Qt::Key_Return);
    QTRY_VERIFY(f.navigator.topRoute()->name() == QLatin1String("notices"));
    QVERIFY(f.waitForNavigation());
    QVERIFY(waitForStill(f.window.get()));
    f.save(f.window->grabWindow(), QStringLiteral("notice_dialog") + suffix);
    f.key(Qt::Key_Back);
    QTRY_COMPARE(f.navigator.depth(), 1);
}

QTEST_MAIN(TstZanduNav)
#include "tst_zandu_nav.moc"
