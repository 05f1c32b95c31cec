// A backend client wired to the fake backend on a loopback fixture server, with virtual time
// and a throw-away settings file.
#pragma once

#include "backend/auth_service.h"
#include "backend_test_util.h"
#include "fake_backend.h"
#include "fake_clock.h"
#include "test_http_server.h"
#include "utils/clock.h"
#include "utils/settings_store.h"

#include <QTemporaryDir>
#include <memory>

struct BackendFixture
{
    QTemporaryDir dir;
    vorlu::test::TestHttpServer server;
    vorlu::test::FakeBackend fake;
    vorlu::FakeClock clock;
    std::unique_ptr<vorlu::SettingsStore> settings;
    std::unique_ptr<vorlu::AuthService> auth;

    BackendFixture()
    {
        fake.attach(server);
        server.listen();
        settings = std::make_unique<vorlu::SettingsStore>(dir.filePath(QStringLiteral("settings.ini")));
        auth = std::make_unique<vorlu::AuthService>(*settings, clock, config());
    }

    vorlu::BackendConfig config() const
    {
        vorlu::BackendConfig c = vorlu::BackendConfig::fromBuild();
        c.baseUrl = server.baseUrl();
        return c;
    }

    // Advances virtual time once the server has seen `count` requests in all (for hangs).
    bool advanceAfterRequests(int count, qint64 ms)
    {
        if (!backend_test::spinUntil([&] { return server.requestCount() >= count; }))
            return false;
        // The server logs a request before the client has seen it sent, and the client arms its
        // receive time-out on that: let it catch up before virtual time moves.
        backend_test::spinUntil([] { return false; }, 100);
        clock.advance(ms);
        return true;
    }
};
