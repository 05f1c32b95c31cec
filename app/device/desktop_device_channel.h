// The device channel of a desktop build: no native side, so it answers only what the system
// itself tells, the total memory ("memory" with "totalMb"); every other call fails as on a build
// without a native side. GUI-thread only.
#pragma once

#include "device/device_channel.h"

#include <QtGlobal>
#include <functional>

namespace vorlu {

// The machine's total memory in bytes as the system reports it; 0 when it does not say.
qint64 systemTotalMemoryBytes();

class DesktopDeviceChannel : public DeviceChannel
{
public:
    // `totalBytes` reads the total memory (the system's by default; tests give their own).
    explicit DesktopDeviceChannel(std::function<qint64()> totalBytes = systemTotalMemoryBytes);
    QCoro::Task<ChannelReply> invoke(QString method) override;

private:
    std::function<qint64()> m_totalBytes;
};

} // namespace vorlu
