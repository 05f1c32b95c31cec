pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Widgets

// The first-launch statement: not dismissible; Enter, Select, numpad Enter or the button
// accepts; Up and Down scroll the text by 60 over 200 ms.
Popup {
    id: root
    objectName: "disclaimerDialog"

    readonly property real maxTextHeight: (parent ? parent.height : 720) * 0.6

    function accept() {
        if (root.visible)
            Navigator.close(root, true)
    }
    function scrollBy(delta) {
        const maxY = Math.max(0, flick.contentHeight - flick.height)
        scroll.to = Math.max(0, Math.min(maxY, flick.contentY + delta))
        scroll.restart()
    }

    width: Math.min(parent ? parent.width - 64 : 640, 640)
    x: ((parent ? parent.width : 0) - width) / 2
    y: ((parent ? parent.height : 0) - height) / 2
    padding: 24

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

        Keys.onPressed: (event) => {
            if (event.isAutoRepeat)
                return
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
                root.accept()
                event.accepted = true
            } else if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
                root.scrollBy(event.key === Qt.Key_Down ? 60 : -60)
                event.accepted = true
            }
        }

        Column {
            id: column
            width: parent.width
            spacing: 16

            // As wide as the column, so the mirrored row starts at the right like the text.
            Row {
                objectName: "disclaimerHeading"
                width: parent.width
                spacing: 8
                VIcon {
                    name: "gavel"
                    size: 22
                    color: ZD.accent
                    anchors.verticalCenter: parent.verticalCenter
                }
                VText {
                    content: Disclaimer.title
                    size: 16
                    font.bold: true
                    color: "#E8EDF2"
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            Flickable {
                id: flick
                objectName: "disclaimerScroll"
                width: parent.width
                height: Math.min(statement.implicitHeight, root.maxTextHeight)
                contentWidth: width
                contentHeight: statement.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                VText {
                    id: statement
                    width: flick.width
                    content: Disclaimer.statement
                    size: 14
                    color: "#8B95A5"
                    lineHeight: 1.5
                    wrapMode: Text.Wrap
                }

                NumberAnimation on contentY {
                    id: scroll
                    running: false
                    duration: 200
                    easing.type: Easing.OutCubic
                }
            }

            VButton {
                id: acceptButton
                objectName: "disclaimerAccept"
                anchors.left: parent.left
                focus: true
                acceptNumpadEnter: true
                label: Disclaimer.acceptLabel
                textColor: ZD.accent
                bold: true
                onActivated: root.accept()
            }
        }
    }

    // Once more after the first frame, so OK on a remote accepts at once.
    onOpened: Qt.callLater(() => { if (root.visible) acceptButton.forceActiveFocus() })
}
