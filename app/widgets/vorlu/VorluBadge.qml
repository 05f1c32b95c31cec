pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// A small label sized to its content. Outlined: a tint of `color` with a border and ink in
// `color` (a gradient is ignored); filled: `gradient` when given, else `color`, white ink.
Item {
    id: root

    property string text
    property color color: VorluColors.accent
    property Gradient gradient: null
    property string icon
    property bool outlined: false
    property real fontSize: 10.5

    readonly property color ink: root.outlined ? root.color : "#FFFFFFFF"

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6

    Rectangle {
        objectName: "fill"
        anchors.fill: parent
        radius: 6
        color: root.outlined ? VorluColors.alpha(root.color, 0.12) : root.color
        gradient: root.outlined ? null : root.gradient
        border.width: root.outlined ? 1 : 0
        border.color: VorluColors.alpha(root.color, 0.45)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        VIcon {
            objectName: "icon"
            visible: root.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: root.fontSize + 2
            color: root.ink
        }
        VorluText {
            objectName: "label"
            anchors.verticalCenter: parent.verticalCenter
            content: root.text
            size: root.fontSize
            font.weight: Font.Bold
            color: root.ink
            maximumLineCount: 1
            wrapMode: Text.NoWrap
        }
    }
}
