pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Widgets

// The text-entry dialog of a TV field: one editable field, focused at once; Done on the
// keyboard or the red confirm button closes it with the text, Back, Escape or a tap outside
// with none. Opened by showTvInputDialog on the navigator.
Dialog {
    id: root
    objectName: "tvInputDialog"

    property string initialText
    property bool digitsOnly: false
    property bool obscure: false
    property string label
    property ScreenContext context

    function confirm() {
        if (root.visible)
            Navigator.close(root, input.text)
    }

    width: Math.min(parent ? parent.width - 64 : 480, 480)
    x: ((parent ? parent.width : 0) - width) / 2
    y: ((parent ? parent.height : 0) - height) / 3
    padding: 20
    background: Rectangle {
        color: "#1A1A1A"
        radius: 8
    }

    header: Item {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: title.implicitHeight + 24
        VText {
            id: title
            content: root.label
            size: 16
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
        implicitHeight: input.implicitHeight

        DigitsValidator {
            id: digits
        }

        TextField {
            id: input
            objectName: "tvInputField"
            width: parent.width
            focus: true
            text: root.initialText
            color: "white"
            font.family: ZD.fontFamily
            font.pixelSize: 18
            placeholderText: root.label
            placeholderTextColor: Qt.rgba(1, 1, 1, 0.38)
            echoMode: root.obscure ? TextInput.Password : TextInput.Normal
            passwordCharacter: "•"
            validator: root.digitsOnly ? digits : null
            inputMethodHints: root.digitsOnly ? Qt.ImhDigitsOnly : Qt.ImhNone
            EnterKey.type: Qt.EnterKeyDone
            onAccepted: root.confirm()
            background: Item {
                implicitHeight: 40
                Rectangle {
                    objectName: "underline"
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: input.activeFocus ? "#F44336" : Qt.rgba(1, 1, 1, 0.24)
                }
            }
        }
    }

    footer: Item {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: confirmButton.implicitHeight + 20
        VButton {
            id: confirmButton
            objectName: "tvInputConfirm"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.top: parent.top
            label: "جەزملەش"
            textColor: "#F44336"
            onActivated: root.confirm()
        }
    }

    onOpened: input.forceActiveFocus()
}
