// Device facts read once at start-up through the device channel (TV flag, total memory, the
// device's low-memory flag) and the memory tier derived from them, which sizes caches,
// buffers, decode widths and effects. One instance for the run, owned by the composition
// root; GUI-thread only. Values change only in the first init().
#pragma once

#include "device/device_channel.h"
#include "device/memory_tier.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

// A poster's decode width for `width` on a memory tier: 0.7× on the low tier, 1× on the mid
// tier, 1.35× otherwise, rounded. DeviceInfo and the Zandu palette both answer with it.
int posterDecodeWidthFor(MemoryTier tier, int width);

class DeviceInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isTv READ isTv NOTIFY changed FINAL)
    Q_PROPERTY(int totalMb READ totalMb NOTIFY changed FINAL)
    Q_PROPERTY(bool lowRam READ lowRam NOTIFY changed FINAL)
    Q_PROPERTY(bool isLowRam READ isLowRam NOTIFY changed FINAL)
    Q_PROPERTY(bool isMidRam READ isMidRam NOTIFY changed FINAL)
    Q_PROPERTY(bool heroBlurEnabled READ heroBlurEnabled NOTIFY changed FINAL)
    Q_PROPERTY(QString perfLabel READ perfLabel NOTIFY changed FINAL)
public:
    enum class Orientation { PortraitUp, PortraitDown, LandscapeLeft, LandscapeRight };
    Q_ENUM(Orientation)
    enum class SystemUiMode { EdgeToEdge, Immersive, LeanBack };
    Q_ENUM(SystemUiMode)

    // The platform's orientation and system-UI requests. A desktop window has neither, so
    // unset hooks do nothing.
    struct PlatformUi
    {
        std::function<QCoro::Task<void>(QList<Orientation>)> setPreferredOrientations;
        std::function<QCoro::Task<void>(SystemUiMode)> setSystemUiMode;
    };

    explicit DeviceInfo(DeviceChannel &channel, QObject *parent = nullptr);

    void setPlatformUi(PlatformUi ui) { m_ui = std::move(ui); }

    // Reads the channel once per instance; later calls return at once. Never fails.
    QCoro::Task<void> init();

    // Absent until init() has run; readers count absent as false.
    std::optional<bool> isTvValue() const { return m_isTv; }
    bool isTv() const { return m_isTv.value_or(false); }
    int totalMb() const { return m_totalMb; }
    bool lowRam() const { return m_lowRam; }

    MemoryTier tier() const;
    bool isLowRam() const { return tier() == MemoryTier::Low; }
    bool isMidRam() const { return tier() == MemoryTier::Mid; }
    bool heroBlurEnabled() const;
    QString perfLabel() const;
    Q_INVOKABLE int posterDecodeWidth(int width) const;

    // Unless on a TV: allows all four orientations, then the edge-to-edge system UI.
    QCoro::Task<void> restoreOrientations();

Q_SIGNALS:
    void changed();

private:
    DeviceChannel &m_channel;
    PlatformUi m_ui;
    std::optional<bool> m_isTv;
    int m_totalMb = 0;
    bool m_lowRam = false;
};

} // namespace vorlu
