#include "landscape_live_page.h"

#include "catalogue/catalogue_api.h"
#include "device/device_info.h"
#include "live_fullscreen_page/live_playback_keeper.h"
#include "live_fullscreen_page/live_players.h"
#include "navigation/frames.h"
#include "navigation/navigator.h"
#include "providers/source_provider.h"
#include "replay_screen/replay_screen.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/shell/snack_bar_host.h"

#include <stdexcept>

namespace vorlu {

namespace {

const char kReplayDialog[] = "qrc:/Vorlu/Screens/LandscapeReplayDialog.qml";

struct LoadFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

} // namespace

LandscapeLivePageState::LandscapeLivePageState(QObject *parent)
    : ScreenState(parent)
    , m_guideList(new EpgScheduleListState(nullptr, this))
{}

void LandscapeLivePageState::feedGuide()
{
    m_guideList->setPrograms(m_today, m_guideTime, m_guideLoading);
}

LandscapeLivePageState::~LandscapeLivePageState()
{
    dispose();
}

QString LandscapeLivePageState::currentName() const
{
    return m_currentIndex >= 0 && m_currentIndex < m_channels.size() ? m_channels[m_currentIndex].name
                                                                     : QString();
}

QString LandscapeLivePageState::osdProgramme() const
{
    const EpgPick pick = EpgService::pick(*m_today, m_guideTime);
    if (!pick.current)
        return {};
    return pick.current->startText() + QStringLiteral("  ") + pick.current->title();
}

QList<EpgProgram> LandscapeLivePageState::replayable() const
{
    QList<EpgProgram> out;
    for (const EpgProgram &p : *m_today) {
        if (p.isPastAt(m_guideTime) && !p.catchUpText().isEmpty())
            out.append(p);
    }
    return out;
}

QVariantList LandscapeLivePageState::replayPrograms() const
{
    QVariantList out;
    for (const EpgProgram &p : replayable())
        out.append(QVariant::fromValue(p));
    return out;
}

QObject *LandscapeLivePageState::videoSource() const
{
    return m_player && !m_player->isDisposed() ? m_player->videoSource() : nullptr;
}

qreal LandscapeLivePageState::scrollOffset(int index, qreal scale, qreal maxExtent)
{
    return qBound<qreal>(0, index * (kChannelRowUnits * scale + 1) - 200, qMax<qreal>(0, maxExtent));
}

QString LandscapeLivePageState::failureText(const QString &error)
{
    QString text = error;
    const qsizetype at = text.indexOf(QLatin1String("Exception: "));
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

void LandscapeLivePageState::ready()
{
    ScreenContext &ctx = *context();
    m_guideTime = ctx.clock->now();
    m_osdTimer = new ClockTimer(*ctx.clock, this);
    m_osdTimer->setSingleShot(true);
    m_osdTimer->setInterval(kOsdMs);
    connect(m_osdTimer, &ClockTimer::timeout, this, [this] {
        if (isShown() && m_osd) {
            m_osd = false;
            emit changed();
        }
    });
    m_confirmTimer = new ClockTimer(*ctx.clock, this);
    m_confirmTimer->setSingleShot(true);
    m_confirmTimer->setInterval(kErrorConfirmMs);
    connect(m_confirmTimer, &ClockTimer::timeout, this, &LandscapeLivePageState::onConfirm);
    m_tick = new ClockTimer(*ctx.clock, this);
    m_tick->setInterval(kGuideTickMs);
    connect(m_tick, &ClockTimer::timeout, this, &LandscapeLivePageState::onTick);

    // One player for the page's stay; its view exists from now on.
    m_player = makeLivePlayerFor(ctx);
    m_keeper = new LivePlaybackKeeper(ctx.wakeLock, ctx.lifecycle, this);
    m_keeper->setPlayer(m_player.get());
    emit changed(); // the view takes the player's picture source
    LivePlayer *p = m_player.get();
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
        if (playing && m_playFailure)
            m_playFailure = false;
        emit changed();
    });
    m_subscriptions << connect(p, &LivePlayer::errorOccurred, this, [this](const QString &text) {
        if (isShown() && !text.isEmpty())
            m_confirmTimer->start();
    });

    // Every close request while leaving is not allowed is a Back press.
    if (Route *r = route()) {
        QPointer<LandscapeLivePageState> self(this);
        r->setPopGuard([self] { return !self || self->handleBack(); });
    }
    m_tick->start();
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

void LandscapeLivePageState::onTick()
{
    if (!isShown() || m_today->isEmpty())
        return;
    m_guideTime = context()->clock->now();
    feedGuide();
    emit changed();
}

void LandscapeLivePageState::onConfirm()
{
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
    m_loading = true;
    m_loadFailure.reset();
    emit changed();
    try {
        QString address;
        if (SourceProvider *sources = context()->sources) {
            const QList<LiveGroup> &groups = sources->liveGroups();
            if (!groups.isEmpty() && !groups.first().channels.isEmpty())
                address = groups.first().channels.first().url;
        }
        if (address.isEmpty() || !context()->catalogue)
            throw LoadFailure("بىۋاسىتە مەنبەسى يوق");
        QList<LiveChannel> list = co_await context()->catalogue->getLiveChannels(address);
        if (!alive)
            co_return;
        if (list.isEmpty())
            throw LoadFailure("قانال تېپىلمىدى");
        m_channels = std::move(list);
        m_loading = false;
        updateModel();
        emit changed();
        playChannel(0);
    } catch (const std::exception &e) {
        if (alive && isShown()) {
            m_loading = false;
            m_loadFailure = failureText(QString::fromUtf8(e.what()));
            emit changed();
        }
    }
}

void LandscapeLivePageState::updateModel()
{
    QList<LiveChannelModel::Row> rows;
    for (qsizetype i = 0; i < m_channels.size(); ++i)
        rows.append({m_channels[i], int(i)});
    m_model.setRows(std::move(rows));
    m_model.setCurrentPosition(m_currentIndex);
}

void LandscapeLivePageState::playChannel(int index)
{
    if (!isShown() || index < 0 || index >= m_channels.size())
        return;
    m_confirmTimer->stop();
    m_currentIndex = index;
    m_playFailure = false;
    m_buffering = true;
    m_model.setCurrentPosition(index);
    emit changed();
    showOsd();
    emit scrollRequested(index);
    startDetached(loadEpg(m_channels[index].name));
    startDetached(open(index));
}

QCoro::Task<void> LandscapeLivePageState::open(int index)
{
    auto alive = guard();
    const quint64 zap = ++m_zap;
    std::shared_ptr<LivePlayer> player = m_player;
    const QString url = m_channels[index].url;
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
    if (m_loading || m_channels.isEmpty())
        return;
    const int target = qBound(0, m_currentIndex + step, int(m_channels.size()) - 1);
    if (target == m_currentIndex)
        return;
    playChannel(target);
}

void LandscapeLivePageState::ok()
{
    if (m_loading || m_channels.isEmpty())
        return;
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
    if (m_panel)
        showReplayDialog();
    else
        showPanel();
}

void LandscapeLivePageState::togglePlayPause()
{
    if (m_loading || m_channels.isEmpty() || !m_player)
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
    if (m_currentIndex >= 0)
        playChannel(m_currentIndex);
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
    const int index = qMax(0, m_currentIndex);
    if (context()->frames && item()) {
        QPointer<LandscapeLivePageState> self(this);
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
    if (m_loading)
        return;
    if (m_panel)
        hidePanel();
    else
        showPanel();
}

bool LandscapeLivePageState::sameChannel(const QString &name) const
{
    return m_currentIndex >= 0 && currentName() == name;
}

QCoro::Task<void> LandscapeLivePageState::loadEpg(QString name)
{
    if (!isShown() || !context()->guide)
        co_return;
    auto alive = guard();
    m_guideLoading = true;
    m_today = std::make_shared<const QList<EpgProgram>>();
    m_guideTime = context()->clock->now();
    feedGuide();
    emit changed();
    try {
        const std::optional<int> id = co_await context()->guide->matchChannelId(name);
        if (!alive || !sameChannel(name))
            co_return;
        m_guideId = id;
        if (!id) {
            m_guideLoading = false;
            feedGuide();
            emit changed();
            co_return;
        }
        EpgProgramList programs = co_await context()->guide->guide(*id);
        if (!alive || !sameChannel(name))
            co_return;
        m_today = programs ? programs : std::make_shared<const QList<EpgProgram>>();
        m_guideLoading = false;
        m_guideTime = context()->clock->now();
        feedGuide();
        emit changed();
    } catch (const std::exception &) {
        if (alive) {
            m_guideLoading = false;
            feedGuide();
            emit changed();
        }
    }
}

void LandscapeLivePageState::reloadGuide()
{
    if (m_guideId && m_currentIndex >= 0)
        startDetached(loadEpg(currentName()));
}

void LandscapeLivePageState::showReplayDialog()
{
    if (!isShown())
        return;
    if (replayable().isEmpty()) {
        if (SnackBarHost *bars = context()->snackBars)
            bars->show(QStringLiteral("بۇ قانالنىڭ قايتا كۆرۈش ئۇچۇرى يوق"), SnackBarStyle(), kReplaySnackMs);
        return;
    }
    if (!context()->navigator)
        return;
    m_replayRoute = context()->navigator->open(
        QString::fromLatin1(kReplayDialog), {{QStringLiteral("page"), QVariant::fromValue<QObject *>(this)}},
        {{QStringLiteral("kind"), QStringLiteral("dialog")},
         {QStringLiteral("name"), QStringLiteral("ReplayDialog")}});
}

void LandscapeLivePageState::closeReplayDialog()
{
    if (m_replayRoute && context() && context()->navigator)
        context()->navigator->close(m_replayRoute);
}

void LandscapeLivePageState::replayAt(int index)
{
    const QList<EpgProgram> programs = replayable();
    if (!isShown() || index < 0 || index >= programs.size())
        return;
    closeReplayDialog();
    startDetached(openEpgReplay(*context(), currentName(), programs[index], m_player.get()));
}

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
    if (!m_lastHintMs || (now - *m_lastHintMs) / 1000 >= 2) {
        m_lastHintMs = now;
        if (SnackBarHost *bars = context()->snackBars) {
            bars->clearAll();
            SnackBarStyle style;
            style.centerText = true;
            bars->show(QStringLiteral("يەنە بىر قىتىم بىسىپ چىكىنىڭ"), style, kExitHintMs);
        }
        return false;
    }
    m_lastHintMs.reset();
    m_leaveAllowed = true;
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
    m_leaveAllowed = true;
    if (context()->navigator && route())
        context()->navigator->close(route());
}

void LandscapeLivePageState::disposing()
{
    for (const auto &c : std::as_const(m_subscriptions))
        disconnect(c);
    m_subscriptions.clear();
    if (m_keeper)
        m_keeper->setPlayer(nullptr);
    if (m_player)
        startDetached(disposeLivePlayer(std::move(m_player)));
    if (ScreenContext *ctx = context(); ctx && ctx->device)
        startDetached(ctx->device->restoreOrientations());
}

} // namespace vorlu
