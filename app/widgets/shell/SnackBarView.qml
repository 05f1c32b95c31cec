pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// The snack bar of the host: floating (inset from the window's edges, the TV column on a TV)
// or plain (full width along the bottom edge), in the colours the bar asks for.
Item {
    id: root

    readonly property bool tv: ZD.isTv
    readonly property bool floating: SnackBars.floating

    Rectangle {
        id: bar
        objectName: "snackBar"
        visible: opacity > 0
        opacity: SnackBars.shown ? 1 : 0
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.floating ? (root.tv ? 34 : 12) : 0
        anchors.horizontalCenter: parent.horizontalCenter
        width: !root.floating ? root.width : root.tv ? Math.min(720, root.width - 460) : root.width - 32
        height: row.implicitHeight + 28
        radius: root.floating ? 16 : 0
        color: SnackBars.background
        border.color: root.floating ? ZD.accentAt(0x66 / 255) : "transparent"
        border.width: root.floating ? 1.2 : 0

        Behavior on opacity {
            NumberAnimation { duration: 180 }
        }

        Row {
            id: row
            readonly property real room: bar.width - 32
            anchors.verticalCenter: parent.verticalCenter
            // Start-aligned (mirrored for right to left) unless the bar centres its text.
            anchors.left: SnackBars.centerText ? undefined : parent.left
            anchors.leftMargin: 16
            anchors.horizontalCenter: SnackBars.centerText ? parent.horizontalCenter : undefined
            width: Math.min(implicitWidth, room)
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
                color: SnackBars.textColor
                lineHeight: 1.4
                wrapMode: Text.Wrap
                horizontalAlignment: SnackBars.centerText ? Text.AlignHCenter : Text.AlignLeft
                width: Math.min(implicitWidth, row.room - (SnackBars.icon !== "" ? 36 : 0)
                                - (action.visible ? action.width + 12 : 0))
                anchors.verticalCenter: parent.verticalCenter
            }
            VButton {
                id: action
                visible: SnackBars.actionText !== ""
                label: SnackBars.actionText
                textColor: ZD.accent
                onActivated: SnackBars.triggerAction()
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
