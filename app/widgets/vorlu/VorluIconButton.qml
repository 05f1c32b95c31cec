pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// A circular icon button: `background` (black at 42 % when not given), a faint white ring,
// the icon at half the size; takes taps when `tappable`.
Item {
    id: root

    property string icon
    property bool tappable: false
    property real size: 34
    property color iconColor: VorluColors.text
    // A colour, or undefined for the default.
    property var background

    signal tapped()

    implicitWidth: root.size
    implicitHeight: root.size

    Rectangle {
        objectName: "fill"
        anchors.fill: parent
        radius: width / 2
        color: root.background !== undefined ? root.background : "#6B000000"
        border.width: 1
        border.color: "#29FFFFFF"
    }
    VIcon {
        anchors.centerIn: parent
        name: root.icon
        size: root.size / 2
        color: root.iconColor
    }
    MouseArea {
        objectName: "tapArea"
        anchors.fill: parent
        enabled: root.tappable
        onClicked: root.tapped()
    }
}
