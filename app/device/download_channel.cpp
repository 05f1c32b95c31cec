/*
 * Fails each call without reading its arguments; the result names the method and channel for the
 * log and sets the flag that tells callers nothing here takes the call.
 */
#include "device/download_channel.h"

namespace vorlu {

QString MissingDownloadChannel::missingText(const QString &method)
{
    return QStringLiteral("No implementation found for method %1 on channel %2")
        .arg(method, QLatin1String(downloadChannelName));
}

QCoro::Task<DownloadCallResult> MissingDownloadChannel::invoke(QString method, QVariantMap arguments)
{
    Q_UNUSED(arguments);
    co_return DownloadCallResult{false, missingText(method), true};
}

} // namespace vorlu
