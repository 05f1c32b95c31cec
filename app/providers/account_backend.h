// The backend's account operations that the account state needs. The application adapts its
// backend client to this; tests use fakes. Implementations never throw and answer result
// maps (JSON objects):
//   userState   → {"code": int (-1 unreachable, 0 without code), "message": text, "data": object|null}
//   getUserInfo → {"success": true, "data": account record} or
//                 {"success": false, "code": int (absent on errors), "message": text}
#pragma once

#include "utils/ordered_json.h"

#include <QString>

#include <qcorotask.h>

namespace vorlu {

class AccountBackend
{
public:
    virtual ~AccountBackend() = default;
    virtual QCoro::Task<OJson> userState(QString token) = 0;
    virtual QCoro::Task<OJson> getUserInfo(QString token) = 0;
};

} // namespace vorlu
