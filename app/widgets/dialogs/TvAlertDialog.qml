pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Widgets

// A small alert whose row of actions is walked with the arrow keys: the selection (not the
// buttons) holds the focus, the selected action wears the focus look, Return or Select runs
// it and a tap runs the action tapped. Every action closes the dialog with its index; Back
// and a tap outside close it with nothing. The actions are laid out left to right in their
// order, so Left and Right move the way they point.
Dialog {
    id: root
    objectName: "tvAlertDialog"

    property color backgroundColor: "#1E2430"
    property string heading
    property color headingColor: "white"
    property string body
    // Maps with "label", "color" and "bold".
    property var actions: []
    property int initialIndex: 0

    width: Math.min(parent ? parent.width - 48 : 420, 420)
    x: ((parent ? parent.width : 0) - width) / 2
    y: ((parent ? parent.height : 0) - height) / 2
    padding: 22
    background: Rectangle {
        color: root.backgroundColor
        radius: 20
    }

    contentItem: FocusScope {
        focus: true
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: column.implicitHeight

        ActionRowSelection {
            id: selection
            objectName: "alertSelection"
            focus: true
            count: root.actions.length
            selected: root.initialIndex
            onActivated: (index) => Navigator.close(root, index)
        }

        Column {
            id: column
            width: parent.width
            spacing: 16
            VText {
                objectName: "alertHeading"
                width: parent.width
                content: root.heading
                size: 18
                font.bold: true
                color: root.headingColor
            }
            VText {
                objectName: "alertBody"
                width: parent.width
                content: root.body
                size: 14.5
                lineHeight: 1.25
                color: "#D0D6DE"
                wrapMode: Text.Wrap
            }
            Row {
                objectName: "alertActions"
                LayoutMirroring.enabled: false
                anchors.left: parent.left
                spacing: 10
                Repeater {
                    model: root.actions
                    delegate: Rectangle {
                        id: action
                        required property var modelData
                        required property int index
                        readonly property bool selected: index === selection.selected
                        objectName: "alertAction" + index
                        width: label.implicitWidth + 32
                        height: 40
                        radius: 10
                        color: selected ? ZD.accentAt(0.16) : "transparent"
                        border.width: selected ? 2 : 0
                        border.color: ZD.accent
                        VText {
                            id: label
                            anchors.centerIn: parent
                            content: action.modelData.label
                            size: 15
                            font.bold: action.modelData.bold === true
                            color: action.modelData.color
                        }
                        TapHandler {
                            onTapped: Navigator.close(root, action.index)
                        }
                    }
                }
            }
        }
    }

    onOpened: selection.forceActiveFocus()
}
