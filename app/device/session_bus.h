// The desktop session bus, where its address is known: the environment's address, or the
// user's bus socket under XDG_RUNTIME_DIR. Where it is not, the bus library would start a bus
// of its own (one that outlives the client and holds none of the user's services), so the
// client stays off the bus: a connection that is not connected.
#pragma once

#include <QDBusConnection>

namespace vorlu {

bool sessionBusAddressKnown();
QDBusConnection knownSessionBus();

// Where no address is known, sets one that no library starts a bus for, so that nothing in the
// process (the toolkit's accessibility bridge, the keychain library) starts one. Called once,
// first thing in the process.
void stayOffUnknownSessionBus();

} // namespace vorlu
