pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Widgets

// The notice while the selected script source reloads: a dark box with an accent border, the
// spinner and the text. Opened not dismissible; its opener closes it.
Dialog {
    id: root
    objectName: "jsReloadingDialog"

    x: ((parent ? parent.width : 0) - width) / 2
    y: ((parent ? parent.height : 0) - height) / 2
    padding: 0
    background: null

    contentItem: Rectangle {
        implicitWidth: row.implicitWidth + 48
        implicitHeight: row.implicitHeight + 40
        radius: 16
        color: "#151A22"
        border.width: 1
        border.color: ZD.accent
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 14
            LayoutMirroring.enabled: true
            Spinner {
                objectName: "reloadSpinner"
                width: 22
                height: 22
                color: ZD.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            VText {
                content: "JS قايتا يۈكلىنىۋاتىدۇ…"
                size: 15
                color: "#E8EDF2"
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
