// The demo backend's settings content: a second customer-service contact (a help page the
// demo serves itself), a contact group number, and feedback that is kept: each sent text
// comes back in the list of the user's messages, after one answered message and one whose
// reply is only spaces.
#pragma once

#include "fake_backend.h"
#include "test_http_server.h"

namespace vorlu::test::demo {

inline constexpr const char kHelpPath[] = "/help/kefu.html";

// Call after FakeBackend::installDemo (it adds to that start-up configuration).
void installSettings(FakeBackend &backend, TestHttpServer &server);

} // namespace vorlu::test::demo
