// The programme-guide controls: the now card's cases, which rows are replayable, the one
// automatic scroll on a real ListView (row before the live one, clamped), and a page-owned
// list state fed by the real guide client on the demo guide with virtual time.
#include "demo_guide.h"
#include "fake_clock.h"
#include "fake_frames.h"
#include "guide/epg_service.h"
#include "widgets/guide/epg_panel.h"
#include "widgets/zandu/zandu.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <memory>

// Checks the guide controls from plain functions up to a live view. Programmes come from hours()
// or from the guide client, enter the list state through setPrograms() together with an explicit
// time, and are judged by the live row and by how far the list has moved. A jump that
// setPrograms() asks for is carried out in runFrame(), so the list tests run a frame before they
// read the offset. Frames are declared before the state and the state before its window, so that
// each outlives what points to it.
Q_IMPORT_QML_PLUGIN(Vorlu_WidgetsPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

// A fixed day: together with the times handed in by each test it makes the results independent of
// when the test runs.
const QDate kDay(2024, 5, 7);

// Local time, since no time zone is given; the clock texts expected from the now card are in the
// same local time.
QDateTime at(int h, int m, int s = 0)
{
    return QDateTime(kDay, QTime(h, m, s));
}

// Hour-long programmes from `fromHour`, `count` of them; those before `pastUntil` carry a
// recording.
EpgProgramList hours(int fromHour, int count, int recordedUntil = -1)
{
    QList<EpgProgram> out;
    for (int i = 0; i < count; ++i) {
        const int h = fromHour + i;
        std::optional<QString> url;
        // The limit is exclusive, and the default of -1 is below each hour, so no programme gets
        // an address. With 24 they all do.
        if (h < recordedUntil)
            url = QStringLiteral("http://demo/replay/%1.m3u8").arg(h);
        // QTime has no hour 24, so the programme that starts at 23:00 ends at 00:00 of the next
        // day. The titles carry the hour: hours(8, 3) gives P8, P9 and P10.
        out << EpgProgram(QStringLiteral("P%1").arg(h), at(h, 0),
                          h + 1 < 24 ? at(h + 1, 0) : QDateTime(kDay.addDays(1), QTime(0, 0)), url);
    }
    // Each call makes a new shared list, even for equal arguments. The identity of this object
    // matters to callers that compare the pointers.
    return std::make_shared<const QList<EpgProgram>>(out);
}

// A window with one EpgScheduleList of a state the test owns.
struct ListWindow
{
    ZDPalette palette{nullptr};
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;

    explicit ListWindow(EpgScheduleListState &state, bool large = false)
    {
        ZDPalette::setInstance(&palette);
        engine.addImportPath(QStringLiteral("qrc:/"));
        // A local file is loaded synchronously, so the component can be asked for readiness on the
        // next line without waiting.
        QQmlComponent c(&engine, QUrl::fromLocalFile(QStringLiteral(UI_QML_DIR "/EpgListPage.qml")));
        if (!c.isReady()) {
            qWarning() << c.errorString();
            // Leaves the window null. The tests check for that before they call anything else
            // here, because the methods below use the window unchecked.
            return;
        }
        // The state is handed over as an initial property, so it is set before the page's creation
        // completes and its handlers run.
        QVariantMap init{{QStringLiteral("listState"), QVariant::fromValue(&state)},
                         {QStringLiteral("large"), large}};
        window.reset(qobject_cast<QQuickWindow *>(c.createWithInitialProperties(init)));
        if (!window)
            qWarning() << c.errorString();
    }
    QQuickItem *list() const { return window->property("list").value<QQuickItem *>(); }
    void scrollToTop()
    {
        QQuickItem *l = list();
        // The top of a ListView is not always 0: originY can move as rows are made and dropped,
        // and the top margin lies before it. With this value offset() gives 0.
        l->setProperty("contentY", l->property("originY").toDouble() - l->property("topMargin").toDouble());
    }
    // The offset from the list's top, its top margin excluded.
    double offset() const
    {
        QQuickItem *l = list();
        return l->property("contentY").toDouble() - l->property("originY").toDouble()
               + l->property("topMargin").toDouble();
    }
};

} // namespace

class TstEpgPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nowCard_data()
    {
        QTest::addColumn<EpgProgramList>("programs");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("times");
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("next");

        // A null string compares equal to an empty one, so this stands for each text the card
        // should leave out.
        const QString none;
        const EpgProgramList empty = std::make_shared<const QList<EpgProgram>>();
        const EpgProgramList day = hours(8, 3); // 08-09, 09-10, 10-11
        QList<EpgProgram> gapped{EpgProgram(QStringLiteral("Morning"), at(8, 0), at(9, 0)),
                                 EpgProgram(QStringLiteral("Noon"), at(12, 0), at(12, 30))};
        const EpgProgramList gap = std::make_shared<const QList<EpgProgram>>(gapped);
        QTest::newRow("loading, empty")
            << empty << at(9, 0) << true << QStringLiteral("پروگرامما يۈكلىنىۋاتىدۇ…") << none << none
            << false << none;
        // The same input as the row above apart from the loading flag: with no programmes, the
        // flag alone picks the message.
        QTest::newRow("empty") << empty << at(9, 0) << false << QStringLiteral("پروگرامما ئۇچۇرى يوق") << none
                               << none << false << none;
        // 11:00 is the exact end of P10. The end does not belong to a programme, so nothing is
        // live and nothing is to come.
        QTest::newRow("all ended") << day << at(11, 0) << false << QStringLiteral("بۈگۈنكى پروگرامما تۈگىدى")
                                   << none << none << false << none;
        // With nothing live, the coming programme takes the card itself, and the next line stays
        // empty although P9 follows.
        QTest::newRow("before the first") << day << at(7, 30) << false << none << QStringLiteral("P8")
                                          << QStringLiteral("08:00-09:00") << false << none;
        QTest::newRow("in a gap") << gap << at(10, 0) << false << none << QStringLiteral("Noon")
                                  << QStringLiteral("12:00-12:30") << false << none;
        QTest::newRow("live, no next") << day << at(10, 30) << false << none << QStringLiteral("P10")
                                       << QStringLiteral("10:00-11:00") << true << none;
        // 9:00 is both the end of P8 and the start of P9. The start counts and the end does not,
        // so P9 is live and P10 is next.
        QTest::newRow("live and next")
            << day << at(9, 0) << false << none << QStringLiteral("P9") << QStringLiteral("09:00-10:00")
            << true << QStringLiteral("كېيىنكى：P10");
        // The loading flag changes nothing once there are programmes: the card shows P8 and no
        // message.
        QTest::newRow("loading with data")
            << day << at(8, 15) << true << none << QStringLiteral("P8") << QStringLiteral("08:00-09:00")
            << true << QStringLiteral("كېيىنكى：P9");
    }
    void nowCard()
    {
        QFETCH(EpgProgramList, programs);
        QFETCH(QDateTime, now);
        QFETCH(bool, loading);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(QString, times);
        QFETCH(bool, live);
        QFETCH(QString, next);
        const EpgNowInfo info = EpgNowInfo::describe(*programs, now, loading);
        QCOMPARE(info.message, message);
        QCOMPARE(info.hasProgram, !title.isEmpty());
        QCOMPARE(info.title, title);
        QCOMPARE(info.timeRange, times);
        QCOMPARE(info.live, live);
        QCOMPARE(info.nextLine, next);
        // The next line's colon is U+FF1A.
        if (!next.isEmpty())
            QCOMPARE(info.nextLine.at(7), QChar(0xFF1A));
    }

    void replayable_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<bool>("action");
        QTest::addColumn<bool>("replayable");
        QTest::newRow("past, no address") << at(10, 0) << false << true << false;
        QTest::newRow("past, address, no action") << at(10, 0) << true << false << false;
        QTest::newRow("live, address") << at(9, 30) << true << true << false;
        QTest::newRow("future, address") << at(8, 0) << true << true << false;
        // At 10:00 sharp the 09:00-10:00 row has stopped being live and can already be replayed.
        QTest::newRow("at its exact end: past") << at(10, 0) << true << true << true;
        QTest::newRow("past, address, action") << at(11, 0) << true << true << true;
    }
    // Row 1 is 09:00-10:00.
    void replayable()
    {
        QFETCH(QDateTime, now);
        QFETCH(bool, recorded);
        QFETCH(bool, action);
        QFETCH(bool, replayable);
        EpgScheduleListState state(nullptr);
        // Watches the model's signals and indexes while the state changes, and reports a broken
        // model contract as a test failure.
        QAbstractItemModelTester tester(&state);
        QList<EpgProgram> got;
        if (action)
            state.setReplayAction([&](const EpgProgram &p) { got << p; });
        // The action is set before the programmes here. Hours 8 to 11 make four rows, so row 1 is
        // P9; the limit of 24 gives them all an address.
        state.setPrograms(hours(8, 4, recorded ? 24 : -1), now, false);
        const QModelIndex row = state.index(1);
        QCOMPARE(state.data(row, EpgScheduleListState::ReplayableRole).toBool(), replayable);
        QCOMPARE(state.data(row, EpgScheduleListState::LiveRole).toBool(),
                 now >= at(9, 0) && now < at(10, 0));
        // Called for rows that cannot be replayed as well: the state itself has to refuse them,
        // and the action must not run.
        state.replay(1);
        QCOMPARE(got.size(), replayable ? 1 : 0);
        if (replayable)
            QCOMPARE(got.first().title(), QStringLiteral("P9"));
    }

    void offsetFor_data()
    {
        QTest::addColumn<int>("live");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("offset"); // -1: no jump
        // One row is kept above the live one: (5 - 1) * 58 = 232.
        QTest::newRow("index 5") << 5 << 1000.0 << 232.0;
        QTest::newRow("index 1") << 1 << 1000.0 << 0.0;
        // No row lies before the first one, so the answer is no jump at all, which differs from
        // the jump to 0 for index 1.
        QTest::newRow("index 0") << 0 << 1000.0 << -1.0;
        QTest::newRow("none live") << -1 << 1000.0 << -1.0;
        // 19 * 58 = 1102 is more than the list can move, so the result is held at 800.
        QTest::newRow("near the end") << 20 << 800.0 << 800.0;
        // 2 * 58 = 116, but a list that fits its view cannot move: the limit of 0 wins.
        QTest::newRow("short list") << 3 << 0.0 << 0.0;
    }
    void offsetFor()
    {
        QFETCH(int, live);
        QFETCH(double, max);
        QFETCH(double, offset);
        const std::optional<double> got = EpgScheduleListState::offsetFor(live, 58, max);
        // An empty result becomes -1, which no real offset can equal.
        QCOMPARE(got.value_or(-1), offset);
    }

    // A real ListView of 58 px rows: the jump, its clamp at the end, none at index 0, and
    // nothing while loading an empty list.
    void scrollsOnARealList_data()
    {
        QTest::addColumn<int>("liveRow");
        QTest::addColumn<double>("offset"); // -1: the greatest offset
        QTest::newRow("index 5") << 5 << 232.0;
        QTest::newRow("index 1") << 1 << 0.0;
        QTest::newRow("index 0") << 0 << 0.0;
        QTest::newRow("near the end") << 23 << -1.0;
    }
    void scrollsOnARealList()
    {
        QFETCH(int, liveRow);
        QFETCH(double, offset);
        FakeFrames frames;
        EpgScheduleListState state(&frames);
        ListWindow w(state);
        QVERIFY(w.window);
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        // The list has made itself known to the state by now; without a view there would be
        // nothing to scroll when the programmes arrive.
        QCOMPARE(state.view(), w.list());
        // The programmes start at hour 0, so row and hour are the same number, and half past the
        // hour is inside the row.
        state.setPrograms(hours(0, 24), at(liveRow, 30), false);
        QCOMPARE(state.liveIndex(), liveRow);
        frames.runFrame();
        // True for index 0 too, where the list does not move: it tells that the one chance was
        // used, not that a jump took place.
        QVERIFY(state.autoScrolled());
        QQuickItem *list = w.list();
        // offset() counts from the top margin, so the greatest offset includes both margins; the
        // lower one is taken to be as large as the upper.
        const double max = list->property("contentHeight").toDouble()
                           + 2 * list->property("topMargin").toDouble() - list->height();
        QCOMPARE(w.offset(), offset < 0 ? max : offset);
        // Makes sure that the last case really is clamped: row 23 would ask for 22 * 58 = 1276,
        // which has to be more than the list can give.
        QVERIFY(offset >= 0 || max < (liveRow - 1) * 58);
    }

    void spinnerAndEmptyDoNotScroll()
    {
        FakeFrames frames;
        EpgScheduleListState state(&frames);
        ListWindow w(state);
        QVERIFY(w.window);
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        state.setPrograms(std::make_shared<const QList<EpgProgram>>(), at(10, 0), true);
        QVERIFY(state.showSpinner());
        frames.runFrame();
        // An empty list that is still loading must not use up the one automatic scroll, or the
        // programmes that follow would stay at the top.
        QVERIFY(!state.autoScrolled());
        // The same list object goes in again and only the loading flag changes; that alone has to
        // swap the spinner for the text.
        state.setPrograms(state.programs(), at(10, 0), false);
        QVERIFY(state.showEmptyText());
        QVERIFY(!state.showSpinner());
        QCOMPARE(frames.pending(), 0);
    }

    // The real guide client on the demo guide feeds a page-owned list: within 10 minutes the
    // same object (no scroll on a new `now`); after 10 minutes a new object scrolls again; a
    // layout switch keeps the state and its place; a day without a live row does not scroll.
    void demoGuideThroughAPageState()
    {
        TestHttpServer server;
        demo::installGuide(server);
        QVERIFY(server.listen());
        FakeClock clock(at(12, 10).toMSecsSinceEpoch());
        EpgService epg(EpgService::Options{server.baseUrl(), QStringLiteral("https://guide-site.test/")},
                       clock);
        FakeFrames frames;
        EpgScheduleListState state(&frames);
        QAbstractItemModelTester tester(&state);
        ListWindow w(state);
        QVERIFY(w.window);
        // Kept low so that the list has room to move: 15 rows of 58 px are 870 px, and the jump to
        // 290 is not cut short by the end.
        w.window->resize(540, 300);
        w.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));

        // Waits for the guide and passes it on as a page would. The time given to the state is the
        // clock's even when another date is asked for, so the rows of a past day have all ended.
        const auto load = [&](std::optional<QDateTime> date = {}) {
            const EpgProgramList day = QCoro::waitFor(epg.guide(3, date));
            state.setPrograms(day, clock.now(), false);
            return day;
        };
        const EpgProgramList first = load();
        QCOMPARE(first->size(), 15);
        frames.runFrame();
        // 12:10 is in row 6 (12:00-13:30): the view shows row 5 at its top.
        QCOMPARE(state.liveIndex(), 6);
        QCOMPARE(w.offset(), 5 * 58.0);

        w.scrollToTop();
        clock.advance(9 * 60 * 1000);
        // Compares the pointers, not the contents: at 12:19 the client still hands out the list it
        // gave at 12:10.
        QCOMPARE(load(), first);
        // The same object with a later time asks for no frame, so a viewer who has scrolled away
        // is not pulled back.
        QCOMPARE(frames.pending(), 0);
        frames.runFrame();
        QCOMPARE(w.offset(), 0.0);

        // Now 12:20, exactly 10 minutes after the first load: the limit itself already counts as
        // expired. Row 6 is still live, so the same offset is expected again.
        clock.advance(60 * 1000);
        const EpgProgramList second = load();
        QVERIFY(second != first);
        // The new object gives the state a new chance to scroll, which is not used until the frame
        // runs.
        QVERIFY(!state.autoScrolled());
        frames.runFrame();
        QCOMPARE(w.offset(), 5 * 58.0);

        // Layout switch: the view goes and comes back (large rows); the state and its place stay.
        w.window->setProperty("shown", false);
        QVERIFY(!state.view());
        w.window->setProperty("large", true);
        w.window->setProperty("shown", true);
        QVERIFY(state.view());
        // Still set from before the switch, so the new view's position does not count as a second
        // automatic scroll.
        QVERIFY(state.autoScrolled());
        frames.runFrame();
        // The place is kept as a row, not as pixels: row 5 is at the top again, at five times the
        // new row height.
        const double large = w.list()->property("rowHeight").toDouble();
        // Row heights of 74·s: the view keeps whole pixels.
        QVERIFY2(qAbs(w.offset() - 5 * large) < 1, qPrintable(QString::number(w.offset())));

        // Another day (a past one): no live row, no jump.
        w.scrollToTop();
        load(clock.now().addDays(-1));
        QCOMPARE(state.liveIndex(), -1);
        frames.runFrame();
        // With no live row the chance is used up without a jump, and the list stays where
        // scrollToTop() put it.
        QVERIFY(state.autoScrolled());
        QCOMPARE(w.offset(), 0.0);
    }
};

QTEST_MAIN(TstEpgPanel)
#include "tst_epg_panel.moc"
