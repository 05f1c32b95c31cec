// A scripted device channel: canned replies by method (others fail) and the calls in order.
#pragma once

#include "device/device_channel.h"

#include <QHash>
#include <QStringList>

namespace vorlu::test {

class FakeChannel : public DeviceChannel
{
public:
    QHash<QString, ChannelReply> replies; // methods not listed fail
    QStringList calls;

    QCoro::Task<ChannelReply> invoke(QString method) override
    {
        calls.append(method);
        co_return replies.value(method, ChannelReply::failure());
    }
};

} // namespace vorlu::test

Q_DECLARE_METATYPE(vorlu::ChannelReply)
