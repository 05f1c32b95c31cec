/*
 * Backs the Zandu navigation pieces: it names sidebar targets, keeps a clock text current and
 * decides what the notice bar shows. The clock object looks up a screen context from its item,
 * writes the text and books one callback for the next minute, which runs the same refresh again.
 * On completion the notice controller takes the caller's text, then the notice cached on the
 * context's run, and otherwise starts a fetch that fills that cache. The fetches are coroutines,
 * so context and controller are held in QPointers and checked again after the wait.
 */
#include "widgets/zandu/zandu_nav.h"

#include "navigation/navigator.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/kit/focus_frame.h"
#include "widgets/kit/run_state.h"
#include "widgets/kit/screen_context.h"
#include "widgets/kit/widget_files.h"

#include <QMetaEnum>
#include <QVariantMap>

namespace vorlu {

QString ZDNavTarget::textOf(int target)
{
    // valueToKey gives null for a number outside the enumeration, such as 7, and the caller then
    // gets an empty string.
    const char *key = QMetaEnum::fromType<Value>().valueToKey(target);
    if (!key)
        return {};
    QString name = QLatin1String(key);
    name[0] = name[0].toLower();
    return QStringLiteral("ZDNavTarget.") + name;
}

QString clockText(const Clock &clock)
{
    return clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString ZDClock::textFor(QObject *item)
{
    ScreenContext *context = ScreenContext::of(item);
    return context && context->clock ? clockText(*context->clock) : QString();
}

// Exactly on a minute this gives 60000, not 0, so a callback booked with it cannot fire again at
// once. The second modulo lifts negative remainders: -1 leaves -1, adding 60000 gives 59999, and
// the wait is 1 ms.
qint64 ZDClockText::msToNextMinute(qint64 epochMs)
{
    constexpr qint64 minute = 60'000;
    const qint64 into = ((epochMs % minute) + minute) % minute; // dates before 1970 too
    return minute - into;
}

void ZDClockText::setItem(QQuickItem *item)
{
    if (m_item == item)
        return;
    // The old watch goes first; otherwise a new parent for an item no longer used would still
    // trigger refresh().
    QObject::disconnect(m_parentWatch);
    m_item = item;
    if (item)
        m_parentWatch = connect(item, &QQuickItem::parentChanged, this, &ZDClockText::refresh);
    Q_EMIT itemChanged();
    refresh();
}

// Until this has run, refresh() returns at once, so setting `item` during creation neither reads
// the clock nor books a callback.
void ZDClockText::componentComplete()
{
    m_complete = true;
    refresh();
}

void ZDClockText::refresh()
{
    if (!m_complete)
        return;
    ScreenContext *context = m_item ? ScreenContext::of(m_item) : nullptr;
    // m_clock is a raw pointer, so the cancel below is made only while m_context, the guarded
    // context it was read from, still exists.
    Clock *clock = context ? context->clock : nullptr;
    // One pending turn at a time, on the clock it was armed on.
    if (m_tick && m_clock && m_context)
        m_clock->cancel(m_tick);
    m_tick = 0;
    m_context = context;
    m_clock = clock;
    const QString text = clock ? clockText(*clock) : QString();
    if (text != m_text) {
        m_text = text;
        Q_EMIT textChanged();
    }
    if (clock)
        m_tick = clock->callAfter(msToNextMinute(clock->epochMs()), this, [this] {
            // This turn has already fired; clearing its id keeps refresh() from cancelling it.
            m_tick = 0;
            refresh();
        });
}

QString noticeTextOf(const QList<Notice> &notices)
{
    return notices.isEmpty() ? QString() : notices.first().line();
}

QVariantList noticeRows(const QList<Notice> &notices)
{
    QVariantList rows;
    for (const Notice &notice : notices)
        rows.append(QVariantMap{{QStringLiteral("title"), notice.title},
                                {QStringLiteral("content"), notice.content}});
    return rows;
}

Route *showNoticeDialog(ScreenContext &context, const QList<Notice> &notices, bool themed)
{
    const QVariant ctx = QVariant::fromValue(&context);
    return context.navigator->open(
        widgetFile(WidgetFile::NoticeDialog),
        {{QStringLiteral("notices"), noticeRows(notices)},
         {QStringLiteral("context"), ctx},
         {QStringLiteral("themed"), themed}},
        {.kind = Route::Kind::Dialog, .name = QStringLiteral("notices"), .context = &context});
}

// ---- NoticeBarController -----------------------------------------------------------------

NoticeBarController::NoticeBarController(QObject *parent)
    : QObject(parent)
{}

NoticeBarController::~NoticeBarController() = default;

void NoticeBarController::setBar(QQuickItem *bar)
{
    if (m_bar == bar)
        return;
    m_bar = bar;
    Q_EMIT barChanged();
}

void NoticeBarController::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    // A rebuild with a new text shows it; an empty one keeps what is shown.
    if (m_complete && !text.isEmpty())
        setShown(text);
}

void NoticeBarController::setShown(const QString &text)
{
    if (m_shown == text)
        return;
    m_shown = text;
    Q_EMIT shownTextChanged();
}

ScreenContext *NoticeBarController::context() const
{
    if (m_bar)
        return ScreenContext::of(m_bar);
    return ScreenContext::of(this);
}

// Being in a window is what counts here; the item's visible property is not looked at.
bool NoticeBarController::barShown() const
{
    return m_bar && m_bar->window();
}

void NoticeBarController::componentComplete()
{
    m_complete = true;
    ScreenContext *ctx = context();
    setShown(!m_text.isEmpty() ? m_text : ctx && ctx->run ? ctx->run->notice : QString());
    if (m_shown.isEmpty() && ctx)
        startDetached(load(ctx));
}

// The run's noticeRequested flag limits this to one fetch per run, shared by the bars on it. The
// context must not be null on entry, which componentComplete() checks.
QCoro::Task<void> NoticeBarController::load(QPointer<ScreenContext> ctx)
{
    if (!ctx->run) {
        ScreenContext::warnUnset("run");
        co_return;
    }
    // The flag is raised before the wait, so a second bar that completes during the fetch does not
    // start another.
    if (ctx->run->noticeRequested)
        co_return;
    ctx->run->noticeRequested = true; // for the rest of the run, whatever the outcome
    if (!ctx->getNotice) {
        ScreenContext::warnUnset("getNotice");
        co_return;
    }
    QPointer<NoticeBarController> self(this);
    const QList<Notice> notices = co_await ctx->getNotice();
    const QString text = noticeTextOf(notices);
    if (!ctx || text.trimmed().isEmpty())
        co_return;
    // Cached even when this bar is gone by now, so a bar created later in the run starts with it.
    // The bar itself changes only if the caller set no text during the wait.
    ctx->run->notice = text;
    if (self && self->m_bar && self->m_text.isEmpty())
        self->setShown(text);
}

void NoticeBarController::activate()
{
    if (FocusFrame::signalHasReceiver(m_bar, "tap()"))
        return; // the caller's handler runs through the bar's signal
    if (ScreenContext *ctx = context())
        startDetached(showDefault(ctx));
}

// Passes over the cached text and opens the dialog even for an empty list. If the bar has left its
// window by the end of the fetch, nothing opens.
QCoro::Task<void> NoticeBarController::showDefault(QPointer<ScreenContext> ctx)
{
    QPointer<NoticeBarController> self(this);
    QList<Notice> notices;
    if (ctx->getNotice)
        notices = co_await ctx->getNotice();
    else
        ScreenContext::warnUnset("getNotice");
    if (!self || !self->barShown() || !ctx)
        co_return;
    showNoticeDialog(*ctx, notices);
}

} // namespace vorlu
