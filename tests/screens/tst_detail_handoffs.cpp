// The detail page's hand-offs on fakes and virtual time: the resume dialog and its answers,
// the next-episode countdown (arming, counting, seeking back, the last episode, the banner's
// entry, requests of the full-screen page), the full-screen page's callbacks, cast and
// download.
#include "detail_bench.h"
#include "device/download_channel.h"
#include "log_capture.h"
#include "screens/detail/detail_rules.h"
#include "screens/fullscreen_player_page/fullscreen_player_page.h"
#include "text_layout_probe.h"
#include "widgets/dialogs/action_row_selection.h"
#include "widgets/kit/text_support.h"
#include "widgets/shell/snack_bar_host.h"

#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;
using namespace std::chrono_literals;

namespace {

// The real resume dialog and countdown; the other-source step records "other sources" (its
// sheet closes without a pick) and the full-screen page is a stand-in that keeps its request.
struct Bench : DetailBench
{
    explicit Bench(bool zandu = false)
        : DetailBench(zandu)
    {
        context.pages.insert(ScreenPage::FullscreenPlayer,
                             QUrl(QStringLiteral("qrc:/FullscreenStandIn.qml")));
        context.openSourceFallback = [this](QString, QString, QString) { return noPick(&hooks); };
    }
    // The request of the last full-screen push (its page's state keeps it).
    const FullscreenPlayerPage *fullscreen() const
    {
        for (auto it = navigator.calls.crbegin(); it != navigator.calls.crend(); ++it) {
            if (it->op != QLatin1String("push")
                || it->options.value("name") != QStringLiteral("fullscreen_player"))
                continue;
            auto *state = qobject_cast<FullscreenPlayerPageState *>(
                it->properties.value("pageState").value<QObject *>());
            return state ? &state->page() : nullptr;
        }
        return nullptr;
    }
};

using Play = CatalogueResult<CatalogueApi::JsPlayResult>;

class RecordingDownloads : public DownloadChannel
{
public:
    QStringList calls;
    bool ok = true;
    QCoro::Task<DownloadCallResult> invoke(QString method, QVariantMap arguments) override
    {
        calls << method + QLatin1Char(' ') + arguments.value("url").toString() + QLatin1Char('|')
                     + arguments.value("title").toString();
        co_return DownloadCallResult{ok, ok ? QString() : QStringLiteral("busy")};
    }
};

// The episodes that started ("open" commands after the first paused one), by index.
QList<int> startedEpisodes(const FakeAppPlayer *player)
{
    QList<int> out;
    const QStringList commands = player->commands();
    bool first = true;
    for (const QString &c : commands) {
        if (!c.startsWith(QLatin1String("open ")))
            continue;
        if (std::exchange(first, false))
            continue; // the set-up's paused open
        static const QRegularExpression index(QStringLiteral("u(\\d+)\\.m3u8$"));
        out << index.match(c).captured(1).toInt();
    }
    return out;
}

void storeResume(Bench &b, int episode, qint64 positionMs, qint64 durationMs)
{
    wait(b.playHistory.save(durationMs, episode, positionMs, QStringLiteral("http://a/api"),
                            QStringLiteral("v1"), QStringLiteral("Test"), QString()));
}

} // namespace

class TstDetailHandoffs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void resumeDialog_data();
    void resumeDialog();
    void resumeSeeksOnceADurationIsKnown();
    void actionRowKeys_data();
    void actionRowKeys();
    void countdown();
    void countdownRules_data();
    void countdownRules();
    void bannerEntryAndLabel_data();
    void bannerEntryAndLabel();
    void bannerCaptionOrder_data();
    void bannerCaptionOrder();
    void noOverlayStillHandsOver();
    void fullscreenRequestsStartOneEpisode();
    void fullscreenCallbacks();
    void fullscreenOtherSourcesAfterTheClose();
    void fullscreenZanduVolume();
    void fullscreenUnset_data();
    void fullscreenUnset();
    void cast_data();
    void cast();
    void download_data();
    void download();
    void downloadSheet();
};

// The prompt for a stored position: its text, then what each answer does.
void TstDetailHandoffs::resumeDialog_data()
{
    QTest::addColumn<int>("storedEpisode");
    QTest::addColumn<QVariant>("answer"); // the dialog's result; invalid: Back or outside
    QTest::addColumn<QStringList>("started");

    QTest::newRow("continue plays the stored episode") << 2 << QVariant(1) << QStringList{"u2"};
    QTest::newRow("from the beginning") << 2 << QVariant(0) << QStringList{};
    QTest::newRow("dismissed") << 2 << QVariant() << QStringList{};
    QTest::newRow("continue beyond the line") << 7 << QVariant(1) << QStringList{};
}

void TstDetailHandoffs::resumeDialog()
{
    QFETCH(int, storedEpisode);
    QFETCH(QVariant, answer);
    QFETCH(QStringList, started);

    Bench b;
    b.fallbackMedia = FakeMedia{2400s};
    storeResume(b, storedEpisode, 754'000, 2'400'000);
    b.catalogue.detailReply.always(
        CatalogueResult<std::optional<VodModel>>::success(title(QStringLiteral("Test"), 5)));
    b.start(title(QStringLiteral("Test"), 5));
    b.advance(500);
    Route *dialog = b.navigator.last(QStringLiteral("open"));
    QVERIFY(dialog);
    const FakeNavigator::Call &call = b.navigator.calls.last();
    QCOMPARE(call.component, QStringLiteral("TvAlertDialog.qml"));
    QCOMPARE(call.options.value("kind").toString(), QStringLiteral("dialog"));
    QVERIFY(call.options.value("dismissible").toBool());
    QCOMPARE(call.properties.value("heading").toString(), QStringLiteral("داۋاملاشتۇرۇش"));
    if (storedEpisode == 2) {
        QCOMPARE(call.properties.value("body").toString(),
                 QStringLiteral("ئالدىنقى قېتىم 3-قىسىمنىڭ 12:34 ۋاقتىدا توختىتىلغان\nداۋاملاشتۇرامسىز؟"));
    }
    const QVariantList actions = call.properties.value("actions").toList();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions[0].toMap().value("label").toString(), QStringLiteral("بىشىدىن"));
    QCOMPARE(actions[1].toMap().value("label").toString(), QStringLiteral("داۋاملاشتۇرۇش"));
    QCOMPARE(call.properties.value("initialIndex").toInt(), 1);
    // Nothing plays by itself under the prompt: the first episode stays opened and paused.
    QCOMPARE(b.commands(), (QStringList{"open " + episodeUrl(0), "pause"}));

    QVERIFY(b.navigator.complete(dialog, answer));
    b.advance(500);
    QStringList opened;
    for (int i : startedEpisodes(b.player()))
        opened << QStringLiteral("u%1").arg(i);
    QCOMPARE(opened, started);
}

// Continue seeks to the stored position at the first check that finds a duration.
void TstDetailHandoffs::resumeSeeksOnceADurationIsKnown()
{
    Bench b;
    storeResume(b, 1, 90'000, 1'200'000);
    b.media.insert(episodeUrl(1), FakeMedia{1200s, 320, 240, {}, false, 700});
    b.catalogue.detailReply.always(
        CatalogueResult<std::optional<VodModel>>::success(title(QStringLiteral("Test"), 3)));
    b.start(title(QStringLiteral("Test"), 3));
    b.advance(300);
    QVERIFY(b.navigator.complete(b.navigator.last(QStringLiteral("open")), 1));
    b.advance(300);
    QVERIFY(!b.commands().contains(QStringLiteral("seek 90000"))); // no duration yet
    b.advance(1000);
    QCOMPARE(b.commands().count(QStringLiteral("seek 90000")), 1);
    QVERIFY(b.commands().indexOf(QStringLiteral("seek 90000"))
            > b.commands().indexOf("open " + episodeUrl(1)));
}

// The dialog's row of two actions from the main one: arrows stop at the ends, OK runs the
// selection, repeats and other keys do nothing (Back is not taken, so the router closes).
void TstDetailHandoffs::actionRowKeys_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QList<int>>("activated");
    QTest::addColumn<bool>("lastTaken");

    QTest::newRow("OK continues") << QList<int>{Qt::Key_Return} << false << 1 << QList<int>{1} << true;
    QTest::newRow("Select too") << QList<int>{Qt::Key_Select} << false << 1 << QList<int>{1} << true;
    QTest::newRow("Left, Left") << QList<int>{Qt::Key_Left, Qt::Key_Left} << false << 0 << QList<int>{}
                                << true;
    QTest::newRow("Up then OK") << QList<int>{Qt::Key_Up, Qt::Key_Return} << false << 0 << QList<int>{0}
                                << true;
    QTest::newRow("Right at the end") << QList<int>{Qt::Key_Right} << false << 1 << QList<int>{} << true;
    QTest::newRow("Left, Down") << QList<int>{Qt::Key_Left, Qt::Key_Down} << false << 1 << QList<int>{}
                                << true;
    QTest::newRow("repeats do nothing")
        << QList<int>{Qt::Key_Left, Qt::Key_Return} << true << 1 << QList<int>{} << true;
    QTest::newRow("Escape goes on") << QList<int>{Qt::Key_Escape} << false << 1 << QList<int>{} << false;
    QTest::newRow("numpad Enter goes on") << QList<int>{Qt::Key_Enter} << false << 1 << QList<int>{} << false;
}

void TstDetailHandoffs::actionRowKeys()
{
    QFETCH(QList<int>, keys);
    QFETCH(bool, repeat);
    QFETCH(int, selected);
    QFETCH(QList<int>, activated);
    QFETCH(bool, lastTaken);

    ActionRowSelection row;
    row.setCount(2);
    row.setSelected(1);
    QList<int> ran;
    QObject::connect(&row, &ActionRowSelection::activated, &row, [&](int i) { ran << i; });
    bool taken = false;
    for (int key : keys)
        taken = row.handleKey(key, true, repeat);
    QCOMPARE(row.selected(), selected);
    QCOMPARE(ran, activated);
    QCOMPARE(taken, lastTaken);
    QVERIFY(!row.handleKey(Qt::Key_Return, false, false)); // key-up: never
}

// A 2400 s episode: armed at 2395 with 5, then 4, 3, 2, and the next starts at 2399.
void TstDetailHandoffs::countdown()
{
    Bench b;
    b.fallbackMedia = FakeMedia{2400s};
    b.start(title(QStringLiteral("Test"), 3));
    b.advance(500);
    QCOMPARE(startedEpisodes(b.player()), QList<int>{0});
    wait(b.player()->seek(2393s));
    QStringList seen;
    QObject::connect(b.state, &DetailScreenState::changed, b.state, [&] {
        const QString s = QString::number(b.state->autoNextSeconds());
        if (b.state->autoNextCounting() && (seen.isEmpty() || seen.last() != s))
            seen << s;
    });
    b.advance(1400); // before 2395
    QVERIFY(!b.state->autoNextCounting());
    QCOMPARE(b.navigator.overlayCount(), 0);
    b.advance(700); // from 2395 on
    QVERIFY(b.state->autoNextCounting());
    QCOMPARE(b.state->autoNextSeconds(), 5);
    QCOMPARE(b.navigator.overlayLog.size(), 1);
    QVERIFY(b.navigator.overlayLog.first().startsWith(QStringLiteral("insert AutoNextBanner.qml")));
    QCOMPARE(b.state->autoNextTitle(), QStringLiteral("Test"));
    QCOMPARE(b.state->autoNextLabel(), QStringLiteral("E2"));
    b.advance(3000); // before 2399
    QCOMPARE(seen, (QStringList{"5", "4", "3", "2"}));
    QCOMPARE(startedEpisodes(b.player()), QList<int>{0});
    b.advance(1000); // one second left
    QCOMPARE(startedEpisodes(b.player()), (QList<int>{0, 1}));
    QVERIFY(!b.state->autoNextCounting());
    QCOMPARE(b.navigator.overlayCount(), 0);
    QCOMPARE(b.state->playback().currentEpisode(), 1);
    b.advance(3000);
    QCOMPARE(startedEpisodes(b.player()), (QList<int>{0, 1}));
    QVERIFY(!b.state->autoNextArmed()); // the new episode's first seconds disarm
}

// Seeking back, the last episode and the disarm rule, as positions reported by the player.
void TstDetailHandoffs::countdownRules_data()
{
    QTest::addColumn<int>("episodes");
    QTest::addColumn<int>("startEpisode");
    QTest::addColumn<QList<int>>("positions"); // seconds of a 2400 s episode, in order
    QTest::addColumn<bool>("counting");
    QTest::addColumn<bool>("armed");
    QTest::addColumn<int>("starts"); // episode starts after the first one

    QTest::newRow("seek back during the count removes it and disarms")
        << 3 << 0 << QList<int>{2395, 2397, 1800} << false << false << 0;
    QTest::newRow("reaching 2395 again counts again")
        << 3 << 0 << QList<int>{2395, 2397, 1800, 2395} << true << true << 0;
    QTest::newRow("the last episode never arms")
        << 3 << 2 << QList<int>{2395, 2396, 2399} << false << false << 0;
    QTest::newRow("armed, then back before the last 5 s disarms")
        << 3 << 0 << QList<int>{2395, 2394} << false << false << 0;
    QTest::newRow("a jump straight to the end hands over")
        << 3 << 0 << QList<int>{2395, 2399} << false << true << 1;
    QTest::newRow("a start in progress keeps the arming")
        << 3 << 0 << QList<int>{2395, 2399, 2399} << false << true << 1;
}

void TstDetailHandoffs::countdownRules()
{
    QFETCH(int, episodes);
    QFETCH(int, startEpisode);
    QFETCH(QList<int>, positions);
    QFETCH(bool, counting);
    QFETCH(bool, armed);
    QFETCH(int, starts);

    Bench b;
    b.fallbackMedia = FakeMedia{2400s};
    b.start(title(QStringLiteral("Test"), episodes), startEpisode);
    b.advance(500);
    QCOMPARE(startedEpisodes(b.player()).size(), 1);
    wait(b.player()->pause());
    for (int p : positions) {
        b.player()->emitPosition(std::chrono::seconds(p));
        b.deliver();
    }
    QCOMPARE(b.state->autoNextCounting(), counting);
    QCOMPARE(b.state->autoNextArmed(), armed);
    QCOMPARE(b.navigator.overlayCount(), counting ? 1 : 0);
    b.advance(300);
    QCOMPARE(startedEpisodes(b.player()).size(), 1 + starts);
}

// The banner's label: the next episode's name, else its number from 1 and "-قىسىم".
void TstDetailHandoffs::bannerEntryAndLabel_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("label");
    QTest::newRow("named") << QStringList{"A", "B", "C"} << 1 << "C";
    QTest::newRow("no names") << QStringList{} << 1 << "3-قىسىم";
    QTest::newRow("names shorter than the line") << QStringList{"A", "B"} << 1 << "3-قىسىم";
}

void TstDetailHandoffs::bannerEntryAndLabel()
{
    QFETCH(QStringList, names);
    QFETCH(int, current);
    QFETCH(QString, label);
    QCOMPARE(detail::autoNextLabelOf(names, current), label);
}

// The banner's line as laid out, read right to left: the opening guillemet at the right end,
// the whole title, the closing guillemet, then the label at the left end, in every script.
void TstDetailHandoffs::bannerCaptionOrder_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QChar>("leftEnd");
    QTest::newRow("chinese title and label") << "城市之光 第二季"
                                             << "第2集" << QChar(u'第');
    QTest::newRow("latin title with a full stop") << "Night shifts."
                                                  << "E2" << QChar(u'E');
    QTest::newRow("uyghur title, numbered label") << "قەشقەر ھېكايىسى"
                                                  << "3-قىسىم" << QChar(u'م');
    QTest::newRow("latin title, uyghur label") << "Qeshqer Hikayisi"
                                               << "3-قىسىم" << QChar(u'م');
}

void TstDetailHandoffs::bannerCaptionOrder()
{
    QFETCH(QString, title);
    QFETCH(QString, label);
    QFETCH(QChar, leftEnd);
    // As the banner's text shows it: the caption in a right-to-left paragraph.
    const QString line = Bidi::rtl(detail::autoNextCaption(title, label));
    QFont font;
    font.setPixelSize(14);
    const LaidOutText laid = layOutLine(line, font);
    QCOMPARE(laid.rightChar(), QChar(u'«'));
    QCOMPARE(laid.leftChar(), leftEnd);
    const qreal open = laid.centreOf(u'«');
    const qreal close = laid.centreOf(u'»');
    const qsizetype titleAt = line.indexOf(title);
    const qsizetype labelAt = line.indexOf(label, titleAt + title.size());
    for (qsizetype i = titleAt; i < titleAt + title.size(); ++i) {
        if (!std::isnan(laid.centres[i]))
            QVERIFY2(laid.centres[i] < open && laid.centres[i] > close, qPrintable(QString(line[i])));
    }
    for (qsizetype i = labelAt; i < labelAt + label.size(); ++i) {
        if (!std::isnan(laid.centres[i]))
            QVERIFY2(laid.centres[i] < close, qPrintable(QString(line[i])));
    }
}

// No overlay (the navigator makes no entry): the count runs and still hands over.
void TstDetailHandoffs::noOverlayStillHandsOver()
{
    Bench b;
    b.navigator.refused << QStringLiteral("AutoNextBanner.qml");
    b.fallbackMedia = FakeMedia{2400s};
    b.start(title(QStringLiteral("Test"), 2));
    b.advance(500);
    wait(b.player()->seek(2394s));
    b.advance(1200);
    QVERIFY(b.state->autoNextCounting());
    b.advance(4000);
    QCOMPARE(startedEpisodes(b.player()), (QList<int>{0, 1}));
}

// The full-screen page asks on every report from its outro point on while the page's own
// countdown runs: exactly one next episode starts, never the one after it. A request while
// armed, while starting or on the last episode is ignored.
void TstDetailHandoffs::fullscreenRequestsStartOneEpisode()
{
    Bench b;
    b.fallbackMedia = FakeMedia{2400s};
    b.start(title(QStringLiteral("Test"), 4));
    b.advance(500);
    wait(b.player()->seek(2390s));
    int requests = 0;
    QObject::connect(b.player(), &AppPlayer::positionChanged, b.state, [&](Micros p) {
        if (p >= 2396s) {
            ++requests;
            b.state->autoPlayNextEpisode();
        }
    });
    b.advance(20'000);
    QVERIFY(requests >= 8);
    QCOMPARE(startedEpisodes(b.player()), (QList<int>{0, 1}));
    QCOMPARE(b.state->playback().currentEpisode(), 1);

    // Without the page's countdown: a burst of requests starts one; the last episode none.
    Bench c;
    LogCapture log;
    c.start(title(QStringLiteral("Test"), 3), 1);
    c.advance(500);
    for (int i = 0; i < 5; ++i)
        c.state->autoPlayNextEpisode();
    c.advance(500);
    QCOMPARE(startedEpisodes(c.player()), (QList<int>{1, 2}));
    QCOMPARE(log.lines().filter(QStringLiteral("自动跳转下一集: 2")).size(), 1);
    c.state->autoPlayNextEpisode();
    c.advance(500);
    QCOMPARE(startedEpisodes(c.player()), (QList<int>{1, 2}));
}

// The pushed page's values and callbacks.
void TstDetailHandoffs::fullscreenCallbacks()
{
    Bench b;
    VodModel vod = title(QStringLiteral("Test"), 3);
    b.catalogue.jsApis = {QStringLiteral("http://a/api")};
    b.catalogue.playReply.always(Play::success({QStringLiteral("http://cdn/x.m3u8"), {{"Referer", "r"}}}));
    b.start(vod, 2);
    b.advance(500);
    QVERIFY(b.state->playback().playerReady());
    b.state->enterFullscreenNow();
    b.deliver();
    QCOMPARE(b.navigator.callLog().last(), QStringLiteral("push FullscreenStandIn.qml"));
    QVERIFY(b.fullscreen());
    const FullscreenPlayerPage &given = *b.fullscreen();
    QCOMPARE(given.player, b.state->playback().player());
    QCOMPARE(given.titleNotifier.data(), static_cast<QObject *>(b.state->titleSource()));
    QCOMPARE(given.url, episodeUrl(2)); // the raw address, not the resolved one
    QVERIFY(given.onAutoNext && given.onRefresh && given.onSearchOtherSources);
    QVERIFY(b.state->inFullscreen());

    const std::optional<CatalogueApi::JsPlayResult> refreshed = wait(given.onRefresh());
    QVERIFY(refreshed);
    QCOMPARE(refreshed->url, QStringLiteral("http://cdn/x.m3u8"));
    QCOMPARE(b.catalogue.calls.last(),
             QStringLiteral("resolvePlayUrl(http://a/api,%1,L1,A)").arg(episodeUrl(2)));
    b.catalogue.playReply.always(Play::failure(QStringLiteral("script says no")));
    // Caught inside a task (waitFor does not finish on a task that throws).
    QString error;
    wait([](std::function<QCoro::Task<std::optional<CatalogueApi::JsPlayResult>>()> refresh,
            QString *out) -> QCoro::Task<void> {
        try {
            co_await refresh();
        } catch (const std::exception &e) {
            *out = QString::fromUtf8(e.what());
        }
    }(given.onRefresh, &error));
    QVERIFY2(error.contains(QStringLiteral("script says no")), qPrintable(error));

    QVERIFY(b.navigator.complete(b.navigator.last(QStringLiteral("push"))));
    b.advance(100);
    QVERIFY(!b.state->inFullscreen());
    // No Zandu: the volume is left alone.
    QVERIFY(!b.commands().contains(QStringLiteral("volume 1")));
}

// "Other sources" closes the full-screen page by identity, then asks 260 ms later; nothing when
// this page closed meanwhile.
void TstDetailHandoffs::fullscreenOtherSourcesAfterTheClose()
{
    for (const bool closeMeanwhile : {false, true}) {
        Bench b;
        b.start(title(QStringLiteral("Test"), 2));
        b.advance(500);
        b.state->enterFullscreenNow();
        b.deliver();
        Route *fullscreen = b.navigator.last(QStringLiteral("push"));
        QVERIFY(fullscreen && b.fullscreen());
        b.fullscreen()->onSearchOtherSources();
        b.deliver();
        QVERIFY(fullscreen->isClosed());
        b.advance(200);
        QVERIFY(b.hooksMatching("other sources").isEmpty());
        if (closeMeanwhile)
            b.close();
        b.advance(100);
        QCOMPARE(b.hooksMatching("other sources").size(), closeMeanwhile ? 0 : 1);
    }
}

// Zandu: the volume is set to 1 before the push and again 500 ms after the close.
void TstDetailHandoffs::fullscreenZanduVolume()
{
    Bench b(true);
    b.fallbackMedia = FakeMedia{120s};
    b.start(title(QStringLiteral("Test"), 2));
    b.advance(500);
    // The Zandu preview is the layout's own file; the player of a started preview stands in.
    wait(b.state->playback().initPlayer());
    QVERIFY(b.state->playback().playerReady());
    b.player()->clearCommands();
    b.state->enterFullscreenNow();
    b.deliver();
    QCOMPARE(b.commands(), QStringList{"volume 1"});
    QCOMPARE(b.navigator.callLog().last(), QStringLiteral("push FullscreenStandIn.qml"));
    QVERIFY(b.navigator.complete(b.navigator.last(QStringLiteral("push"))));
    b.advance(450);
    QCOMPARE(b.commands().count(QStringLiteral("volume 1")), 1);
    b.advance(100);
    QCOMPARE(b.commands().count(QStringLiteral("volume 1")), 2);
}

// Without the root's opener, or without the page's address, nothing is pushed: the missing
// field is logged and the page leaves full screen again.
void TstDetailHandoffs::fullscreenUnset_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("opener") << "openFullscreenPlayer";
    QTest::newRow("page address") << "pages[fullscreenPlayer]";
}

void TstDetailHandoffs::fullscreenUnset()
{
    QFETCH(QString, field);
    Bench b;
    if (field == u"openFullscreenPlayer")
        b.context.openFullscreenPlayer = nullptr;
    else
        b.context.pages.remove(ScreenPage::FullscreenPlayer);
    b.start(title(QStringLiteral("Test"), 2));
    b.advance(500);
    QVERIFY(b.state->playback().playerReady());
    LogCapture log;
    b.state->enterFullscreenNow();
    b.deliver();
    b.advance(100);
    QCOMPARE(log.count(QStringLiteral("screen context field unset: ") + field), 1);
    QVERIFY(!b.fullscreen());
    QVERIFY(!b.state->inFullscreen());
}

// Cast: the resolved address (no proxy); loopback refused with a 2 s bar over the one shown.
void TstDetailHandoffs::cast_data()
{
    QTest::addColumn<QString>("resolved"); // "!" fails the resolution
    QTest::addColumn<QString>("outcome");  // "sheet", "bar" or "nothing"

    QTest::newRow("ordinary address") << "http://cdn/ep.m3u8"
                                      << "sheet";
    QTest::newRow("loopback address") << "http://127.0.0.1:9000/p/x.m3u8"
                                      << "bar";
    QTest::newRow("localhost") << "https://localhost/x.mp4"
                               << "bar";
    QTest::newRow("empty") << ""
                           << "nothing";
    QTest::newRow("failed resolution") << "!"
                                       << "nothing";
}

void TstDetailHandoffs::cast()
{
    QFETCH(QString, resolved);
    QFETCH(QString, outcome);

    Bench b;
    SnackBarHost bars(b.clock);
    b.context.snackBars = &bars;
    b.catalogue.jsApis = {QStringLiteral("http://a/api")};
    b.catalogue.playReply.always(Play::success({episodeUrl(0), {}}));
    b.start(title(QStringLiteral("Test"), 2));
    b.advance(500);
    bars.show(QStringLiteral("earlier"), SnackBarStyle{}, 10'000);
    bars.show(QStringLiteral("queued"), SnackBarStyle{}, 10'000);
    if (resolved == "!")
        b.catalogue.playReply.always(Play::failure(QStringLiteral("no")));
    else
        b.catalogue.playReply.always(Play::success({resolved, {}}));
    const int proxied = int(b.proxy.calls.size());
    const int opens = int(b.navigator.calls.size());
    startDetached(b.state->castToTv());
    b.deliver();
    QCOMPARE(int(b.proxy.calls.size()), proxied);
    if (outcome == "sheet") {
        QCOMPARE(int(b.navigator.calls.size()), opens + 1);
        const FakeNavigator::Call &call = b.navigator.calls.last();
        QCOMPARE(call.component, QStringLiteral("CastSheet.qml"));
        QCOMPARE(call.properties.value("title").toString(), QStringLiteral("Test"));
        QCOMPARE(call.properties.value("mediaUrl").toString(), resolved);
        QCOMPARE(bars.text(), QStringLiteral("earlier"));
    } else if (outcome == "bar") {
        QCOMPARE(int(b.navigator.calls.size()), opens);
        QVERIFY(bars.isShown());
        QCOMPARE(bars.text(), QStringLiteral("بۇ مەنبە يۆتكەپ قويۇشنى قوللىمايدۇ"));
        QVERIFY(bars.isFloating());
        QCOMPARE(bars.queued(), 0);
        b.advance(1900);
        QVERIFY(bars.isShown());
        b.advance(200);
        QVERIFY(!bars.isShown());
    } else {
        QCOMPARE(int(b.navigator.calls.size()), opens);
        QCOMPARE(bars.text(), QStringLiteral("earlier"));
    }
}

// Download: the resolved address (the plain one when the resolution fails) must be http(s)
// with a host; the channel's failure reads in red, in Uyghur, with the channel's own text only
// in the log.
void TstDetailHandoffs::download_data()
{
    QTest::addColumn<QString>("resolved"); // "!" fails the resolution
    QTest::addColumn<QString>("channel");  // "desktop": the channel where no native side answers;
                                           // "answers"; "refuses"; "unset": none in the context
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("barColour");
    QTest::addColumn<QString>("logged");

    const QString orange = QStringLiteral("بۇ مەنبەدە چۈشۈرۈش ئادرېسى يوق، باشقا مەنبەنى تاللاڭ");
    QTest::newRow("valid address, the desktop channel")
        << "http://cdn/e2.mp4"
        << "desktop"
        << ""
        << "چۈشۈرۈش مەغلۇپ بولدى: بۇ كومپيۇتېردا چۈشۈرۈش ئىقتىدارى يوق"
        << "#fff44336"
        << "下载失败: No implementation found for method downloadWith1DM on channel "
           "com.vorlutv.vorlutv/download";
    QTest::newRow("valid address, no channel in the context") << "http://cdn/e2.mp4"
                                                              << "unset"
                                                              << ""
                                                              << ""
                                                              << ""
                                                              << "";
    QTest::newRow("valid address, a channel that refuses")
        << "http://cdn/e2.mp4"
        << "refuses"
        << "downloadWith1DM http://cdn/e2.mp4|Test E2"
        << "چۈشۈرۈش مەغلۇپ بولدى: چۈشۈرۈش باشقۇرغۇچ قوبۇل قىلمىدى"
        << "#fff44336"
        << "下载失败: busy";
    QTest::newRow("valid address, a channel that answers") << "HTTPS://cdn/e2.mp4"
                                                           << "answers"
                                                           << "downloadWith1DM HTTPS://cdn/e2.mp4|Test E2"
                                                           << ""
                                                           << ""
                                                           << "";
    QTest::newRow("another scheme") << "ftp://cdn/e2.mp4"
                                    << "answers"
                                    << "" << orange << "#ffff9800"
                                    << "";
    QTest::newRow("relative path") << "/media/e2.mp4"
                                   << "answers"
                                   << "" << orange << "#ffff9800"
                                   << "";
    QTest::newRow("no host") << "http:///e2.mp4"
                             << "answers"
                             << "" << orange << "#ffff9800"
                             << "";
    QTest::newRow("failed resolution keeps the plain address") << "!"
                                                               << "answers"
                                                               << "downloadWith1DM http://m/u1.m3u8|Test E2"
                                                               << ""
                                                               << ""
                                                               << "";
}

void TstDetailHandoffs::download()
{
    QFETCH(QString, resolved);
    QFETCH(QString, channel);
    QFETCH(QString, call);
    QFETCH(QString, bar);
    QFETCH(QString, barColour);
    QFETCH(QString, logged);

    Bench b;
    SnackBarHost bars(b.clock);
    b.context.snackBars = &bars;
    RecordingDownloads downloads;
    MissingDownloadChannel desktop;
    downloads.ok = channel == u"answers";
    if (channel == u"desktop")
        b.context.downloads = &desktop;
    else if (channel != u"unset")
        b.context.downloads = &downloads;
    b.start(title(QStringLiteral("Test"), 3));
    b.advance(500);
    b.catalogue.jsApis = {QStringLiteral("http://a/api")};
    if (resolved == "!")
        b.catalogue.playReply.always(Play::failure(QStringLiteral("gone")));
    else
        b.catalogue.playReply.always(Play::success({resolved, {}}));
    LogCapture log;
    wait(b.state->downloadEpisode(1));
    QCOMPARE(downloads.calls, call.isEmpty() ? QStringList{} : QStringList{call});
    QCOMPARE(bars.isShown() ? bars.text() : QString(), bar);
    if (!bar.isEmpty())
        QCOMPARE(bars.background().name(QColor::HexArgb), barColour);
    QCOMPARE(log.lines().filter(QStringLiteral("下载地址解析失败: ")).size(), resolved == "!" ? 1 : 0);
    QCOMPARE(log.lines().filter(QStringLiteral("下载失败: ")),
             logged.isEmpty() ? QStringList{} : QStringList{logged});
    QCOMPARE(log.count(QStringLiteral("unset: downloads")), channel == u"unset" ? 1 : 0);
    // An index outside the line does nothing.
    bars.clearAll();
    wait(b.state->downloadEpisode(3));
    QVERIFY(!bars.isShown());
}

// The sheet lists the episodes; its answer is the row that downloads.
void TstDetailHandoffs::downloadSheet()
{
    Bench b;
    RecordingDownloads downloads;
    b.context.downloads = &downloads;
    b.start(title(QStringLiteral("Test"), 3), 1);
    b.advance(500);
    b.state->onDownloadTap();
    b.deliver();
    const FakeNavigator::Call &call = b.navigator.calls.last();
    QCOMPARE(call.component, QStringLiteral("DetailDownloadSheet.qml"));
    QCOMPARE(call.options.value("kind").toString(), QStringLiteral("sheet"));
    QVERIFY(b.navigator.complete(b.navigator.last(QStringLiteral("open")), 2));
    b.advance(100);
    QCOMPARE(downloads.calls, QStringList{"downloadWith1DM http://m/u2.m3u8|Test E3"});
    // Closed without a row: nothing.
    b.state->onDownloadTap();
    b.deliver();
    QVERIFY(b.navigator.complete(b.navigator.last(QStringLiteral("open"))));
    b.advance(100);
    QCOMPARE(downloads.calls.size(), 1);
    // Without episodes no sheet opens.
    Bench c;
    c.start(title(QStringLiteral("Empty"), 0));
    c.advance(500);
    const int before = int(c.navigator.calls.size());
    c.state->onDownloadTap();
    c.deliver();
    QCOMPARE(int(c.navigator.calls.size()), before);
}

QTEST_MAIN(TstDetailHandoffs)
#include "tst_detail_handoffs.moc"
