#include "device/desktop_device_channel.h"

namespace vorlu {

// No reader of the total memory on this platform: the size stays unreported.
qint64 systemTotalMemoryBytes()
{
    return 0;
}

} // namespace vorlu
