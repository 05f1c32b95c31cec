/*
 * Runs the live page: it loads the channels, filters them into rows, and plays one channel at a
 * time. A tap goes through playChannel() to play(), which retires the old player before it makes
 * and opens the next. The shared state is m_player, the lineup's current index and m_switch, and
 * coroutines check them again after a wait, since the page may have closed or another channel may
 * have been chosen. The full-screen page and the programme sheet work with this page's player,
 * which stays owned here.
 */
#include "live_screen.h"

#include "device/device_info.h"
#include "navigation/navigator.h"
#include "screens/replay_screen/replay_screen.h"
#include "screens/shared/live_playback_keeper.h"
#include "screens/shared/live_players.h"
#include "screens/shared/screen_pages.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"
#include "widgets/shell/snack_bar_host.h"

namespace vorlu {

LiveScreenState::LiveScreenState(QObject *parent)
    : ScreenState(parent)
    , m_lineup(*this, LiveLineup::GuideFailures::Logged, LiveLineup::Numbers::FirstOfSame)
    , m_sheetList(new EpgScheduleListState(nullptr, this))
{
    // The count and the empty text follow the list.
    connect(&m_lineup, &LiveLineup::changed, this, &LiveScreenState::changed);
}

LiveScreenState::~LiveScreenState()
{
    // Runs while this class is still whole; from a base destructor the disposing() override could
    // no longer be reached.
    dispose();
}

QString LiveScreenState::countText() const
{
    return QString::number(m_lineup.channelCount()) + QStringLiteral(" قانال");
}

QString LiveScreenState::emptyText() const
{
    // Tells a list without channels from one where the filters match nothing.
    return m_lineup.allChannels().isEmpty() ? QStringLiteral("بىۋاسىتە قانال يوق")
                                            : QStringLiteral("ماس كەلگەن قانال يوق");
}

QString LiveScreenState::failureSnackText(const QString &channelName)
{
    return QStringLiteral("قويۇش مەغلۇپ بولدى: ") + channelName;
}

QObject *LiveScreenState::videoSource() const
{
    return m_player && !m_player->isDisposed() ? m_player->videoSource() : nullptr;
}

void LiveScreenState::ready()
{
    ScreenContext &ctx = *context();
    if (ctx.device)
        startDetached(ctx.device->restoreOrientations());
    // play() uses the keeper without a null check, so it has to exist before a channel can be
    // chosen.
    m_keeper = new LivePlaybackKeeper(ctx.wakeLock, ctx.lifecycle, this);
    m_lineup.start();
}

void LiveScreenState::afterFirstFrame()
{
    loadChannels();
}

void LiveScreenState::loadChannels()
{
    if (isShown())
        startDetached(load());
}

QCoro::Task<void> LiveScreenState::load()
{
    auto alive = guard();
    LiveLineup::Load loaded = co_await m_lineup.loadChannels();
    if (!alive)
        co_return;
    if (loaded.outcome != LiveLineup::Load::Outcome::Loaded) {
        // The page shows its own words for every failure.
        m_lineup.setFailure(QString());
        co_return;
    }
    QStringList names;
    for (const LiveChannel &c : std::as_const(loaded.channels)) {
        // Groups keep the order of their first appearance: channels in groups B, A, none, B give
        // B, A.
        if (!c.group.isEmpty() && !names.contains(c.group))
            names << c.group;
    }
    m_groups.setStringList(names);
    // The chosen group may be absent from the new list and would then hide every row, so it is
    // dropped; the search text stays.
    m_selectedGroup.clear();
    // The order matters: the current index is looked up in the new list, and applyFilter() then
    // reads both.
    m_lineup.setChannels(std::move(loaded.channels));
    // The channel that plays goes on; its index is found again in the new list.
    m_lineup.findCurrentAgain();
    applyFilter();
}

void LiveScreenState::applyFilter()
{
    const QString query = m_searchText.trimmed().toLower();
    const QList<LiveChannel> &all = m_lineup.allChannels();
    QList<LiveChannelModel::Row> rows;
    for (const LiveChannel &c : all) {
        if (!m_selectedGroup.isEmpty() && c.group != m_selectedGroup)
            continue;
        if (!query.isEmpty() && !c.name.toLower().contains(query))
            continue;
        // A row carries its position in the full list, the numbering that currentIndex() and
        // play() use. If a search leaves only C of A, B, C, its row holds 2, not 0.
        rows.append({c, firstPositionOf(all, c.name, c.url)});
    }
    m_shown.setRows(std::move(rows));
    m_shown.setCurrentPosition(m_lineup.currentIndex());
    emit changed();
}

void LiveScreenState::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    applyFilter();
}

void LiveScreenState::clearSearch()
{
    setSearchText(QString());
}

void LiveScreenState::selectGroup(const QString &group)
{
    m_selectedGroup = group;
    applyFilter();
}

void LiveScreenState::playChannel(int index)
{
    if (!isShown() || index < 0 || index >= m_lineup.channelCount() || index == m_lineup.currentIndex())
        return;
    startDetached(play(index));
}

QCoro::Task<void> LiveScreenState::play(int index)
{
    if (!context()->makeLivePlayer) {
        ScreenContext::warnUnset("makeLivePlayer");
        co_return;
    }
    auto alive = guard();
    // Each run keeps its own number and compares it after every wait. If channel 3 is tapped as
    // switch 1 and channel 5 as switch 2 while the old player is still disposing, the first run
    // wakes, sees 1 against 2 and stops before making a player.
    const quint64 generation = ++m_switch;
    // Cut before the old player is disposed, so its last signals cannot change the flags of the
    // new channel.
    disconnect(m_playingSub);
    // Chosen at once: a second tap on it does nothing, and a later choice supersedes this one.
    const LiveChannel channel = m_lineup.allChannels()[index];
    m_started = false;
    m_playing = false;
    m_lineup.setCurrent(index);
    m_shown.setCurrentPosition(index);
    // The local reference keeps the old player alive through its dispose, while m_player is
    // already null. videoSource() thus returns null when playerChanged goes out, before the
    // dispose begins.
    std::shared_ptr<LivePlayer> previous = std::move(m_player);
    m_player.reset();
    m_keeper->setPlayer(nullptr);
    emit playerChanged();
    emit changed();
    if (previous)
        co_await previous->dispose();
    // Closed meanwhile: no new player. Replaced by a later switch: that one goes on.
    if (!alive || generation != m_switch)
        co_return;

    // This local reference keeps the player valid across the waits below, even if a later switch
    // takes it out of m_player.
    std::shared_ptr<LivePlayer> player = context()->makeLivePlayer();
    m_player = player;
    m_keeper->setPlayer(player.get());
    emit playerChanged();
    // The guide loads alongside the stream, so a slow or failing open does not hold it back.
    startDetached(m_lineup.loadGuide(channel.name));
    try {
        co_await player->open(channel.url);
        // Nothing is disposed on this early return: the later switch, or disposing() on close, has
        // already taken the player from m_player and disposes it.
        if (!alive || generation != m_switch)
            co_return;
        co_await player->play();
        if (!alive || generation != m_switch)
            co_return;
        // Listening begins only after play() has returned, so signals sent during the start are
        // not seen here and both flags are set by hand.
        startListening(player.get());
        m_started = true;
        m_playing = true;
        emit changed();
    } catch (const std::exception &e) {
        consoleLine(lcLive(), QStringLiteral("直播播放失败: ") + cutAddresses(QString::fromUtf8(e.what())));
        // A replaced switch is still logged, but only the current one tells the user. `alive` is
        // tested first because m_switch belongs to an object that may be gone.
        if (alive && generation == m_switch && isShown()) {
            m_started = false;
            emit changed();
            if (SnackBarHost *bars = context()->snackBars) {
                SnackBarStyle style;
                style.background = QColor::fromRgba(SnackColor::red);
                style.textColor = Qt::white;
                bars->show(failureSnackText(channel.name), style);
            }
        }
    }
}

void LiveScreenState::startListening(LivePlayer *player)
{
    disconnect(m_playingSub);
    m_playingSub = connect(player, &LivePlayer::playingChanged, this, [this](bool playing) {
        if (!isShown())
            return;
        m_playing = playing;
        emit changed();
    });
}

void LiveScreenState::togglePlayPause()
{
    // m_started stays false until play() has succeeded, so a tap during opening or after a failed
    // start does nothing.
    if (!m_player || !m_started)
        return;
    // The flag flips at once; the playing stream may correct it later.
    const bool pause = m_playing;
    m_playing = !m_playing;
    emit changed();
    if (pause)
        startDetached(m_player->pause());
    else
        startDetached(m_player->play());
}

void LiveScreenState::feedSheetList(EpgProgramList programs, const QDateTime &now, bool loading)
{
    m_sheetList->setPrograms(std::move(programs), now, loading);
}

void LiveScreenState::showEpgSheet()
{
    if (!isShown() || !m_lineup.hasGuide() || !context()->navigator)
        return;
    const QVariantMap properties{{QStringLiteral("page"), QVariant::fromValue<QObject *>(this)}};
    context()->navigator->open(screenFile(ScreenFile::EpgSheet), properties,
                               {.kind = Route::Kind::Sheet, .name = QStringLiteral("EpgSheet")});
}

void LiveScreenState::enterFullscreen()
{
    const int current = m_lineup.currentIndex();
    if (!isShown() || current < 0 || current >= m_lineup.channelCount() || !m_player || m_fullscreen)
        return;
    startDetached(fullscreenRoute());
}

QCoro::Task<void> LiveScreenState::fullscreenRoute()
{
    auto alive = guard();
    co_await context()->clock->sleep(kFullscreenDelayMs);
    // The channel or player may have changed during the delay, so both are read only now, not at
    // the tap.
    if (!alive || !m_player || m_lineup.currentIndex() < 0)
        co_return;
    const LiveChannel channel = m_lineup.allChannels()[m_lineup.currentIndex()];
    // The player is passed as a plain pointer: the full-screen page borrows it and m_player goes
    // on owning it.
    const QVariantMap properties{{QStringLiteral("url"), channel.url},
                                 {QStringLiteral("channelName"), channel.name},
                                 {QStringLiteral("player"), QVariant::fromValue<QObject *>(m_player.get())}};
    Route *route = context()->navigator->push(
        screenFile(ScreenFile::LiveFullscreenPage), properties,
        fadeOptions(kLiveFullscreenFadeMs, QStringLiteral("LiveFullscreenPage")));
    if (!route)
        co_return;
    // Stays true until the route gives its result, and enterFullscreen() refuses a second push
    // meanwhile.
    m_fullscreen = true;
    emit changed();
    co_await route->result();
    if (!alive)
        co_return;
    m_fullscreen = false;
    emit changed();
}

void LiveScreenState::back()
{
    if (!isShown())
        return;
    // Asked for before the close begins; releaseLivePage() asks again, which covers closes that do
    // not come through here.
    if (context()->device)
        startDetached(context()->device->restoreOrientations());
    if (context()->navigator && route())
        context()->navigator->close(route());
}

void LiveScreenState::disposing()
{
    // Disconnected first, so the dispose cannot send playing changes to a closing page. The keeper
    // is still null if ready() never ran, which releaseLivePage() accepts.
    disconnect(m_playingSub);
    releaseLivePage(context(), m_keeper, std::move(m_player));
}

} // namespace vorlu
