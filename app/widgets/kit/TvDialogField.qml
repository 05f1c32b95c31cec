pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Widgets

// A text field for dialogs. On a TV it is read-only inside a frame whose 2 px border turns red
// while it has the focus; Return, Select or a tap opens the text-entry dialog, Up (when the
// caller handles `onUp`) and Down go to the caller. Elsewhere it is a plain editable field.
// Both: "•" when obscured, digits only when asked, a floating label and a prefix icon.
TvDialogFieldBase {
    id: root

    property alias text: input.text
    property string prefixIcon
    readonly property bool framed: root.tv && root.activeFocus
    // The field lies on the account dialogs' fixed dark panel: the dark set's colours in either
    // theme (the light set's pale fill and dark ink would make a light box on the dark panel).
    property color textColor: "#E8EDF2"
    property color fillColor: "#1A212C"
    property color lineColor: "#1FFFFFFF"
    property color hintColor: "#99FFFFFF"
    property color iconColor: "#8B95A5"

    tv: ZD.isTv
    editor: input
    implicitWidth: 360
    implicitHeight: 64

    Rectangle {
        objectName: "frame"
        visible: root.tv
        anchors.fill: parent
        radius: 6
        color: "transparent"
        border.width: 2
        border.color: root.framed ? "#F44336" : "transparent"
    }

    DigitsValidator {
        id: digits
    }

    TextField {
        id: input
        objectName: "fieldInput"
        anchors.fill: parent
        anchors.margins: root.tv ? 4 : 0
        topPadding: 22
        leftPadding: icon.visible ? 44 : 12
        rightPadding: icon.visible ? 44 : 12
        focus: true
        readOnly: root.tv
        echoMode: root.obscure ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        validator: root.digitsOnly ? digits : null
        inputMethodHints: root.digitsOnly ? Qt.ImhDigitsOnly : Qt.ImhNone
        font.family: ZD.fontFamily
        font.pixelSize: 18
        color: root.textColor
        selectByMouse: !root.tv
        background: Rectangle {
            radius: 4
            color: root.fillColor
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: input.activeFocus && !root.tv ? ZD.accent : root.lineColor
            }
        }

        VIcon {
            id: icon
            visible: root.prefixIcon !== ""
            name: root.prefixIcon
            size: 22
            color: root.iconColor
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
        }

        // The floating label: inside the field while it is empty and unfocused, above the text
        // otherwise.
        VText {
            objectName: "floatingLabel"
            readonly property bool floating: input.text.length > 0 || input.activeFocus
            content: root.label
            size: floating ? 12 : 16
            color: root.hintColor
            anchors.left: parent.left
            anchors.leftMargin: input.leftPadding
            y: floating ? 4 : (parent.height - height) / 2
            Behavior on y { NumberAnimation { duration: 120 } }
        }
    }

    // On a TV a tap opens the editor instead of placing a cursor.
    MouseArea {
        objectName: "tapArea"
        anchors.fill: parent
        enabled: root.tv
        visible: root.tv
        onClicked: {
            root.forceActiveFocus()
            root.openEditor()
        }
    }
}
