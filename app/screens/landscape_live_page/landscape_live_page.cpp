/*
 * Runs the landscape live page: it loads the channel list, plays one channel at a time on a single
 * player, and keeps the state of the OSD, the panel, the guide and the replay dialog. ready()
 * makes the timers, the player and the pop guard; afterFirstFrame() registers the keys and starts
 * the load, which on success ends in playChannel(0). Channel switches and retries go through
 * playChannel(), which starts the guide load and open() side by side. Player signals are folded
 * into m_playing, m_buffering and m_playFailure, and changed() makes the views read again.
 */
#include "landscape_live_page.h"

#include "device/device_info.h"
#include "navigation/frames.h"
#include "navigation/navigator.h"
#include "screens/replay_screen/replay_screen.h"
#include "screens/shared/live_playback_keeper.h"
#include "screens/shared/live_players.h"
#include "screens/shared/screen_pages.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/shell/snack_bar_host.h"

namespace vorlu {

namespace {

const QString kExitHint = QStringLiteral("يەنە بىر قىتىم بىسىپ چىكىنىڭ");

} // namespace

LandscapeLivePageState::LandscapeLivePageState(QObject *parent)
    : ScreenState(parent)
    , m_lineup(*this, LiveLineup::GuideFailures::Silent, LiveLineup::Numbers::Own)
    , m_guideList(new EpgScheduleListState(nullptr, this))
{
    connect(&m_lineup, &LiveLineup::changed, this, &LandscapeLivePageState::changed);
    // The guide list is fed before changed() goes out, so views reading on the signal find it up
    // to date.
    connect(&m_lineup, &LiveLineup::guideChanged, this, [this] {
        feedGuide();
        emit changed();
    });
    // syncReplay() emits a signal of its own, not changed(), so this connection does not loop.
    connect(this, &LandscapeLivePageState::changed, this, &LandscapeLivePageState::syncReplay);
}

void LandscapeLivePageState::syncReplay()
{
    QList<EpgProgram> now = replayable();
    // Compared first, so the frequent changed() signals do not rebuild the dialog's rows for an
    // equal list.
    if (now != m_replayShown) {
        m_replayShown = std::move(now);
        emit replayProgramsChanged();
    }
}

void LandscapeLivePageState::feedGuide()
{
    m_guideList->setPrograms(m_lineup.todayPrograms(), m_lineup.guideTime(), m_lineup.guideLoading());
}

LandscapeLivePageState::~LandscapeLivePageState()
{
    // Called while this class is still whole: a virtual call made from the base destructor would
    // no longer reach this class's disposing().
    dispose();
}

QList<EpgProgram> LandscapeLivePageState::replayable() const
{
    QList<EpgProgram> out;
    // Read once, so all programmes are judged against the same instant. One counts when it is over
    // and has catch-up text.
    const QDateTime at = m_lineup.guideTime();
    for (const EpgProgram &p : *m_lineup.todayPrograms()) {
        if (p.isPastAt(at) && !p.catchUpText().isEmpty())
            out.append(p);
    }
    return out;
}

QVariantList LandscapeLivePageState::replayPrograms() const
{
    QVariantList out;
    for (const EpgProgram &p : m_replayShown)
        out.append(QVariant::fromValue(p));
    return out;
}

QObject *LandscapeLivePageState::videoSource() const
{
    return m_player && !m_player->isDisposed() ? m_player->videoSource() : nullptr;
}

qreal LandscapeLivePageState::scrollOffset(int index, qreal scale, qreal maxExtent)
{
    // A row takes its scaled height plus 1, and 200 is taken off so the row does not sit at the
    // very top. Index 0 gives -200, raised to 0; a negative maxExtent also ends in 0.
    return qBound<qreal>(0, index * (kChannelRowUnits * scale + 1) - 200, qMax<qreal>(0, maxExtent));
}

QString LandscapeLivePageState::failureText(const QString &error)
{
    QString text = error;
    // The prefix is 11 characters long with its space, and only its first occurrence is cut:
    // "Exception: timeout" becomes "timeout".
    const qsizetype at = text.indexOf(QLatin1String("Exception: "));
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

void LandscapeLivePageState::ready()
{
    ScreenContext &ctx = *context();
    m_osdTimer = new ClockTimer(*ctx.clock, this);
    m_osdTimer->setSingleShot(true);
    m_osdTimer->setInterval(kOsdMs);
    connect(m_osdTimer, &ClockTimer::timeout, this, [this] {
        if (isShown() && m_osd) {
            m_osd = false;
            emit changed();
        }
    });
    // Gives the player kErrorConfirmMs to recover from an error before onConfirm() judges it.
    m_confirmTimer = new ClockTimer(*ctx.clock, this);
    m_confirmTimer->setSingleShot(true);
    m_confirmTimer->setInterval(kErrorConfirmMs);
    connect(m_confirmTimer, &ClockTimer::timeout, this, &LandscapeLivePageState::onConfirm);

    // One player for the page's stay; its view exists from now on. Without a maker the page
    // lists the channels and plays none.
    if (ctx.makeLivePlayer)
        m_player = ctx.makeLivePlayer();
    else
        ScreenContext::warnUnset("makeLivePlayer");
    m_keeper = new LivePlaybackKeeper(ctx.wakeLock, ctx.lifecycle, this);
    m_keeper->setPlayer(m_player.get());
    emit changed(); // the view takes the player's picture source
    if (LivePlayer *p = m_player.get())
        listenTo(p);

    // Every close request while leaving is not allowed is a Back press.
    if (Route *r = route()) {
        QPointer<LandscapeLivePageState> self(this);
        // With the state already gone the guard allows the pop, so a route left behind can still
        // close.
        r->setPopGuard([self] { return !self || self->handleBack(); });
    }
    m_lineup.start();
}

void LandscapeLivePageState::listenTo(LivePlayer *p)
{
    // The connections are collected so that disposing() can cut them before the player is
    // released.
    m_subscriptions << connect(p, &LivePlayer::bufferingChanged, this, [this](bool b) {
        if (!isShown())
            return;
        m_buffering = b;
        emit changed();
    });
    m_subscriptions << connect(p, &LivePlayer::playingChanged, this, [this](bool playing) {
        if (!isShown())
            return;
        m_playing = playing;
        // Playback that starts after a failure clears it, so the error does not stay over a
        // running picture.
        if (playing && m_playFailure)
            m_playFailure = false;
        emit changed();
    });
    m_subscriptions << connect(p, &LivePlayer::errorOccurred, this, [this](const QString &text) {
        // An error alone is not yet a failure; it only starts the wait.
        if (isShown() && !text.isEmpty())
            m_confirmTimer->start();
    });
}

void LandscapeLivePageState::afterFirstFrame()
{
    RemoteHandlers keys;
    keys.onBack = [this] { back(); };
    keys.onUp = [this] { zap(-1); };
    keys.onDown = [this] { zap(+1); };
    keys.onOk = [this] { ok(); };
    keys.onRight = [this] { right(); };
    keys.onLeft = [this] { hidePanel(); };
    keys.onPlayPause = [this] { togglePlayPause(); };
    registerRemote(std::move(keys));
    loadChannels();
}

void LandscapeLivePageState::onConfirm()
{
    // Playing or buffering by now means the player got over the error.
    if (isShown() && !m_playing && !m_buffering) {
        m_playFailure = true;
        emit changed();
    }
}

void LandscapeLivePageState::loadChannels()
{
    if (isShown())
        startDetached(load());
}

QCoro::Task<void> LandscapeLivePageState::load()
{
    auto alive = guard();
    LiveLineup::Load loaded = co_await m_lineup.loadChannels();
    if (!alive)
        co_return;
    // No address, a failed load and an empty list all end as one failure text, and setChannels()
    // is then not reached.
    std::optional<QString> failure;
    if (loaded.outcome == LiveLineup::Load::Outcome::NoAddress)
        failure = QStringLiteral("بىۋاسىتە مەنبەسى يوق");
    else if (loaded.outcome == LiveLineup::Load::Outcome::Failed)
        failure = failureText(loaded.error);
    else if (loaded.channels.isEmpty())
        failure = QStringLiteral("قانال تېپىلمىدى");
    if (failure) {
        if (isShown())
            m_lineup.setFailure(*failure);
        co_return;
    }
    m_lineup.setChannels(std::move(loaded.channels));
    // The index stays until the first channel plays; the name is the new list's.
    m_lineup.setCurrent(m_lineup.currentIndex());
    playChannel(0);
}

void LandscapeLivePageState::playChannel(int index)
{
    if (!isShown() || index < 0 || index >= m_lineup.channelCount())
        return;
    // A wait started by the previous channel's error must not judge the new one.
    m_confirmTimer->stop();
    m_playFailure = false;
    // Set before the player reports anything, so the views show the loading from the press on.
    m_buffering = true;
    m_lineup.setCurrent(index);
    emit changed();
    showOsd();
    emit scrollRequested(index);
    startDetached(m_lineup.loadGuide(m_lineup.currentName()));
    startDetached(open(index));
}

QCoro::Task<void> LandscapeLivePageState::open(int index)
{
    auto alive = guard();
    // Numbers this open. If open 1 is still waiting when a second switch takes 2, a late failure
    // of 1 no longer matches m_zap and is ignored.
    const quint64 zap = ++m_zap;
    // This share keeps the player alive while open() waits, even after disposing() has given up
    // m_player.
    std::shared_ptr<LivePlayer> player = m_player;
    if (!player)
        co_return;
    // Copied before the wait, since a reload can replace the list; playChannel() has already
    // checked the index.
    const QString url = m_lineup.allChannels()[index].url;
    try {
        co_await player->open(url);
    } catch (const std::exception &e) {
        // An open overtaken by a later switch decides nothing.
        if (alive && zap == m_zap && isShown()) {
            m_playFailure = true;
            emit changed();
        }
    }
}

void LandscapeLivePageState::zap(int step)
{
    if (!hasList())
        return;
    const int current = m_lineup.currentIndex();
    // Clamped, not wrapped: with 5 channels, up at 0 and down at 4 stay put, and the test below
    // then avoids opening the playing channel again.
    const int target = qBound(0, current + step, m_lineup.channelCount() - 1);
    if (target == current)
        return;
    playChannel(target);
}

void LandscapeLivePageState::ok()
{
    if (!hasList())
        return;
    // After a failure OK means retry, ahead of the panel toggle.
    if (m_playFailure) {
        retry();
        return;
    }
    if (m_panel)
        hidePanel();
    else
        showPanel();
}

void LandscapeLivePageState::right()
{
    // The first press brings up the panel, a second one the replay dialog.
    if (m_panel)
        showReplayDialog();
    else
        showPanel();
}

void LandscapeLivePageState::togglePlayPause()
{
    if (!hasList() || !m_player)
        return;
    if (m_playFailure) {
        retry();
        return;
    }
    if (m_playing)
        startDetached(m_player->pause());
    else
        startDetached(m_player->play());
}

void LandscapeLivePageState::retry()
{
    if (m_lineup.currentIndex() >= 0)
        playChannel(m_lineup.currentIndex());
}

void LandscapeLivePageState::showOsd()
{
    m_osd = true;
    m_osdTimer->start();
    emit changed();
}

void LandscapeLivePageState::showPanel()
{
    if (!isShown())
        return;
    m_panel = true;
    emit changed();
    // With no current channel (a negative index) the list goes to its first row.
    const int index = qMax(0, m_lineup.currentIndex());
    if (context()->frames && item()) {
        QPointer<LandscapeLivePageState> self(this);
        // The scroll waits a frame, so the panel that changed() brings up is there to take it.
        context()->frames->afterNextFrame(item(), [self, index] {
            if (self && self->isShown())
                emit self->scrollRequested(index);
        });
    }
}

void LandscapeLivePageState::hidePanel()
{
    if (m_panel) {
        m_panel = false;
        emit changed();
    }
}

void LandscapeLivePageState::tapScreen()
{
    if (m_lineup.loading())
        return;
    if (m_panel)
        hidePanel();
    else
        showPanel();
}

void LandscapeLivePageState::reloadGuide()
{
    if (m_lineup.hasGuide() && m_lineup.currentIndex() >= 0)
        startDetached(m_lineup.loadGuide(m_lineup.currentName()));
}

void LandscapeLivePageState::showReplayDialog()
{
    if (!isShown())
        return;
    // The list depends on the guide's time and a programme may have ended since the last
    // changed(), so it is refreshed before the empty test.
    syncReplay();
    if (m_replayShown.isEmpty()) {
        if (SnackBarHost *bars = context()->snackBars)
            bars->show(QStringLiteral("بۇ قانالنىڭ قايتا كۆرۈش ئۇچۇرى يوق"), SnackBarStyle(), kReplaySnackMs);
        return;
    }
    if (!context()->navigator)
        return;
    m_replayRoute
        = context()->navigator->open(screenFile(ScreenFile::LandscapeReplayDialog),
                                     {{QStringLiteral("page"), QVariant::fromValue<QObject *>(this)}},
                                     {.kind = Route::Kind::Dialog, .name = QStringLiteral("ReplayDialog")});
}

void LandscapeLivePageState::closeReplayDialog()
{
    if (m_replayRoute && context() && context()->navigator)
        context()->navigator->close(m_replayRoute);
}

void LandscapeLivePageState::replayAt(int index)
{
    // Copied before the dialog closes, so index still means the row picked if m_replayShown
    // changes meanwhile.
    const QList<EpgProgram> programs = m_replayShown; // the dialog's rows
    if (!isShown() || index < 0 || index >= programs.size())
        return;
    closeReplayDialog();
    startDetached(openEpgReplay(*context(), m_lineup.currentName(), programs[index], m_player.get()));
}

// True lets the route close. A permission already given wins, then an open panel takes the press,
// and only then does the two-press exit count.
bool LandscapeLivePageState::handleBack()
{
    if (m_leaveAllowed)
        return true;
    if (!isShown())
        return false;
    if (m_panel) {
        hidePanel();
        return false;
    }
    const qint64 now = context()->clock->monotonicMs();
    // The division drops the fraction: a second press after 1999 ms gives 1 and leaves, while
    // after 2000 ms it gives 2 and the hint starts over.
    if (!m_lastHintMs || (now - *m_lastHintMs) / 1000 >= 2) {
        m_lastHintMs = now;
        if (SnackBarHost *bars = context()->snackBars) {
            bars->clearAll();
            SnackBarStyle style;
            style.centerText = true;
            bars->show(kExitHint, style, kExitHintMs);
        }
        return false;
    }
    m_lastHintMs.reset();
    m_leaveAllowed = true;
    // The hint was about this page: it goes with it, not over the page below.
    if (SnackBarHost *bars = context()->snackBars; bars && bars->isShown() && bars->text() == kExitHint)
        bars->hideCurrent();
    return true;
}

void LandscapeLivePageState::back()
{
    if (isShown() && context()->navigator)
        context()->navigator->maybePop();
}

void LandscapeLivePageState::leave()
{
    if (!isShown())
        return;
    // Set before the close, because the pop guard would otherwise take it as a Back press and
    // could refuse it.
    m_leaveAllowed = true;
    if (context()->navigator && route())
        context()->navigator->close(route());
}

void LandscapeLivePageState::disposing()
{
    // Cut before the release, so the player's last signals no longer reach the page.
    for (const auto &c : std::as_const(m_subscriptions))
        disconnect(c);
    m_subscriptions.clear();
    // The page gives up its share of the player here; an open() still waiting holds its own.
    releaseLivePage(context(), m_keeper, std::move(m_player));
}

} // namespace vorlu
