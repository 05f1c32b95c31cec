/*
 * Shows snack bars one after another: both show() overloads end in the queue, and showNext() moves
 * its head into m_current and starts the single-shot timer. The timeout and triggerAction() both
 * leave through hideCurrent(), which brings up the next bar or reports that none is left.
 * currentChanged serves the queue length as well as the bar, so it also fires when a bar merely
 * joins the queue.
 */
#include "widgets/shell/snack_bar_host.h"

#include "utils/clock.h"

namespace vorlu {

namespace {
SnackBarHost *g_host = nullptr;
}

SnackBarHost::SnackBarHost(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_timer(new ClockTimer(clock, this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &ClockTimer::timeout, this, &SnackBarHost::hideCurrent);
}

SnackBarHost::~SnackBarHost()
{
    if (g_host == this)
        g_host = nullptr;
}

void SnackBarHost::setInstance(SnackBarHost *host)
{
    g_host = host;
}

SnackBarHost *SnackBarHost::create(QQmlEngine *, QJSEngine *)
{
    Q_ASSERT(g_host);
    QJSEngine::setObjectOwnership(g_host, QJSEngine::CppOwnership);
    return g_host;
}

void SnackBarHost::show(const QString &text, const QString &icon, int durationMs, const QString &actionText)
{
    show(text, SnackBarStyle{}, durationMs, icon, actionText);
}

void SnackBarHost::show(const QString &text, const SnackBarStyle &style, int durationMs, const QString &icon,
                        const QString &actionText)
{
    m_queue.enqueue(Bar{text, icon, actionText, durationMs, style});
    if (!m_shown)
        showNext();
    else
        Q_EMIT currentChanged();
}

void SnackBarHost::clearAll()
{
    m_queue.clear();
    m_timer->stop();
    const bool was = m_shown;
    m_shown = false;
    m_current = {};
    if (was)
        Q_EMIT currentChanged();
}

void SnackBarHost::hideCurrent()
{
    m_timer->stop();
    m_shown = false;
    m_current = {};
    if (!m_queue.isEmpty())
        showNext();
    else
        Q_EMIT currentChanged();
}

void SnackBarHost::triggerAction()
{
    if (!m_shown)
        return;
    // Copied first because hideCurrent() overwrites m_current. Listeners therefore hear of the bar
    // that was acted on, when its successor may already be showing.
    const QString text = m_current.text;
    hideCurrent();
    Q_EMIT actionTriggered(text);
}

void SnackBarHost::showNext()
{
    // Needs a non-empty queue, which both callers ensure.
    m_current = m_queue.dequeue();
    m_shown = true;
    m_timer->start(m_current.durationMs);
    Q_EMIT currentChanged();
}

} // namespace vorlu
