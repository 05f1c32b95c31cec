// The catalogue client as screens use it: the current source, its categories and filters,
// list pages, details, search, live lists and play addresses. ApiService implements it; tests
// use a fake. A read that lets an error through comes back as a failed CatalogueResult
// carrying the error's text; nothing throws. GUI-thread only.
#pragma once

#include "catalogue/catalogue_backends.h"
#include "models/source_model.h"
#include "models/vod_model.h"

#include <QList>
#include <QString>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

// A value, or the text of the error that made the read fail.
template<typename T>
struct CatalogueResult
{
    T value{};
    bool failed = false;
    QString error;

    bool ok() const { return !failed; }
    static CatalogueResult success(T v) { return {std::move(v), false, {}}; }
    static CatalogueResult failure(QString text) { return {T{}, true, std::move(text)}; }
};

// One page of a list and the page count its answer stated; none when the answer stated none
// (the count known before stands). A page beyond the first that holds no title states its own
// number, so paging stops there.
struct ListPage
{
    ListPage(QList<VodModel> titles = {}, std::optional<int> count = std::nullopt)
        : videos(std::move(titles))
        , pageCount(count)
    {}

    QList<VodModel> videos;
    std::optional<int> pageCount;
};

// Coroutine operations take their arguments by value: they outlive the caller's temporaries.
class CatalogueApi
{
public:
    using JsPlayResult = catalogue::JsPlayResult;
    using FilterChoices = catalogue::FilterChoices;

    virtual ~CatalogueApi() = default;

    virtual const std::optional<SourceModel> &currentSource() const = 0;
    virtual const QString &currentApi() const = 0;
    // Makes the source current and closes the script engines of every other source.
    virtual void setCurrentSource(const SourceModel &source) = 0;
    virtual bool isJsApi(const QString &api) const = 0;

    virtual QCoro::Task<CatalogueResult<QList<CategoryModel>>> getCategories() = 0;
    virtual QList<FilterGroup> filtersFor(const std::optional<QString> &typeId) const = 0;
    virtual QCoro::Task<CatalogueResult<ListPage>> getList(int page, QString sort = {}, QString typeId = {},
                                                           FilterChoices filters = {})
        = 0;
    virtual QCoro::Task<CatalogueResult<std::optional<VodModel>>> getDetail(QString id) = 0;
    virtual QCoro::Task<CatalogueResult<std::optional<VodModel>>> getDetailAt(QString api, QString id,
                                                                              QString sourceName)
        = 0;
    virtual QCoro::Task<CatalogueResult<std::optional<VodModel>>> getDetailFromSource(SourceModel source,
                                                                                      QString id)
        = 0;
    virtual QCoro::Task<CatalogueResult<QList<VodModel>>> searchSource(QString api, QString keyword,
                                                                       SourceModel source)
        = 0;
    virtual QCoro::Task<QList<LiveChannel>> getLiveChannels(QString address) = 0;
    virtual QCoro::Task<CatalogueResult<JsPlayResult>> resolvePlayUrl(QString api, QString url, QString flag,
                                                                      QString sourceName)
        = 0;
};

} // namespace vorlu
