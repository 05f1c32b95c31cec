pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// A shimmering placeholder: white at 0.16 × v, v running 0.3 ↔ 0.7 over 1200 ms, linearly,
// while the box is shown. Without a width it takes the width its parent offers.
Rectangle {
    id: root

    property real value: 0.3

    // A default binding, replaced by a given width (an implicit width here would feed back
    // into positioners that size themselves from their children).
    width: root.parent ? root.parent.width : 0
    implicitHeight: 12
    radius: 6
    color: Qt.rgba(1, 1, 1, 0.16 * root.value)

    SequentialAnimation on value {
        id: shimmer
        objectName: "shimmer"
        loops: Animation.Infinite
        running: root.visible
        NumberAnimation { from: 0.3; to: 0.7; duration: 1200; easing.type: Easing.Linear }
        NumberAnimation { from: 0.7; to: 0.3; duration: 1200; easing.type: Easing.Linear }
    }
}
