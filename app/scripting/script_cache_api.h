// The script-source service as the settings and home screens use it: which sources are
// scripts, the reload counter, the script cache's size, clearing it and reloading a source.
// JsSpiderService implements it; tests use a fake. GUI-thread only.
#pragma once

#include "models/source_model.h"

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class ScriptCacheApi
{
public:
    struct CacheInfo
    {
        qint64 bytes = 0;
        qint64 files = 0;
    };

    virtual ~ScriptCacheApi() = default;
    virtual bool isJsSource(const SourceModel &source) const = 0;
    // 0 at start, raised by one after each reload of a script source.
    virtual int reloadTick() const = 0;
    // Calls `fn` on each rise of reloadTick() while `context` lives.
    virtual QMetaObject::Connection onReloadTick(QObject *context, std::function<void()> fn) = 0;
    // Never fails: a listing that fails gives (0, 0).
    virtual QCoro::Task<CacheInfo> cacheInfo() = 0;
    // Never throws.
    virtual QCoro::Task<void> clearScriptCache() = 0;
    // Clears the cache, then starts a script source's engine (its failure to start is thrown)
    // and runs its home call once.
    virtual QCoro::Task<void> reload(std::optional<SourceModel> source) = 0;
};

} // namespace vorlu
