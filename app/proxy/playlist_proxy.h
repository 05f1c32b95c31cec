// The local HLS proxy as the player screens use it. HlsAdProxy implements it; tests use a
// fake. Never fails: any failure gives the address back unchanged. GUI-thread only.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <qcorotask.h>

namespace vorlu {

using HlsHeaders = QList<QPair<QString, QString>>;

class PlaylistProxy
{
public:
    virtual ~PlaylistProxy() = default;
    // The proxy's address for an HLS playlist address; any other address unchanged.
    virtual QCoro::Task<QString> wrap(QString url, HlsHeaders headers = {}) = 0;
};

} // namespace vorlu
