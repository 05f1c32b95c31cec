pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// The plain project button: a focus frame with a label (and an optional icon); activates on a
// key-down of Return or Select, once per press, and on a tap.
FocusFrame {
    id: root

    property string label
    property string icon
    property real size: 15
    property color textColor: ZD.accent
    property bool bold: true
    property real radius: 10
    property color background: "transparent"
    property color borderColor: "transparent"

    implicitWidth: row.implicitWidth + 24
    implicitHeight: Math.max(row.implicitHeight + 14, 36)

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.pressed ? Qt.rgba(root.textColor.r, root.textColor.g, root.textColor.b, 0.18) : root.background
        border.width: root.activeFocus ? 2 : (root.borderColor.a > 0 ? 1 : 0)
        border.color: root.activeFocus ? ZD.accent : root.borderColor
        Behavior on border.color {
            ColorAnimation { duration: 120 }
        }
    }
    // A filled button (an accent main action) would hide the accent border in its own fill:
    // the focus ring marks it.
    FocusRing {
        objectName: "buttonFocusRing"
        radius: root.radius
        shown: root.activeFocus && root.background.a > 0
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        VIcon {
            visible: root.icon !== ""
            name: root.icon
            size: root.size + 4
            color: root.textColor
            anchors.verticalCenter: parent.verticalCenter
        }
        VText {
            content: root.label
            size: root.size
            color: root.textColor
            font.bold: root.bold
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
