/*
 * Carries a QR sign-in from the first code to the stored account. ready() sets up the poll timer
 * and requests a code, runCreate() starts the timer once the code has arrived, ticks send
 * runPoll(), and a confirmed answer ends in applyLogin(). The coroutines share m_generation,
 * m_qrToken and m_phase, so runCreate() and runPoll() check after their wait that the page still
 * lives and their code is still the current one.
 */
#include "screens/account/qr_login_screen.h"

#include "backend/backend_api.h"
#include "models/account_answers.h"
#include "navigation/navigator.h"
#include "providers/user_provider.h"
#include "screens/account/profile_screen.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"
#include "widgets/shell/snack_bar_host.h"

namespace vorlu {

QrLoginScreenState::QrLoginScreenState(QObject *parent)
    : ScreenState(parent)
{}

QrLoginScreenState::~QrLoginScreenState() = default;

void QrLoginScreenState::ready()
{
    // Without a clock there is no timer: a code is still fetched and shown, but its status is not
    // asked.
    if (context()->clock) {
        m_pollTimer = new ClockTimer(*context()->clock, this);
        m_pollTimer->setInterval(kPollMs);
        connect(m_pollTimer, &ClockTimer::timeout, this, &QrLoginScreenState::poll);
    }
    create();
}

void QrLoginScreenState::disposing()
{
    if (m_pollTimer)
        m_pollTimer->stop();
}

void QrLoginScreenState::setPhase(Phase phase)
{
    m_phase = phase;
    Q_EMIT changed();
}

void QrLoginScreenState::create()
{
    if (!isShown())
        return;
    startDetached(runCreate());
}

void QrLoginScreenState::leave()
{
    if (isShown() && context()->navigator && route())
        context()->navigator->close(route());
}

QCoro::Task<void> QrLoginScreenState::runCreate()
{
    if (m_pollTimer)
        m_pollTimer->stop();
    // With a refresh during a request, the first call holds 1 and the second raises the member to
    // 2; the first answer then finds 1 != 2 and is dropped.
    const quint64 generation = ++m_generation;
    m_qrToken.clear();
    m_qrText.clear();
    setPhase(Phase::Loading);
    BackendApi *backend = context()->backend;
    if (!backend) {
        setPhase(Phase::Error);
        co_return;
    }
    const LifetimeGuard alive = guard();
    const QrCodeAnswer code = co_await backend->qrCreate();
    // A later code replaced this one meanwhile: its answer decides.
    if (!alive || generation != m_generation)
        co_return;
    if (!code.ok) {
        setPhase(Phase::Error);
        co_return;
    }
    m_qrToken = code.token;
    m_qrText = code.url;
    setPhase(Phase::Ready);
    if (m_pollTimer)
        m_pollTimer->start();
}

void QrLoginScreenState::poll()
{
    // A tick that finds a request running is skipped, not queued. After a refresh, the new code's
    // ticks also wait until the old code's request is back.
    if (m_polling || m_qrToken.isEmpty() || m_phase != Phase::Ready || !isShown())
        return;
    startDetached(runPoll());
}

QCoro::Task<void> QrLoginScreenState::runPoll()
{
    m_polling = true;
    Q_EMIT changed();
    const quint64 generation = m_generation;
    const QString token = m_qrToken;
    BackendApi *backend = context()->backend;
    const LifetimeGuard alive = guard();
    QrStateAnswer state;
    try {
        state = co_await backend->qrStatus(token);
    } catch (...) {
        // Without this reset a failed request would leave the flag set and block every later poll.
        if (alive) {
            m_polling = false;
            Q_EMIT changed();
        }
        throw;
    }
    if (!alive)
        co_return;
    // Cleared before the stale check below, so an answer for a replaced code also frees polling
    // for the new one.
    m_polling = false;
    Q_EMIT changed();
    // Each answer carries its code: one for a code no longer shown, or outside the ready
    // phase, changes nothing.
    if (generation != m_generation || token != m_qrToken || m_phase != Phase::Ready)
        co_return;
    if (state.state == QrStateAnswer::State::Confirmed) {
        // The timer stops and the phase leaves Ready before the login is awaited, so no later tick
        // can confirm the same code again.
        if (m_pollTimer)
            m_pollTimer->stop();
        setPhase(Phase::Done);
        co_await applyLogin(state.token, state.account);
        co_return;
    }
    if (state.state == QrStateAnswer::State::Expired) {
        if (m_pollTimer)
            m_pollTimer->stop();
        setPhase(Phase::Expired);
    }
}

QCoro::Task<void> QrLoginScreenState::applyLogin(QString token, SignedInAccount account)
{
    if (token.isEmpty()) {
        setPhase(Phase::Error);
        co_return;
    }
    const QString username = account.name.isEmpty() ? QStringLiteral("ئەزا") : account.name;
    ScreenContext *ctx = context();
    UserProvider *user = ctx->user;
    if (!user)
        co_return;
    // The arguments of login() are worked out before it runs, so fenFor() gets the user id and
    // points held until now.
    const LifetimeGuard alive = guard();
    // Stored also when the page closes meanwhile; only the message and the close need it.
    co_await user->login(username, token, account.pic, account.fenFor(user->userId(), user->fen()),
                         account.id);
    if (!alive)
        co_return;
    if (!user->loginStored() && user->isLoggedIn())
        showUnsavedLogin(*ctx);
    else if (ctx->snackBars)
        ctx->snackBars->show(QStringLiteral("مۇۋەپپەقىيەتلىك كىردىڭىز / 登录成功"));
    // The true result tells a completed login from leave(), which closes without one.
    if (ctx->navigator && route())
        ctx->navigator->close(route(), true);
}

} // namespace vorlu
