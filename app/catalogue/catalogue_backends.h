// What the catalogue client and the source configuration use of neighbouring services: the
// script-source service, the backend's start-up configuration and mark code, and the
// encrypted source box. Small interfaces so tests can pass fakes; the composition root wires
// the real services through thin adapters. Failures of ScriptSources calls arrive as thrown
// exceptions (as the script engine raises them); the other interfaces never throw.
// Asynchronous calls take their arguments by value (they outlive the caller's temporaries).
#pragma once

#include "models/source_model.h"
#include "models/vod_model.h"
#include "utils/ordered_json.h"

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include <qcorotask.h>

namespace vorlu::catalogue {

// Request headers a resolved play address asks for, in order.
using PlayHeaders = QList<QPair<QString, QString>>;
// Chosen filter values by filter key, in the order chosen.
using FilterChoices = QList<QPair<QString, QString>>;

// A resolved play address with the headers the source asks for (none for non-script sources).
struct JsPlayResult
{
    QString url;
    PlayHeaders headers;
};

// One page of a script source's category listing.
struct JsCategoryResult
{
    QList<VodModel> videos;
    int pageCount = 1;
};

// The script-source service as the catalogue client uses it. Results come back stamped with
// the source's api and name.
class ScriptSources
{
public:
    virtual ~ScriptSources() = default;

    virtual bool isJsSource(const SourceModel &source) const = 0;
    virtual bool isJsApi(const QString &api) const = 0;
    // The script's home result: an object with "class" and "filters".
    virtual QCoro::Task<OJson> homeOnce(SourceModel source) = 0;
    virtual QCoro::Task<QList<VodModel>> homeVideos(SourceModel source) = 0;
    virtual QCoro::Task<JsCategoryResult> category(SourceModel source, QString categoryId, int page,
                                                   FilterChoices filters)
        = 0;
    virtual QCoro::Task<std::optional<VodModel>> detail(SourceModel source, QString id) = 0;
    virtual QCoro::Task<QList<VodModel>> search(SourceModel source, QString keyword) = 0;
    virtual QCoro::Task<JsPlayResult> play(SourceModel source, QString playLineName, QString episodeAddress)
        = 0;
    // Closes the engines of every source but this one.
    virtual void disposeExceptSource(const SourceModel &source) = 0;
};

// The backend client's start-up configuration and device mark code.
class StartupConfig
{
public:
    virtual ~StartupConfig() = default;
    // The start-up configuration object, or none when the backend gave none.
    virtual QCoro::Task<std::optional<OJson>> getIni() = 0;
    // The device mark code, or "".
    virtual QCoro::Task<QString> markcode() = 0;
};

// The encrypted source box client.
class SourceBoxFetcher
{
public:
    virtual ~SourceBoxFetcher() = default;
    virtual bool isBoxUrl(const QString &address) const = 0;
    // The opened box (short keys "s", "l"), or none on any failure.
    virtual QCoro::Task<std::optional<OJson>> fetch(QString address, QString did, QString pv) = 0;
};

} // namespace vorlu::catalogue
