import QtQuick
import Vorlu.Widgets

// The floating snack bar of the host (the TV column applies on a TV).
Item {
    id: root

    readonly property bool tv: ZD.isTv

    Rectangle {
        id: bar
        objectName: "snackBar"
        visible: opacity > 0
        opacity: SnackBars.shown ? 1 : 0
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.tv ? 34 : 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.tv ? Math.min(720, root.width - 460) : root.width - 32
        height: row.implicitHeight + 28
        radius: 16
        color: "#F2101317"
        border.color: "#663EC6E8"
        border.width: 1.2

        Behavior on opacity {
            NumberAnimation { duration: 180 }
        }

        Row {
            id: row
            anchors.centerIn: parent
            width: Math.min(implicitWidth, bar.width - 32)
            spacing: 12
            VIcon {
                visible: SnackBars.icon !== ""
                name: SnackBars.icon
                size: 24
                color: ZD.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            VText {
                objectName: "snackText"
                content: SnackBars.text
                size: root.tv ? 19 : 15
                font.weight: Font.DemiBold
                color: "#EAF6FF"
                lineHeight: 1.4
                wrapMode: Text.Wrap
                width: Math.min(implicitWidth, bar.width - 32 - (SnackBars.icon !== "" ? 36 : 0))
                anchors.verticalCenter: parent.verticalCenter
            }
            VButton {
                visible: SnackBars.actionText !== ""
                label: SnackBars.actionText
                textColor: ZD.accent
                onActivated: SnackBars.triggerAction()
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
