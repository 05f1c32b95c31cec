pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Widgets

// The frame of the account page's dialogs: dark background, radius 16, a thin border, the bold
// title (with an optional icon), the content and a row of actions at the end side (the main one last). Opened and
// closed by the navigator only.
Dialog {
    id: root

    property string titleText
    property string titleIcon
    default property alias body: holder.data
    property alias actions: actionRow.data
    // The frame's colours (the about dialog has its own).
    property color panelColor: "#151A22"
    property color borderColor: "#232A38"
    property color titleColor: "#E8EDF2"
    property color iconColor: ZD.accent

    function dismiss() {
        if (root.visible)
            Navigator.close(root)
    }

    width: Math.min(parent ? parent.width - 40 : 420, 420)
    x: ((parent ? parent.width : 0) - width) / 2
    y: Math.max(16, ((parent ? parent.height : 0) - height) / 3)
    padding: 20
    topPadding: 16
    background: Rectangle {
        color: root.panelColor
        radius: 16
        border.width: 1
        border.color: root.borderColor
    }

    header: Item {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: titleRow.implicitHeight + 24
        Row {
            id: titleRow
            spacing: 8
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.bottom: parent.bottom
            VIcon {
                visible: root.titleIcon !== ""
                name: root.titleIcon
                size: 22
                color: root.iconColor
                anchors.verticalCenter: parent.verticalCenter
            }
            VText {
                objectName: "dialogTitle"
                content: root.titleText
                size: 18
                font.bold: true
                color: root.titleColor
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    contentItem: FocusScope {
        focus: true
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: holder.implicitHeight + (actionRow.children.length > 0 ? actionRow.implicitHeight + 18 : 0)

        Column {
            id: holder
            width: parent.width
            spacing: 14
        }
        Row {
            id: actionRow
            objectName: "actions"
            // At the end side, the main action last.
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 10
        }
    }
}
