// A real SourceProvider that holds the given sources: their configuration is served from a
// loopback server the kit owns and named by a fake start-up configuration. For screen tests
// that need the sources, the selection and the catalogue client's registration as they are.
#pragma once

#include "fake_startup_config.h"
#include "providers/source_provider.h"
#include "test_http_server.h"

#include <memory>

namespace vorlu {
class ApiService;
class Clock;
class SettingsStore;
} // namespace vorlu

namespace vorlu::test {

class SourceProviderKit
{
public:
    // `api` may be null (then nothing registers the sources with a catalogue client).
    SourceProviderKit(SettingsStore &settings, Clock &clock, ApiService *api = nullptr);
    ~SourceProviderKit();

    // Serves `sources` (and `lives`, in configuration form) and loads them; false when the
    // load did not finish within a few seconds.
    bool load(const QList<SourceModel> &sources, const QList<LiveGroup> &lives = {});
    // Serves them from now on without loading them (a backend that comes back later).
    void serve(const QList<SourceModel> &sources, const QList<LiveGroup> &lives = {});
    SourceProvider &provider() { return *m_provider; }

private:
    TestHttpServer m_server;
    FakeStartupConfig m_startup;
    std::unique_ptr<catalogue::SourceBoxFetcher> m_box;
    std::unique_ptr<SourceProvider> m_provider;
};

} // namespace vorlu::test
