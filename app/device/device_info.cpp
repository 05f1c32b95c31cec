/*
 * Asks the device channel for the TV flag and then the memory facts, and derives the tier, poster
 * widths, blur choice and label from what was stored. A failed or ill-typed answer leaves the
 * defaults: not a TV, 0 MB, no low-memory flag. The derived values are computed on each call, so
 * until init() stores something they rest on those defaults, and changed() tells readers to look
 * again.
 */
#include "device/device_info.h"

#include <QVariantMap>
#include <cmath>

namespace vorlu {

DeviceInfo::DeviceInfo(DeviceChannel &channel, QObject *parent)
    : QObject(parent)
    , m_channel(channel)
{}

QCoro::Task<void> DeviceInfo::init()
{
    if (m_isTv.has_value())
        co_return;
    // Set before the first wait so that an overlapping second init() asks nothing either.
    m_isTv = false;

    const ChannelReply tv = co_await m_channel.invoke(QStringLiteral("isTv"));
    if (!tv.failed && tv.value.typeId() == QMetaType::Bool)
        m_isTv = tv.value.toBool();

    const ChannelReply memory = co_await m_channel.invoke(QStringLiteral("memory"));
    if (!memory.failed && memory.value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = memory.value.toMap();
        int total = 0;
        bool usable = true;
        const auto it = map.constFind(QStringLiteral("totalMb"));
        if (it != map.constEnd() && it->isValid()) {
            const int type = it->typeId();
            const bool numeric = type == QMetaType::Int || type == QMetaType::LongLong
                                 || type == QMetaType::UInt || type == QMetaType::ULongLong
                                 || type == QMetaType::Double || type == QMetaType::Float;
            if (!numeric) {
                usable = false; // not a number: the whole answer is ignored
            } else {
                const double v = it->toDouble();
                // The bound keeps the cast to int in range, and NaN or infinity is refused; 1999.7
                // becomes 1999.
                usable = std::isfinite(v) && std::fabs(v) < 2.0e9;
                total = usable ? int(std::trunc(v)) : 0;
            }
        }
        // Size and flag are taken together or not at all: an unusable size drops the flag too,
        // while a missing size is stored as 0.
        if (usable) {
            m_totalMb = total;
            const QVariant low = map.value(QStringLiteral("lowRam"));
            m_lowRam = low.typeId() == QMetaType::Bool && low.toBool();
        }
    }
    Q_EMIT changed();
}

MemoryTier DeviceInfo::tier() const
{
    return memoryTierFor(m_totalMb, m_lowRam);
}

bool DeviceInfo::heroBlurEnabled() const
{
    // Off only on a TV that reported 1 to 1500 MB; an unreported size, 0, keeps the blur on.
    return !(isTv() && m_totalMb >= 1 && m_totalMb <= 1500);
}

QString DeviceInfo::perfLabel() const
{
    if (m_totalMb < 1)
        return QStringLiteral("RAM ?");
    const char *word = "high";
    switch (tier()) {
    case MemoryTier::Low:
        word = "low";
        break;
    case MemoryTier::Mid:
        word = "mid";
        break;
    case MemoryTier::High:
        break;
    }
    return QStringLiteral("RAM %1MB \u00B7 %2").arg(m_totalMb).arg(QLatin1String(word));
}

int posterDecodeWidthFor(MemoryTier tier, int width)
{
    switch (tier) {
    case MemoryTier::Low:
        // A width of 200 decodes at 140 here, 200 on the mid tier and 270 on the high one.
        return int(std::lround(width * 0.7));
    case MemoryTier::Mid:
        return width;
    case MemoryTier::High:
        break;
    }
    return int(std::lround(width * 1.35));
}

int DeviceInfo::posterDecodeWidth(int width) const
{
    return posterDecodeWidthFor(memoryTierFor(m_totalMb, m_lowRam), width);
}

QCoro::Task<void> DeviceInfo::restoreOrientations()
{
    if (isTv())
        co_return;
    if (m_ui.setPreferredOrientations) {
        QList<Orientation> all;
        all << Orientation::PortraitUp << Orientation::PortraitDown << Orientation::LandscapeLeft
            << Orientation::LandscapeRight;
        // Awaited so that the system-UI request starts only after the orientation request has
        // finished.
        co_await m_ui.setPreferredOrientations(all);
    }
    if (m_ui.setSystemUiMode)
        co_await m_ui.setSystemUiMode(SystemUiMode::EdgeToEdge);
}

} // namespace vorlu
