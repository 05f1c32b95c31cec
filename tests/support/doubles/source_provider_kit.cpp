/*
 * Turns lists of sources and live groups into one JSON document, publishes it on the loopback
 * server and enters its address in the start-up configuration the provider was given. serve()
 * stops there, while load() goes on to run the provider's coroutine, turning the event loop until
 * it ends or five seconds pass.
 */
#include "source_provider_kit.h"

#include "utils/logging.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace vorlu::test {

namespace {

// Claims no URL and answers each fetch with nothing, so the provider's box dependency is filled
// without any box behind it.
class NoBox : public catalogue::SourceBoxFetcher
{
public:
    bool isBoxUrl(const QString &) const override { return false; }
    QCoro::Task<std::optional<OJson>> fetch(QString, QString, QString) override { co_return std::nullopt; }
};

} // namespace

SourceProviderKit::SourceProviderKit(SettingsStore &settings, Clock &clock, ApiService *api)
    : m_box(std::make_unique<NoBox>())
{
    // Must come before baseUrl() below, which is read once and handed to the provider.
    m_server.listen();
    SourceProvider::Dependencies deps;
    deps.api = api;
    deps.settings = &settings;
    deps.startup = &m_startup;
    deps.box = m_box.get();
    deps.fullVersion = [] { return QStringLiteral("1.0.0+1"); };
    deps.backendBase = m_server.baseUrl();
    deps.clock = &clock;
    m_provider = std::make_unique<SourceProvider>(deps);
}

SourceProviderKit::~SourceProviderKit() = default;

void SourceProviderKit::serve(const QList<SourceModel> &sources, const QList<LiveGroup> &lives)
{
    OJson sites = OJson::array();
    for (const SourceModel &s : sources) {
        OJson site{{"key", s.key.toStdString()},
                   {"name", s.name.toStdString()},
                   {"api", s.api.toStdString()},
                   {"type", s.type},
                   {"searchable", s.searchable}};
        // A source without an ext gets no such key at all, rather than an empty string.
        if (s.hasExt())
            site["ext"] = s.ext.toStdString();
        sites.push_back(site);
    }
    OJson groups = OJson::array();
    for (const LiveGroup &g : lives) {
        OJson channels = OJson::array();
        for (const LiveChannel &c : g.channels)
            channels.push_back({{"name", c.name.toStdString()}, {"urls", c.url.toStdString()}});
        groups.push_back({{"group", g.name.toStdString()}, {"channels", channels}});
    }
    const QByteArray body = QByteArray::fromStdString(OJson{{"sites", sites}, {"lives", groups}}.dump());
    // The handler holds its own copy of the body because it answers requests after this call has
    // returned.
    m_server.route("/kit/sources.json", [body](const RecordedRequest &) { return Reply::json(body); });
    m_startup.ini = OJson{{"app_json", m_server.url(QStringLiteral("/kit/sources.json")).toStdString()}};
}

bool SourceProviderKit::load(const QList<SourceModel> &sources, const QList<LiveGroup> &lives)
{
    serve(sources, lives);

    // Shared because after a timeout the coroutine may still be suspended and set the flag once
    // this function has returned.
    auto done = std::make_shared<bool>(false);
    // Takes parameters instead of captures: a coroutine keeps its parameters in its own frame,
    // while captures would die with the lambda.
    auto run = [](SourceProvider *provider, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
        co_await provider->loadSources();
        *flag = true;
    };
    startDetached(run(m_provider.get(), done));
    QElapsedTimer wall;
    wall.start();
    while (!*done && wall.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return *done;
}

} // namespace vorlu::test
