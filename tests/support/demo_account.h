// The demo backend's account: one demo user kept in memory, so that a rename, an uploaded
// picture (served under /media/avatar/) and the daily check-in (10 points, once a day) show
// in the next account answer. Any login or registration is accepted.
#pragma once

#include "fake_backend.h"
#include "test_http_server.h"

namespace vorlu::test::demo {

inline constexpr const char kAvatarPath[] = "/media/avatar/";

// Replaces the account acts of `backend` and serves the pictures on `server`; addresses use
// server.baseUrl() at request time, so this may be called before listen().
void installAccount(FakeBackend &backend, TestHttpServer &server);

} // namespace vorlu::test::demo
