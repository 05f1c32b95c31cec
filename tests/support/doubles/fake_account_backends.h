// Account and favourite backends whose answers are queued by the test and can be delayed in
// virtual time; each records its calls.
#pragma once

#include "providers/account_backend.h"
#include "stores/favorite_service.h"
#include "utils/clock.h"

#include <QStringList>
#include <deque>

namespace vorlu::test {

class FakeAccountBackend : public AccountBackend
{
public:
    explicit FakeAccountBackend(Clock &clock)
        : m_clock(clock)
    {}

    struct Answer
    {
        OJson result;
        qint64 delayMs = 0;
    };
    // Answers are taken in order; when none is queued the fallback answers.
    std::deque<Answer> stateAnswers;
    std::deque<Answer> infoAnswers;
    OJson stateFallback = OJson{{"code", 200}, {"message", ""}, {"data", nullptr}};
    OJson infoFallback = OJson{{"success", false}, {"message", "x"}};
    QStringList stateTokens;
    QStringList infoTokens;

    QCoro::Task<OJson> userState(QString token) override
    {
        stateTokens.append(token);
        co_return co_await answer(stateAnswers, stateFallback);
    }
    QCoro::Task<OJson> getUserInfo(QString token) override
    {
        infoTokens.append(token);
        co_return co_await answer(infoAnswers, infoFallback);
    }

private:
    QCoro::Task<OJson> answer(std::deque<Answer> &queue, OJson fallback)
    {
        if (queue.empty())
            co_return fallback;
        Answer a = queue.front();
        queue.pop_front();
        if (a.delayMs > 0)
            co_await m_clock.sleep(a.delayMs);
        co_return a.result;
    }
    Clock &m_clock;
};

class FakeFavoriteBackend : public FavoriteBackend
{
public:
    explicit FakeFavoriteBackend(Clock &clock)
        : m_clock(clock)
    {}

    QStringList calls;                // "add <token> <vodId>", "del <token> <vodId>", "merge <token>"
    std::optional<OJson> mergeAnswer; // none: the backend gives none
    qint64 mergeDelayMs = 0;
    OJson lastMergeFavs;

    QCoro::Task<void> addFavoriteRemote(QString token, QString vodId, QString, QString, QString,
                                        QString) override
    {
        calls.append(QStringLiteral("add %1 %2").arg(token, vodId));
        co_return;
    }
    QCoro::Task<void> removeFavoriteRemote(QString token, QString vodId) override
    {
        calls.append(QStringLiteral("del %1 %2").arg(token, vodId));
        co_return;
    }
    QCoro::Task<std::optional<OJson>> mergeFavoritesRemote(QString token, OJson favs) override
    {
        calls.append(QStringLiteral("merge %1").arg(token));
        lastMergeFavs = favs;
        if (mergeDelayMs > 0)
            co_await m_clock.sleep(mergeDelayMs);
        co_return mergeAnswer;
    }

private:
    Clock &m_clock;
};

} // namespace vorlu::test
