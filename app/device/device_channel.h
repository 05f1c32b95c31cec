// The native device method channel "com.vorlutv.vorlutv/device". No native side answers it on
// this platform, so the default channel fails every call and callers fall back; tests drive
// DeviceInfo and CrashReporter through a fake. GUI-thread only.
#pragma once

#include <QString>
#include <QVariant>

#include <qcorotask.h>

namespace vorlu {

inline constexpr char deviceChannelName[] = "com.vorlutv.vorlutv/device";

// The outcome of one method call: failed (nothing answered, or the native side raised), or
// an answer, which may be none (an invalid QVariant).
struct ChannelReply
{
    bool failed = true;
    QVariant value;

    static ChannelReply failure() { return {}; }
    static ChannelReply answer(QVariant v) { return {false, std::move(v)}; }
    bool isNone() const { return !failed && !value.isValid(); }
};

class DeviceChannel
{
public:
    virtual ~DeviceChannel() = default;
    // Calls `method` (no arguments). Never throws.
    virtual QCoro::Task<ChannelReply> invoke(QString method) = 0;
};

// The channel as it is where no native side is present: every call fails.
class MissingDeviceChannel : public DeviceChannel
{
public:
    QCoro::Task<ChannelReply> invoke(QString method) override;
};

} // namespace vorlu
