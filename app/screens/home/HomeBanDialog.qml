pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Widgets

// The banned-account notice: not dismissible; "بىلدىم" (focused) closes it.
Dialog {
    id: root
    objectName: "banDialog"

    property string body

    width: Math.min(parent ? parent.width - 64 : 420, 420)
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
                content: "ھېسابات چەكلەنگەن"
                size: 17
                font.bold: true
                color: "#E8EDF2"
            }
            VText {
                objectName: "banBody"
                width: parent.width
                content: root.body
                size: 14
                color: "#8B95A5"
                wrapMode: Text.Wrap
            }
            VButton {
                id: done
                objectName: "banDone"
                anchors.right: parent.right
                focus: true
                label: "بىلدىم"
                textColor: "#000000"
                background: ZD.accent
                onActivated: Navigator.close(root)
            }
        }
    }

    onOpened: done.forceActiveFocus()
}
