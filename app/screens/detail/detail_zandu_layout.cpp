/*
 * Works out what the landscape detail view shows from the shared page state, and looks after the
 * resume toast and the remote's focus on a TV. The getters read the state at each call and keep no
 * copies, so the signals wired in the constructor are what make the view read them again. start()
 * begins watching the window's focus and dispose() ends it. A focus change either records the
 * control that now has the focus or, when none has it, schedules restore() for after the next
 * frame.
 */
#include "screens/detail/detail_zandu_layout.h"

#include "screens/detail/detail_rules.h"

#include "screens/detail/detail_screen.h"
#include "screens/shared/screen_pages.h"
#include "screens/shared/time_text.h"

#include "device/device_info.h"
#include "navigation/frames.h"
#include "navigation/navigator.h"
#include "providers/source_provider.h"
#include "utils/clock.h"
#include "widgets/images/net_image_provider.h"
#include "widgets/kit/text_support.h"
#include "widgets/zandu/zandu.h"

#include <QQuickWindow>

namespace vorlu {

namespace {

const QUrl kToastComponent = screenFile(ScreenFile::DetailResumeToast);

// An item can outlive its place in a window or sit under a hidden parent; in both cases it counts
// as unable to hold the focus.
bool attached(const QQuickItem *item)
{
    return item && item->window() && item->isVisible();
}

} // namespace

QString metaLineOf(const VodModel &vod)
{
    // Empty parts are dropped before the join, so no separator is left dangling: "2020", "" and
    // "Drama" give "2020 · Drama".
    QStringList parts;
    for (const QString &part : {vod.year, vod.area, vod.typeName}) {
        if (!part.isEmpty())
            parts << Bidi::isolate(part); // each from outside, in its own direction
    }
    return parts.join(QStringLiteral(" · "));
}

QString zdEpisodeLabel(int index, const QString &name)
{
    return name.isEmpty() ? QString::number(index + 1) + QStringLiteral("-قىسىم") : name;
}

DetailZanduPart::DetailZanduPart(DetailScreenState &state)
    : QObject(&state)
    , m_state(state)
{
    // A state change feeds both signals, because progress and positionText notify through
    // positionChanged alone and yet depend on more than the position: progress also reads the
    // duration and the held flag.
    connect(&state, &DetailScreenState::changed, this, &DetailZanduPart::changed);
    connect(&state.playback(), &DetailPlayback::playerChanged, this, &DetailZanduPart::changed);
    connect(&state, &DetailScreenState::positionChanged, this, &DetailZanduPart::positionChanged);
    connect(&state, &DetailScreenState::changed, this, &DetailZanduPart::positionChanged);
}

DetailZanduPart::~DetailZanduPart() = default;

QString DetailZanduPart::sourceTitle() const
{
    const ScreenContext *ctx = m_state.context();
    if (ctx && ctx->sources && ctx->sources->selectedSource())
        return ctx->sources->selectedSource()->name;
    return QStringLiteral("VorluTV");
}

bool DetailZanduPart::showVideo() const
{
    return m_state.playback().player() && m_state.playback().playerReady() && !m_state.inFullscreen();
}

bool DetailZanduPart::videoHeld() const
{
    // Differs from showVideo() only in asking for the held flag in place of the ready one.
    return m_state.playback().player() && m_state.playback().previewHeld() && !m_state.inFullscreen();
}

QString DetailZanduPart::posterSource() const
{
    return netImageSource(m_state.vod().vodPic, NetImageRequest::AppUserAgent);
}

QString DetailZanduPart::metaLine() const
{
    return metaLineOf(m_state.vod());
}

QString DetailZanduPart::description() const
{
    return detail::cleanDescription(m_state.vod().desc);
}

int DetailZanduPart::episodeCount() const
{
    // Names can be missing while addresses exist: 0 names and 24 addresses count as 24 episodes.
    const int names = int(m_state.playback().episodeNames().size());
    return names > 0 ? names : int(m_state.playback().episodeUrls().size());
}

QString DetailZanduPart::episodeHeader() const
{
    return QStringLiteral("قىسىملار (") + QString::number(episodeCount()) + QStringLiteral(")：");
}

bool DetailZanduPart::canPlay() const
{
    return !m_state.playback().episodeUrls().isEmpty();
}

QString DetailZanduPart::positionText() const
{
    // The playback counts in milliseconds and the text helper takes microseconds.
    return playerTimeText(Micros(m_state.playback().positionMs() * 1000));
}

QString DetailZanduPart::durationText() const
{
    // A preview held during its wait shows nothing of its file before it plays.
    return playerTimeText(m_state.playback().previewHeld() ? Micros{0} : m_state.playback().duration());
}

double DetailZanduPart::progress() const
{
    // A held preview counts as having no duration, and anything under 1 ms returns 0 before the
    // division. The clamp covers a position past the end: 61000 of 60000 ms gives 1.0.
    const qint64 duration = m_state.playback().previewHeld() ? 0 : m_state.playback().durationMs();
    if (duration < 1)
        return 0.0;
    return std::clamp(double(m_state.playback().positionMs()) / double(duration), 0.0, 1.0);
}

void DetailZanduPart::setPlayFocus(QQuickItem *item)
{
    if (m_playFocus == item)
        return;
    m_playFocus = item;
    Q_EMIT playFocusChanged();
}

void DetailZanduPart::setBannerSpot(QQuickItem *item)
{
    if (m_bannerSpot == item)
        return;
    m_bannerSpot = item;
    Q_EMIT bannerSpotChanged();
}

void DetailZanduPart::playEpisode(int index)
{
    startDetached(m_state.zdPlayEpisode(index));
}

void DetailZanduPart::switchPlaySource(int index)
{
    m_state.zdSwitchPlaySource(index);
}

QString DetailZanduPart::episodeLabel(int index, const QString &name) const
{
    return zdEpisodeLabel(index, name);
}

// --- lifecycle ---------------------------------------------------------------------------

void DetailZanduPart::start()
{
    // A second run would connect the same signals again and deliver each change twice.
    if (m_started)
        return;
    m_started = true;
    ScreenContext *ctx = m_state.context();
    if (ctx && ctx->clock)
        m_focusWindowStart = ctx->clock->monotonicMs();
    if (ctx && ctx->sources)
        connect(ctx->sources, &SourceProvider::changed, this, &DetailZanduPart::changed);
    if (QQuickItem *page = m_state.item()) {
        // The page may enter its window later or move to another one, so the focus listener is
        // hooked up again at each window change and once now for the window it may already have.
        connect(page, &QQuickItem::windowChanged, this, &DetailZanduPart::watchWindow);
        watchWindow();
    }
}

void DetailZanduPart::dispose()
{
    // The toast is removed here because its entry lives in the root overlay, not in the page, and
    // the timer that would have removed it has just been stopped.
    QObject::disconnect(m_windowFocus);
    if (m_state.item())
        m_state.item()->disconnect(this);
    if (m_toastTimer)
        m_toastTimer->stop();
    removeResumeToast();
}

void DetailZanduPart::watchWindow()
{
    // The old connection goes first, so that at most one window is listened to and a window the
    // page has left no longer reports here.
    QObject::disconnect(m_windowFocus);
    QQuickItem *page = m_state.item();
    if (!page || !page->window())
        return;
    m_windowFocus = connect(page->window(), &QQuickWindow::activeFocusItemChanged, this,
                            &DetailZanduPart::onPrimaryFocusChange);
}

bool DetailZanduPart::isTv() const
{
    const ScreenContext *ctx = m_state.context();
    return ctx && ((ctx->device && ctx->device->isTv()) || (ctx->palette && ctx->palette->isTv()));
}

// --- focus keeping -----------------------------------------------------------------------

bool DetailZanduPart::focusLost() const
{
    // A missing page, window or focus item all end as a null primary, which counts as lost.
    QQuickItem *page = m_state.item();
    QQuickWindow *window = page ? page->window() : nullptr;
    QQuickItem *primary = window ? window->activeFocusItem() : nullptr;
    if (!primary || !attached(primary))
        return true;
    // A scope holding the focus itself: no control inside it has it.
    return (primary->flags() & QQuickItem::ItemIsFocusScope) && !primary->scopedFocusItem();
}

bool DetailZanduPart::isFocusInThisRoute(QQuickItem *item) const
{
    // The route is tested before the comparison: a null route would otherwise match an item that
    // belongs to no route.
    const ScreenContext *ctx = m_state.context();
    if (!attached(item) || !ctx || !ctx->navigator || !m_state.route())
        return false;
    return ctx->navigator->routeOf(item) == m_state.route();
}

void DetailZanduPart::onPrimaryFocusChange()
{
    // forceActiveFocus() in restore() emits this signal while it runs; m_restoringFocus keeps that
    // change from being taken for the user's.
    if (!m_state.isShown() || m_restoringFocus || !m_state.isZandu() || !isTv())
        return;
    if (focusLost()) {
        scheduleRestore();
        return;
    }
    // focusLost() returned false, so the page, its window and the focus item are all non-null
    // here.
    QQuickItem *primary = m_state.item()->window()->activeFocusItem();
    if (isFocusInThisRoute(primary))
        m_lastFocus = primary;
}

void DetailZanduPart::scheduleRestore()
{
    ScreenContext *ctx = m_state.context();
    // Several losses before the next frame share one restore. By the time it runs the focus may
    // have come back by itself, which restore(false) checks again.
    if (m_restoreScheduled || !ctx || !ctx->frames || !m_state.item())
        return;
    m_restoreScheduled = true;
    const QPointer<DetailZanduPart> self(this);
    ctx->frames->afterNextFrame(m_state.item(), [self] {
        if (!self)
            return;
        // Cleared before the restore, which may return early, so that the next loss can schedule
        // again.
        self->m_restoreScheduled = false;
        self->restore(false);
    });
}

void DetailZanduPart::restore(bool force)
{
    if (!m_state.isShown() || !m_state.isZandu() || m_state.isLoading() || m_state.loadFailed())
        return;
    ScreenContext *ctx = m_state.context();
    ScreenNavigator *navigator = ctx->navigator;
    // With another page or a modal on top, the focus belongs there and must not be pulled back.
    if (!navigator || navigator->topRoute() != m_state.route() || navigator->isModalOnTop())
        return;
    // With force the last control is focused even when some other control holds the focus by now.
    if (!force && !focusLost())
        return;
    QQuickItem *target = nullptr;
    // The remembered control must still be visible, in this route and enabled; if not, the play
    // button takes its place.
    if (m_lastFocus && isFocusInThisRoute(m_lastFocus) && m_lastFocus->isEnabled())
        target = m_lastFocus;
    else if (attached(m_playFocus))
        target = m_playFocus;
    if (!target || target->hasActiveFocus())
        return;
    const qint64 now = ctx->clock ? ctx->clock->monotonicMs() : 0;
    // The budget stops an endless tug-of-war over the focus. With a window begun at 5000 ms, a
    // 14th request at 5400 is dropped, and the count starts anew with the first request after
    // 6000. Without a clock, now stays 0, the window never ends and 13 requests are the total.
    if (now - m_focusWindowStart > kFocusWindowMs) {
        m_focusWindowStart = now;
        m_focusRequests = 0;
    }
    if (m_focusRequests >= kFocusBudget)
        return;
    ++m_focusRequests;
    m_restoringFocus = true;
    target->forceActiveFocus(Qt::OtherFocusReason);
    m_restoringFocus = false;
}

void DetailZanduPart::pageAboveClosed()
{
    ScreenContext *ctx = m_state.context();
    if (!m_state.isZandu() || !ctx)
        return;
    // Two tries: a forced one after the next frame, then an unforced one 320 ms later that acts
    // only if the focus has been lost again. Either callback may run after this part is gone,
    // hence the guarded pointer.
    const QPointer<DetailZanduPart> self(this);
    if (ctx->frames && m_state.item()) {
        ctx->frames->afterNextFrame(m_state.item(), [self] {
            if (self && self->m_state.isShown())
                self->restore(true);
        });
    }
    if (ctx->clock) {
        ctx->clock->callAfter(kRestoreAgainMs, this, [self] {
            if (self && self->m_state.isShown())
                self->restore(false);
        });
    }
}

// --- resume toast ------------------------------------------------------------------------

void DetailZanduPart::showResumeToast(qint64 positionMs)
{
    ScreenContext *ctx = m_state.context();
    // The old toast and its timer go first, so that one entry exists at a time and the old timeout
    // can't cut the new toast short.
    if (m_toastTimer)
        m_toastTimer->stop();
    removeResumeToast();
    if (!ctx || !ctx->navigator)
        return;
    m_toastEntry = ctx->navigator->insertOverlay(
        kToastComponent, {{QStringLiteral("text"), QStringLiteral("ئالدىنقى قېتىمدىن داۋاملاشتۇرۇلدى · ")
                                                       + resumeTimeText(positionMs)}});
    // An entry of 0 means there is no toast. Without a clock the toast stays until the next one or
    // dispose() removes it.
    if (!m_toastEntry || !ctx->clock)
        return;
    if (!m_toastTimer) {
        // A child of the state: stopped with the state's other timers when the page goes.
        m_toastTimer = new ClockTimer(*ctx->clock, &m_state);
        m_toastTimer->setSingleShot(true);
        m_toastTimer->setInterval(kToastMs);
        connect(m_toastTimer, &ClockTimer::timeout, this, &DetailZanduPart::removeResumeToast);
    }
    m_toastTimer->start();
}

void DetailZanduPart::removeResumeToast()
{
    // The entry is zeroed before it is removed, so a timeout followed by dispose() removes it
    // once.
    const qint64 entry = std::exchange(m_toastEntry, 0);
    ScreenContext *ctx = m_state.context();
    if (entry && ctx && ctx->navigator)
        ctx->navigator->removeOverlay(entry);
}

} // namespace vorlu
