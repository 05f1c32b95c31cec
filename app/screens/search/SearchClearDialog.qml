pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Widgets

// Asks before the whole search history goes: "بىكار قىلىش" (focused at open) closes it with
// no, the red "جەزملەش" with yes; Back or a tap outside close it with none.
Dialog {
    id: root
    objectName: "searchClearDialog"

    width: Math.min(parent ? parent.width - 48 : 420, 420)
    x: ((parent ? parent.width : 0) - width) / 2
    y: ((parent ? parent.height : 0) - height) / 2
    padding: 20
    background: Rectangle {
        color: "#1E1E1E"
        radius: 16
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }

    header: Item {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: heading.implicitHeight + 24
        VText {
            id: heading
            content: "تازىلاشنى جەزملەش"
            size: 17
            font.bold: true
            color: "white"
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.bottom: parent.bottom
        }
    }

    contentItem: FocusScope {
        focus: true
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: body.implicitHeight
        VText {
            id: body
            width: parent.width
            content: "بارلىق ئىزدەش تارىخىنى تازىلامسىز؟"
            size: 14
            color: Qt.rgba(1, 1, 1, 0.7)
            wrapMode: Text.Wrap
        }
    }

    footer: Item {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: buttons.implicitHeight + 16
        Row {
            id: buttons
            anchors.left: parent.left
            anchors.leftMargin: 12
            spacing: 8
            VButton {
                id: cancel
                objectName: "clearCancel"
                label: "بىكار قىلىش"
                textColor: Qt.rgba(1, 1, 1, 0.7)
                onActivated: Navigator.close(root, false)
            }
            VButton {
                objectName: "clearConfirm"
                label: "جەزملەش"
                textColor: "#F44336"
                onActivated: Navigator.close(root, true)
            }
        }
    }

    onOpened: cancel.forceActiveFocus()
}
