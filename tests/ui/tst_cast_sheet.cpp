// The cast sheet's and the remote's states on the cast seam's fake and virtual time: the
// scanning, empty and list states with the one search-again, which row casts, that only the
// latest cast opens a remote (and none once the sheet is gone), the position text, the ±30 s
// targets, one position request after each action's answer, stop against close, and that
// overlapping polls show the last answer to arrive.
#include "fake_clock.h"
#include "fake_frames.h"
#include "fake_navigator.h"
#include "fake_services.h"
#include "navigation/tv_remote.h"
#include "widgets/kit/screen_context.h"
#include "widgets/sheets/cast_sheet.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QtTest>
#include <memory>

using namespace vorlu;
using namespace vorlu::test;
using namespace std::chrono_literals;

namespace {

DlnaDevice renderer(const QString &name, const QString &location, const QString &udn = {})
{
    DlnaDevice device;
    device.name = name;
    device.controlUrl = location + QStringLiteral("/ctl");
    device.location = location;
    device.udn = udn;
    return device;
}

// A page with the detail screen below and one route for the state under test.
struct Bench
{
    FakeClock clock;
    FakeFrames frames;
    FakeNavigator navigator;
    FakeCastApi cast;
    TvRemoteScopeState router{nullptr};
    ScreenContext context;
    QQuickItem detail;
    std::unique_ptr<QQuickItem> item = std::make_unique<QQuickItem>();
    Route *route = nullptr;

    Bench()
    {
        router.start(&navigator);
        context.clock = &clock;
        context.frames = &frames;
        context.navigator = &navigator;
        context.remote = &router;
        context.cast = &cast;
        navigator.addPage(&detail, QStringLiteral("detail"));
        route = navigator.addPage(item.get(), QStringLiteral("route"));
    }
    ~Bench() { router.stop(); }

    template<typename State>
    State *start()
    {
        auto *state = new State;
        state->setParent(item.get());
        return state;
    }
    void begin(ScreenState *state) { state->start(context, item.get()); }

    static void deliver() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }
    void advance(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += 100) {
            clock.advance(std::min<qint64>(100, ms - done));
            deliver();
        }
    }
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &c : cast.calls)
            n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }
    QList<FakeNavigator::Call> opened() const
    {
        QList<FakeNavigator::Call> out;
        for (const auto &c : navigator.calls) {
            if (c.op == QLatin1String("open"))
                out << c;
        }
        return out;
    }
};

// A remote for renderer "TV", not started yet.
CastRemoteDialogState *remoteFor(Bench &b)
{
    auto *remote = b.start<CastRemoteDialogState>();
    remote->setDeviceVariant(QVariant::fromValue(renderer(QStringLiteral("TV"), QStringLiteral("http://t"))));
    return remote;
}

CastSheetState *openSheet(Bench &b)
{
    auto *sheet = b.start<CastSheetState>();
    sheet->setTitle(QStringLiteral("Film"));
    sheet->setMediaUrl(QStringLiteral("http://10.0.0.5/film.mp4"));
    b.begin(sheet);
    return sheet;
}

} // namespace

class TstCastSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Scanning at once, the refresh ignored meanwhile; the empty notice offers search-again
    // once; after its use and another empty answer only the header's refresh is left.
    void scanningThenEmptyAndRetry()
    {
        Bench b;
        auto pending = b.cast.discoverReply.nextDeferred();
        CastSheetState *sheet = openSheet(b);
        QAbstractItemModelTester tester(sheet->devices());
        QVERIFY(sheet->scanning());
        sheet->scan();
        QCOMPARE(b.count("discover"), 1);

        pending->resolve({});
        b.deliver();
        QVERIFY(!sheet->scanning());
        QCOMPARE(sheet->count(), 0);
        QVERIFY(sheet->retryOffered());

        auto second = b.cast.discoverReply.nextDeferred();
        sheet->retry();
        QCOMPARE(b.count("discover"), 2);
        QVERIFY(sheet->scanning());
        QVERIFY(!sheet->retryOffered());
        second->resolve({});
        b.deliver();
        QVERIFY(!sheet->scanning());
        QVERIFY(!sheet->retryOffered());
        sheet->retry();
        QCOMPARE(b.count("discover"), 2);

        b.cast.discoverReply.next({renderer(QStringLiteral("TV"), QStringLiteral("http://10.0.0.9:1"))});
        sheet->scan();
        b.deliver();
        QCOMPARE(b.count("discover"), 3);
        QCOMPARE(sheet->count(), 1);
        QCOMPARE(sheet->devices()->data(sheet->devices()->index(0), CastDeviceList::NameRole).toString(),
                 QStringLiteral("TV"));
    }

    // Two renderers without UDN at different addresses (same name): only the tapped row casts.
    // Tapping B while A casts moves the cast; A finishing first does nothing; B opens one
    // remote, for B, after its sheet closed.
    void onlyTheLatestCastOpensTheRemote()
    {
        Bench b;
        const DlnaDevice a = renderer(QStringLiteral("Living room"), QStringLiteral("http://10.0.0.2:49152"));
        const DlnaDevice bDev
            = renderer(QStringLiteral("Living room"), QStringLiteral("http://10.0.0.3:49152"));
        b.cast.discoverReply.next({a, bDev});
        CastSheetState *sheet = openSheet(b);
        QAbstractItemModelTester tester(sheet->devices());
        b.deliver();
        QCOMPARE(sheet->count(), 2);
        const auto casting = [&](int row) {
            return sheet->devices()->data(sheet->devices()->index(row), CastDeviceList::CastingRole).toBool();
        };

        auto castA = b.cast.castReply.nextDeferred();
        auto castB = b.cast.castReply.nextDeferred();
        sheet->startCast(0);
        QVERIFY(casting(0));
        QVERIFY(!casting(1));
        QCOMPARE(b.cast.calls.last(), QStringLiteral("cast(Living room,http://10.0.0.5/film.mp4,Film)"));
        sheet->startCast(0); // the row being cast to is not tappable
        QCOMPARE(b.count("cast("), 1);

        sheet->startCast(1);
        QVERIFY(!casting(0));
        QVERIFY(casting(1));
        castA->resolve({});
        b.deliver();
        QVERIFY(b.opened().isEmpty());
        QVERIFY(!b.route->isClosed());
        QVERIFY(sheet->casting());

        castB->resolve({});
        b.deliver();
        QVERIFY(b.route->isClosed());
        const auto opened = b.opened();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().component, QStringLiteral("CastRemoteDialog.qml"));
        QCOMPARE(opened.first().properties.value(QStringLiteral("device")).value<DlnaDevice>().location,
                 bDev.location);
        QCOMPARE(opened.first().options.value(QStringLiteral("context")).value<QObject *>(), &b.context);
    }

    // A sheet closed during a cast opens no remote; a discovery ending after the close changes
    // nothing.
    void closedSheetOpensNothing()
    {
        Bench b;
        b.cast.discoverReply.next({renderer(QStringLiteral("TV"), QStringLiteral("http://10.0.0.9:1"))});
        CastSheetState *sheet = openSheet(b);
        b.deliver();
        auto cast = b.cast.castReply.nextDeferred();
        sheet->startCast(0);
        b.navigator.complete(b.route);
        b.deliver();
        cast->resolve({});
        b.deliver();
        QVERIFY(b.opened().isEmpty());
    }

    void fmt_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << qint64(-1) << QStringLiteral("--:--");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0:00");
        QTest::newRow("7:05") << qint64(7 * 60 + 5) << QStringLiteral("7:05");
        QTest::newRow("59:59") << qint64(59 * 60 + 59) << QStringLiteral("59:59");
        QTest::newRow("1h") << qint64(3600) << QStringLiteral("1:00:00");
        QTest::newRow("1:02:03") << qint64(3723) << QStringLiteral("1:02:03");
        QTest::newRow("25h") << qint64(25 * 3600 + 1) << QStringLiteral("25:00:01");
    }
    void fmt()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        const std::optional<std::chrono::seconds> position
            = seconds < 0 ? std::nullopt : std::optional(std::chrono::seconds(seconds));
        QCOMPARE(CastRemoteDialogState::fmt(position), text);
    }

    // "--:--" until an answer with a position; polls every 2 s plus one at open; the seek
    // targets from the known position or from 0, never negative.
    void positionAndSeeks()
    {
        Bench b;
        CastRemoteDialogState *remote = remoteFor(b);
        b.cast.positionReply.next(std::nullopt);
        b.begin(remote);
        b.deliver();
        QCOMPARE(b.count("getPosition"), 1);
        QCOMPARE(remote->positionText(), QStringLiteral("--:--"));

        remote->seekForward();
        b.deliver();
        QVERIFY(b.cast.calls.contains(QStringLiteral("seek(TV,30000)")));

        b.cast.positionReply.always(20s);
        b.advance(2000);
        QCOMPARE(remote->positionText(), QStringLiteral("0:20"));
        remote->seekBack();
        b.deliver();
        QVERIFY(b.cast.calls.contains(QStringLiteral("seek(TV,0)")));
        const int polls = b.count("getPosition");
        b.advance(4000);
        QCOMPARE(b.count("getPosition"), polls + 2);
    }

    // Each action is followed by one position request once its answer is in.
    void oneRefreshAfterEachAction_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("play") << QStringLiteral("play");
        QTest::newRow("pause") << QStringLiteral("pause");
        QTest::newRow("seek") << QStringLiteral("seek");
    }
    void oneRefreshAfterEachAction()
    {
        QFETCH(QString, action);
        Bench b;
        CastRemoteDialogState *remote = remoteFor(b);
        b.begin(remote);
        b.deliver();
        QCOMPARE(b.count("getPosition"), 1);
        FakeReply<QString> &reply = action == QLatin1String("play")    ? b.cast.playReply
                                    : action == QLatin1String("pause") ? b.cast.pauseReply
                                                                       : b.cast.seekReply;
        auto answer = reply.nextDeferred();
        if (action == QLatin1String("play"))
            remote->play();
        else if (action == QLatin1String("pause"))
            remote->pause();
        else
            remote->seekForward();
        b.deliver();
        QCOMPARE(b.count(action + QLatin1Char('(')), 1);
        QCOMPARE(b.count("getPosition"), 1);
        answer->resolve(QStringLiteral("<ok/>"));
        b.deliver();
        QCOMPARE(b.count("getPosition"), 2);
        QCOMPARE(b.cast.calls.last(), QStringLiteral("getPosition(TV)"));
    }

    // Stop sends one Stop, then closes; close sends nothing; no poll once closed.
    void stopAndClose()
    {
        {
            Bench b;
            CastRemoteDialogState *remote = remoteFor(b);
            b.begin(remote);
            b.deliver();
            auto stop = b.cast.stopReply.nextDeferred();
            remote->stopCasting();
            remote->stopCasting();
            b.deliver();
            QCOMPARE(b.count("stop("), 1);
            QVERIFY(!b.route->isClosed());
            stop->resolve(QString());
            b.deliver();
            QVERIFY(b.route->isClosed());
            const int polls = b.count("getPosition");
            b.advance(6000);
            QCOMPARE(b.count("getPosition"), polls);
        }
        {
            Bench b;
            CastRemoteDialogState *remote = remoteFor(b);
            b.begin(remote);
            b.deliver();
            remote->close();
            b.deliver();
            QVERIFY(b.route->isClosed());
            b.advance(6000);
            QCOMPARE(b.cast.calls, QStringList{QStringLiteral("getPosition(TV)")});
        }
    }

    // Overlapping polls: whichever answer arrives last is shown; answers after stop are not.
    void overlappingPolls()
    {
        Bench b;
        CastRemoteDialogState *remote = remoteFor(b);
        auto first = b.cast.positionReply.nextDeferred();
        auto second = b.cast.positionReply.nextDeferred();
        auto third = b.cast.positionReply.nextDeferred();
        b.begin(remote);
        b.advance(2000);
        QCOMPARE(b.count("getPosition"), 2);
        second->resolve(10s);
        b.deliver();
        QCOMPARE(remote->positionText(), QStringLiteral("0:10"));
        first->resolve(5s);
        b.deliver();
        QCOMPARE(remote->positionText(), QStringLiteral("0:05"));

        auto stop = b.cast.stopReply.nextDeferred(); // unanswered for now: the dialog stays open
        b.advance(2000);
        remote->stopCasting();
        third->resolve(40s);
        b.deliver();
        QCOMPARE(remote->positionText(), QStringLiteral("0:05"));
        stop->resolve(QString());
        b.deliver();
    }
};

QTEST_MAIN(TstCastSheet)
#include "tst_cast_sheet.moc"
