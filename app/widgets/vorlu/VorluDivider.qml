pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// The line between the tiles of a grouped card, indented at the start side.
Item {
    id: root
    property real indent: 64

    implicitWidth: 100
    implicitHeight: 1

    Rectangle {
        objectName: "line"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: root.indent
        height: 1
        color: VorluColors.surface
    }
}
