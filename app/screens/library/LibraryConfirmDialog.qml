pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Widgets

// A confirmation of the library pages: "بىكار قىلىش" (the safe choice, focused) and
// "جەزملەش" in red, which closes with true. A tap outside or Back closes it with nothing.
Dialog {
    id: root
    objectName: "libraryConfirm"

    property string heading
    property string body

    width: Math.min(parent ? parent.width - 64 : 440, 440)
    x: ((parent ? parent.width : 0) - width) / 2
    y: ((parent ? parent.height : 0) - height) / 2
    padding: 20
    background: Rectangle {
        color: "#151A22"
        radius: 16
        border.color: "#232A38"
        border.width: 1
    }

    contentItem: FocusScope {
        focus: true
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: column.implicitHeight

        Column {
            id: column
            width: parent.width
            spacing: 14
            VText {
                width: parent.width
                content: root.heading
                size: 17
                font.bold: true
                color: "#E8EDF2"
            }
            VText {
                objectName: "confirmText"
                width: parent.width
                content: root.body
                size: 14
                color: "#8B95A5"
                wrapMode: Text.Wrap
            }
            Row {
                anchors.right: parent.right
                spacing: 12
                VButton {
                    id: cancel
                    objectName: "confirmCancel"
                    focus: true
                    label: "بىكار قىلىش"
                    textColor: "#C8D0DA"
                    KeyNavigation.left: ok
                    KeyNavigation.right: ok
                    onActivated: Navigator.close(root, false)
                }
                VButton {
                    id: ok
                    objectName: "confirmOk"
                    label: "جەزملەش"
                    textColor: "#FF5252"
                    KeyNavigation.left: cancel
                    KeyNavigation.right: cancel
                    onActivated: Navigator.close(root, true)
                }
            }
        }
    }

    onOpened: cancel.forceActiveFocus()
}
