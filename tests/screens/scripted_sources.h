// Sources and rows for the tests of the searches over sources: each named source has its own
// address, and a row carries a source of its own until a search stamps the one it came from.
#pragma once

#include "models/source_model.h"
#include "models/vod_model.h"

#include <QString>

namespace vorlu::test::scripted {

inline QString apiOf(const QString &name)
{
    return QStringLiteral("http://") + name.toLower() + QStringLiteral(".test/api");
}

inline SourceModel source(const QString &name)
{
    SourceModel s;
    s.key = name;
    s.name = name;
    s.api = apiOf(name);
    return s;
}

inline VodModel row(const QString &name, const QString &id)
{
    VodModel vod(id, name, QString());
    vod.sourceName = QStringLiteral("row's own");
    vod.sourceApiUrl = QStringLiteral("http://row.test/");
    return vod;
}

} // namespace vorlu::test::scripted
