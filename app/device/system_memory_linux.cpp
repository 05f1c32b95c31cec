/*
 * Reads the total RAM through sysinfo(), which counts it in units of mem_unit bytes, hence the
 * product.
 */
#include "device/desktop_device_channel.h"

#include <sys/sysinfo.h>

namespace vorlu {

qint64 systemTotalMemoryBytes()
{
    struct sysinfo info
    {
    };
    if (sysinfo(&info) != 0)
        return 0;
    return qint64(info.totalram) * qint64(info.mem_unit);
}

} // namespace vorlu
