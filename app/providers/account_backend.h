// The backend's account operations that the account state needs. The application adapts its
// backend client to this; tests use fakes. Implementations never throw and answer result
// maps (JSON objects):
//   userState   → {"code": int (-1 unreachable, 0 without code), "message": text, "data": object|null}
//   getUserInfo → {"success": true, "data": account record} or
//                 {"success": false, "code": int (absent on errors), "message": text}
#pragma once

#include "utils/ordered_json.h"

#include <QString>
#include <QVariantMap>
#include <functional>

#include <qcorotask.h>

namespace vorlu {

class AccountBackend
{
public:
    virtual ~AccountBackend() = default;
    virtual QCoro::Task<OJson> userState(QString token) = 0;
    virtual QCoro::Task<OJson> getUserInfo(QString token) = 0;
};

// Adapts calls that answer QVariantMap result maps (the backend client's form) to the
// interface, e.g. FunctionAccountBackend([&auth](QString t) { return auth.userState(t); }, …).
class FunctionAccountBackend : public AccountBackend
{
public:
    using MapCall = std::function<QCoro::Task<QVariantMap>(QString)>;
    FunctionAccountBackend(MapCall userState, MapCall getUserInfo)
        : m_userState(std::move(userState))
        , m_getUserInfo(std::move(getUserInfo))
    {}
    QCoro::Task<OJson> userState(QString token) override
    {
        co_return json::fromVariant(QVariant(co_await m_userState(std::move(token))));
    }
    QCoro::Task<OJson> getUserInfo(QString token) override
    {
        co_return json::fromVariant(QVariant(co_await m_getUserInfo(std::move(token))));
    }

private:
    MapCall m_userState;
    MapCall m_getUserInfo;
};

} // namespace vorlu
