pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// A message block of the QR page: a large dimmed icon, the message and one autofocused button.
FocusScope {
    id: root

    property string icon
    property string message
    property string action
    signal triggered()

    focus: true

    Column {
        anchors.centerIn: parent
        spacing: 16
        VIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.icon
            size: 72
            color: ZD.textSecondary
            opacity: 0.6
        }
        VText {
            objectName: "qrMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            content: root.message
            size: 16
            color: ZD.white
        }
        TvFocusable {
            objectName: "qrRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: label.implicitWidth + 40
            height: 44
            radius: 22
            focusScale: 1.05
            autofocus: true
            focus: true
            onTap: root.triggered()
            Rectangle {
                anchors.fill: parent
                radius: 22
                color: ZD.cardNormal
            }
            VText {
                id: label
                anchors.centerIn: parent
                content: root.action
                size: 15
                color: ZD.white
            }
        }
    }
}
