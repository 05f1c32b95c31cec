// The content sources of the system and the user's choice among them: loads the source
// configurations that the backend's start-up configuration names (plain JSON or sealed source
// boxes), merges them, registers the result with the catalogue client and restores the stored
// choice. Observable from QML (values only); GUI-thread; owned by the application root.
#pragma once

#include "catalogue/catalogue_backends.h"
#include "models/source_model.h"
#include "utils/clock.h"
#include "utils/ordered_json.h"
#include "utils/settings_keys.h"

#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

Q_DECLARE_LOGGING_CATEGORY(lcSources)

namespace vorlu {

class ApiService;
class HttpClient;
class SettingsStore;

class SourceProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList sources READ sourcesVariant NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList liveGroups READ liveGroupsVariant NOTIFY changed FINAL)
    // A SourceModel, or null when nothing is selected.
    Q_PROPERTY(QVariant selectedSource READ selectedSourceVariant NOTIFY changed FINAL)

public:
    static constexpr QLatin1StringView kSelectedKey = settings_key::selectedSourceKey;
    static constexpr QLatin1StringView kSelectedName = settings_key::selectedSourceName;

    // What one configuration gave.
    struct ConfigPayload
    {
        QList<SourceModel> sites;
        QList<LiveGroup> lives;
    };

    struct Dependencies
    {
        ApiService *api = nullptr;
        SettingsStore *settings = nullptr;
        catalogue::StartupConfig *startup = nullptr;
        catalogue::SourceBoxFetcher *box = nullptr;
        std::function<QString()> fullVersion;
        QString backendBase;    // empty: the build's backend base address
        Clock *clock = nullptr; // required: the owner's clock
    };

    explicit SourceProvider(Dependencies deps, QObject *parent = nullptr);
    ~SourceProvider() override;

    // Loads, merges, registers and restores the selection; never fails.
    QCoro::Task<void> loadSources();
    // Selects at once, then stores the choice; never fails.
    QCoro::Task<void> selectSource(SourceModel source);

    const QList<SourceModel> &sources() const { return m_sources; }
    const QList<LiveGroup> &liveGroups() const { return m_liveGroups; }
    const std::optional<SourceModel> &selectedSource() const { return m_selectedSource; }

    QVariantList sourcesVariant() const;
    QVariantList liveGroupsVariant() const;
    QVariant selectedSourceVariant() const;

    // Parsers of one configuration. A plain configuration with a malformed live group gives
    // none and the reason in `error`.
    // A plain configuration's body read as the loader reads it (its failure lines included).
    static std::optional<ConfigPayload> readConfigAnswer(QByteArrayView body, const QString &address);
    static std::optional<ConfigPayload> parseSitesJson(const OJson &json, const QString &address,
                                                       QString *error);
    static ConfigPayload parseBox(const OJson &box);
    // A configuration value made absolute against the configuration's address (RFC 3986).
    static QString absUrl(const OJson &value, const QString &base);

Q_SIGNALS:
    void changed();

private:
    struct Accumulator;

    QCoro::Task<bool> fetchFromServer();
    QCoro::Task<void> collect(QStringList addresses, Accumulator &acc);
    QCoro::Task<std::optional<ConfigPayload>> loadConfig(QString address);
    void loadSelectedSource();
    void loadFallbackSources();
    HttpClient &cfgHttp();

    Dependencies m_deps;
    std::unique_ptr<HttpClient> m_cfgHttp;
    QList<SourceModel> m_sources;
    QList<LiveGroup> m_liveGroups;
    std::optional<SourceModel> m_selectedSource;
};

} // namespace vorlu
