pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// The secondary action: the raised surface with a hairline, the icon and label in `color`.
Item {
    id: root

    property string label
    property string icon
    property color color: VorluColors.accent

    signal tapped()

    implicitWidth: row.implicitWidth + 32
    // The callers set `height`.
    implicitHeight: 44

    Rectangle {
        objectName: "fill"
        anchors.fill: parent
        radius: 14
        color: VorluColors.surface
        border.width: 1
        border.color: VorluColors.hairline
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        VIcon {
            visible: root.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: 18
            color: root.color
        }
        VorluText {
            anchors.verticalCenter: parent.verticalCenter
            content: root.label
            size: 14
            font.weight: Font.DemiBold
            color: root.color
            maximumLineCount: 1
            wrapMode: Text.NoWrap
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.tapped()
    }
}
