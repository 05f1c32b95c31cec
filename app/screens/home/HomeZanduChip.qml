pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// A chip of the Zandu filter panel: the shared Zandu chip (chosen, focused and resting looks,
// the focus ring), sized by the panel's scale.
ZDChip {
}
