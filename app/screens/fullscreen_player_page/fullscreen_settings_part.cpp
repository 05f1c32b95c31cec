/*
 * Runs the settings sheet of a full-screen player: it opens and closes the sheet as a route, turns
 * choices on it into calls on the player, the engine manager and the playlist proxy, and holds the
 * speed, fit and marks in use. The host supplies the screen, the request, the position and the
 * duration. Slow actions run as detached coroutines that take what they need from the host first,
 * then test a lifetime guard after each wait before touching this object again. The setters at the
 * end normalise values and signal changes.
 */
#include "screens/fullscreen_player_page/fullscreen_settings_part.h"

#include "navigation/navigator.h"
#include "player/player_manager.h"
#include "proxy/playlist_proxy.h"
#include "screens/shared/screen_pages.h"
#include "screens/shared/time_text.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"
#include "widgets/kit/screen_state.h"
#include "widgets/shell/snack_bar_host.h"

#include <algorithm>

namespace vorlu {

// The host is kept by reference, so it has to outlive this object.
FullscreenSettingsPart::FullscreenSettingsPart(FullscreenSheetHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{}

const QList<double> &FullscreenSettingsPart::rates()
{
    static const QList<double> values{0.5, 1.0, 1.5, 2.0, 2.5, 3.0};
    return values;
}

// One decimal is fixed, so 1.0 reads "1.0x" and the labels keep the order of rates(), which
// chooseRate() indexes.
QStringList FullscreenSettingsPart::rateLabels() const
{
    QStringList labels;
    for (double r : rates())
        labels << QString::number(r, 'f', 1) + QLatin1Char('x');
    return labels;
}

// Matches by exact equality; a stored speed that is not in the list, such as 1.25, gives -1 and so
// no selected entry.
int FullscreenSettingsPart::selectedRateIndex() const
{
    return int(rates().indexOf(m_rate));
}

QString FullscreenSettingsPart::fitLabel() const
{
    static const QString labels[]
        = {QStringLiteral("ئۆلچەم"), QStringLiteral("كېڭەيتىش"), QStringLiteral("تولدۇرۇش")};
    return labels[qBound(0, m_fitIndex, 2)];
}

QString FullscreenSettingsPart::introChipText() const
{
    // A mark of zero means unset, so the chip shows its plain name instead of a time.
    if (m_intro <= Micros(0))
        return QStringLiteral("بەشى (片头)");
    return QStringLiteral("بەشى ") + playerTimeText(m_intro);
}

QString FullscreenSettingsPart::outroChipText() const
{
    if (m_outro <= Micros(0))
        return QStringLiteral("ئاخىرى (片尾)");
    return QStringLiteral("ئاخىرى ") + playerTimeText(m_outro);
}

QStringList FullscreenSettingsPart::engineLabels() const
{
    return {QStringLiteral("mpv"), QStringLiteral("Video Player")};
}

int FullscreenSettingsPart::engineIndex() const
{
    const ScreenContext *ctx = m_host.screen().context();
    const PlayerManager *players = ctx ? ctx->players : nullptr;
    // The enum's number doubles as the row, so engineLabels() must stay in the order of the
    // PlayerType values. Without a manager the first row is reported.
    return players ? int(players->currentTypeValue()) : 0;
}

bool FullscreenSettingsPart::isOpen() const
{
    // A closed route counts as not open even while the pointer is still set, which lets show()
    // open a new sheet.
    return m_route && !m_route->isClosed();
}

// ---------------------------------------------------------------------------------------------
// The route

void FullscreenSettingsPart::show()
{
    const ScreenState &screen = m_host.screen();
    if (!screen.isShown() || isOpen() || !screen.context()->navigator)
        return;
    ScreenContext *ctx = screen.context();
    m_route = ctx->navigator->open(
        screenFile(ScreenFile::FullscreenSettingsSheet),
        {{QStringLiteral("sheet"), QVariant::fromValue<QObject *>(this)}},
        {.kind = Route::Kind::Sheet, .name = QStringLiteral("fullscreen_settings"), .context = ctx});
    // The sheet can also end without close() being called here, so the route's own end signal is
    // what refreshes isOpen() for listeners.
    if (m_route)
        connect(m_route, &Route::finished, this, &FullscreenSettingsPart::openChanged);
    Q_EMIT openChanged();
}

void FullscreenSettingsPart::close()
{
    ScreenContext *ctx = m_host.screen().context();
    if (isOpen() && ctx && ctx->navigator)
        ctx->navigator->close(m_route);
}

void FullscreenSettingsPart::showFloatingBar(const QString &text)
{
    if (SnackBarHost *bars = m_host.screen().context()->snackBars)
        bars->show(text, SnackBarStyle::floatingBar(), kBarMs);
}

// ---------------------------------------------------------------------------------------------
// Choices

void FullscreenSettingsPart::chooseRate(int index)
{
    if (index >= 0 && index < rates().size())
        startDetached(setRate(rates().at(index)));
}

QCoro::Task<void> FullscreenSettingsPart::setRate(double rate)
{
    // The local shared pointer keeps the player alive while the coroutine is suspended, even if
    // the page goes away meanwhile.
    const std::shared_ptr<AppPlayer> player = m_host.request().player;
    const LifetimeGuard alive = m_host.screen().guard();
    co_await player->setRate(rate);
    if (!alive)
        co_return;
    // Stored only once the player took it.
    setStoredRate(rate);
}

void FullscreenSettingsPart::cycleFit()
{
    setFitIndex(m_fitIndex + 1);
}

void FullscreenSettingsPart::markIntro()
{
    setIntroMark(m_host.position());
}

void FullscreenSettingsPart::markOutro()
{
    // The outro is a length counted back from the end: at 43:30 of a 45:00 stream it is 1:30. With
    // the duration still 0 the difference is negative and the setter turns it into 0, which is
    // unset.
    setOutroLength(m_host.duration() - m_host.position());
}

void FullscreenSettingsPart::resetMarks()
{
    // Both fields are written directly so that listeners get one signal, with both marks already
    // cleared.
    m_intro = Micros(0);
    m_outro = Micros(0);
    Q_EMIT marksChanged();
}

void FullscreenSettingsPart::chooseEngine(int index)
{
    startDetached(switchPlayer(playerTypeFromIndex(index)));
}

QCoro::Task<void> FullscreenSettingsPart::switchPlayer(PlayerType type)
{
    const ScreenContext *ctx = m_host.screen().context();
    PlayerManager *players = ctx ? ctx->players : nullptr;
    const LifetimeGuard alive = m_host.screen().guard();
    if (players)
        co_await players->setType(type);
    if (!alive)
        co_return;
    Q_EMIT engineChanged();
    close();
    showFloatingBar(QStringLiteral("قويغۇچ ئالماشتۇرۇلدى، كېيىنكى قېتىم كۈچكە ئېگە"));
}

// ---------------------------------------------------------------------------------------------
// Actions

void FullscreenSettingsPart::replay()
{
    startDetached(replayNow());
}

QCoro::Task<void> FullscreenSettingsPart::replayNow()
{
    const std::shared_ptr<AppPlayer> player = m_host.request().player;
    const LifetimeGuard alive = m_host.screen().guard();
    // Seeking comes before play() so that a paused stream does not resume at its old position; the
    // sheet closes after both calls finish.
    co_await player->seek(Micros(0));
    if (!alive)
        co_return;
    co_await player->play();
    if (!alive)
        co_return;
    close();
}

void FullscreenSettingsPart::refresh()
{
    startDetached(refreshNow());
}

QCoro::Task<void> FullscreenSettingsPart::refreshNow()
{
    // This reference points into the host, so the player, callback and address are copied from it
    // before the first wait. Holding the callback copy also keeps its captures alive while its
    // task runs.
    const FullscreenPlayerPage &request = m_host.request();
    const std::shared_ptr<AppPlayer> player = request.player;
    const auto onRefresh = request.onRefresh;
    const QString pageUrl = request.url;
    const ScreenContext *ctx = m_host.screen().context();
    PlaylistProxy *proxy = ctx ? ctx->playlistProxy : nullptr;
    const LifetimeGuard alive = m_host.screen().guard();
    std::optional<catalogue::JsPlayResult> result;
    if (onRefresh) {
        result = co_await onRefresh();
        if (!alive)
            co_return;
    }
    // The page's own address is the fallback when there is no callback, no result or an empty
    // result address. If that is empty too, nothing is opened and the sheet just closes.
    const QString address = result && !result->url.isEmpty() ? result->url : pageUrl;
    if (!address.isEmpty()) {
        // Catch-up opened without the proxy; a refresh goes through it.
        QString wrapped = address;
        if (proxy) {
            const HlsHeaders headers = result ? result->headers : HlsHeaders();
            wrapped = co_await proxy->wrap(address, headers);
            if (!alive)
                co_return;
        }
        co_await player->open(wrapped);
        if (!alive)
            co_return;
    }
    close();
}

void FullscreenSettingsPart::togglePip()
{
    startDetached(togglePipNow());
}

QCoro::Task<void> FullscreenSettingsPart::togglePipNow()
{
    const std::shared_ptr<AppPlayer> player = m_host.request().player;
    const LifetimeGuard alive = m_host.screen().guard();
    const bool floating = co_await player->setPictureInPicture();
    // The message appears only when the player answers false; on success the sheet is left as it
    // is.
    if (!alive || floating)
        co_return;
    showFloatingBar(QStringLiteral("كىچىك دېرىزە نۆۋەتتە قوللىمايدۇ"));
}

// ---------------------------------------------------------------------------------------------
// Values

void FullscreenSettingsPart::setFitIndex(int index)
{
    // The remainder keeps the sign of the dividend in C++, so 3 is added and the remainder taken
    // again: 3 wraps to 0, and -1 becomes 2.
    const int fit = ((index % 3) + 3) % 3;
    if (fit == m_fitIndex)
        return;
    m_fitIndex = fit;
    Q_EMIT fitChanged();
}

void FullscreenSettingsPart::setIntroMark(Micros mark)
{
    m_intro = std::max(mark, Micros(0));
    Q_EMIT marksChanged();
}

void FullscreenSettingsPart::setOutroLength(Micros length)
{
    m_outro = std::max(length, Micros(0));
    Q_EMIT marksChanged();
}

void FullscreenSettingsPart::setStoredRate(double rate)
{
    // Zero and negative speeds are ignored, and an unchanged speed sends no signal.
    if (rate <= 0 || rate == m_rate)
        return;
    m_rate = rate;
    Q_EMIT rateChanged();
}

} // namespace vorlu
