// The one client of content sources: catalogue APIs (JSON over HTTP GET) and script sources
// (forwarded to the script-source service). Keeps the home screen's current source, its filter
// vocabulary. GUI-thread; owned by the composition root.
// Errors that a read lets through (a catalogue answer of the wrong shape, a script's play
// failure) come back as failed results carrying the error's text; nothing throws.
#pragma once

#include "catalogue/catalogue_api.h"
#include "catalogue/catalogue_backends.h"
#include "models/source_model.h"
#include "models/vod_model.h"
#include "utils/clock.h"
#include "utils/form_encoder.h"
#include "utils/ordered_json.h"

#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include <qcorotask.h>

Q_DECLARE_LOGGING_CATEGORY(lcCatalogue)

namespace vorlu {

class HttpClient;

// Coroutine operations take their arguments by value: they outlive the caller's temporaries.
class ApiService : public CatalogueApi
{
public:
    using JsPlayResult = catalogue::JsPlayResult;
    using FilterChoices = catalogue::FilterChoices;

    // `scripts` may be null (then no source counts as a script source); it must outlive this.
    explicit ApiService(catalogue::ScriptSources *scripts, Clock &clock);
    ~ApiService() override;
    ApiService(const ApiService &) = delete;
    ApiService &operator=(const ApiService &) = delete;

    // Source lookup.
    void bindSources(const QList<SourceModel> &sources);
    void setCurrentSource(const SourceModel &source) override;
    std::optional<SourceModel> sourceByApi(const QString &api) const;
    std::optional<SourceModel> sourceByApiAndName(const QString &api, const QString &name) const;
    bool isJsApi(const QString &api) const override;

    const std::optional<SourceModel> &currentSource() const override { return m_currentSource; }
    const QString &currentApi() const override { return m_currentApi; }
    const QStringList &filterKeys() const { return m_filterKeys; }
    const QList<SourceModel> &allSources() const { return m_allSources; }

    // Categories and filters of the current source.
    QCoro::Task<CatalogueResult<QList<CategoryModel>>> getCategories() override;
    QList<FilterGroup> filtersFor(const std::optional<QString> &typeId) const override;

    // One page of a category (or the home list when typeId is empty) of the current source.
    QCoro::Task<CatalogueResult<ListPage>> getList(int page, QString sort = {}, QString typeId = {},
                                                   FilterChoices filters = {}) override;

    // Details of one title.
    QCoro::Task<CatalogueResult<std::optional<VodModel>>> getDetail(QString id) override;
    QCoro::Task<CatalogueResult<std::optional<VodModel>>> getDetailAt(QString api, QString id,
                                                                      QString sourceName) override;
    QCoro::Task<CatalogueResult<std::optional<VodModel>>> getDetailFromSource(SourceModel source,
                                                                              QString id) override;

    // First result page of a keyword search on one source; rows carry the api, not the name.
    QCoro::Task<CatalogueResult<QList<VodModel>>> searchSource(QString api, QString keyword,
                                                               SourceModel source) override;

    // The channels of a live-list text ("proxy://…ext=<Base64 address>" is unwrapped first).
    QCoro::Task<QList<LiveChannel>> getLiveChannels(QString address) override;
    static QList<LiveChannel> parseLiveTxt(const QString &text);

    // The playable address of an episode: a script source's play call, else the address itself.
    QCoro::Task<CatalogueResult<JsPlayResult>> resolvePlayUrl(QString api, QString url, QString flag,
                                                              QString sourceName) override;

    // Makes a poster address absolute against the source's api (RFC 3986 reference resolution).
    static QString resolvePicUrl(const QString &pic, const QString &api);

private:
    bool isJsSource(const SourceModel &source) const;
    bool isSpider() const;
    HttpClient &http();
    // The answer object, or none (the reason in `error`, logged where the client logs it).
    QCoro::Task<std::optional<OJson>> tvRequestAt(QString api, FormFields parameters,
                                                  QString *error = nullptr);
    void parseFilters(const OJson &answer);
    // A title's detail: from the script engine when `script` is set, else from the catalogue at
    // `api`; a failed script answers nothing.
    QCoro::Task<CatalogueResult<std::optional<VodModel>>>
    detailFrom(std::optional<SourceModel> script, QString api, QString id, QString sourceName);
    CatalogueResult<std::optional<VodModel>> readDetailAnswer(const OJson &answer, const QString &api,
                                                              const QString &sourceName) const;

    catalogue::ScriptSources *m_scripts;
    Clock &m_clock;
    std::unique_ptr<HttpClient> m_http;

    std::optional<SourceModel> m_currentSource;
    QString m_currentApi;
    QStringList m_filterKeys;
    QHash<QString, QList<FilterGroup>> m_filtersByType;
    QList<SourceModel> m_allSources;
    QHash<QString, SourceModel> m_sourceByApi;
};

} // namespace vorlu
