#include "device/desktop_device_channel.h"

#include <QVariantMap>

namespace vorlu {

DesktopDeviceChannel::DesktopDeviceChannel(std::function<qint64()> totalBytes)
    : m_totalBytes(std::move(totalBytes))
{}

QCoro::Task<ChannelReply> DesktopDeviceChannel::invoke(QString method)
{
    if (method != QLatin1String("memory"))
        co_return ChannelReply::failure();
    const qint64 bytes = m_totalBytes ? m_totalBytes() : 0;
    if (bytes <= 0)
        co_return ChannelReply::failure(); // the size stays unreported
    // Whole MiB, as a device reports it; no low-memory flag on a desktop.
    co_return ChannelReply::answer(QVariantMap{{QStringLiteral("totalMb"), bytes / (1024 * 1024)}});
}

} // namespace vorlu
