/*
 * Answers whatever method is asked with a default-built reply, whose failed flag is set.
 */
#include "device/device_channel.h"

namespace vorlu {

QCoro::Task<ChannelReply> MissingDeviceChannel::invoke(QString method)
{
    Q_UNUSED(method);
    co_return ChannelReply::failure();
}

} // namespace vorlu
