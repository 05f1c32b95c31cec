// Platforms without a session bus: the credential store is always asked.
#include "providers/credential_gate.h"

namespace vorlu {

QCoro::Task<QString> probeSessionBus(QStringList names, int ms)
{
    Q_UNUSED(names)
    Q_UNUSED(ms)
    co_return QString();
}

} // namespace vorlu
