// The native download method channel "com.vorlutv.vorlutv/download": one method that hands a
// media address and a title to a download manager. No native side answers it on this
// platform, so the default channel fails every call with the missing-implementation text.
// GUI-thread only.
#pragma once

#include <QString>
#include <QVariantMap>

#include <qcorotask.h>

namespace vorlu {

inline constexpr char downloadChannelName[] = "com.vorlutv.vorlutv/download";
inline constexpr char downloadMethod[] = "downloadWith1DM";

// The outcome of one call: only success or failure counts; `error` is the failure's text (for
// the log, never for the user); `unavailable` when nothing on this platform takes the call.
struct DownloadCallResult
{
    bool ok = false;
    QString error;
    bool unavailable = false;
};

class DownloadChannel
{
public:
    virtual ~DownloadChannel() = default;
    // Calls `method` with the map argument `arguments`. Never throws.
    virtual QCoro::Task<DownloadCallResult> invoke(QString method, QVariantMap arguments) = 0;
};

// The channel as it is where no native side is present: every call fails.
class MissingDownloadChannel : public DownloadChannel
{
public:
    QCoro::Task<DownloadCallResult> invoke(QString method, QVariantMap arguments) override;

    // "No implementation found for method <method> on channel <channel>".
    static QString missingText(const QString &method);
};

} // namespace vorlu
