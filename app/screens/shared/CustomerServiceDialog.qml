pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vorlu.Widgets
import Vorlu.Screens

// The customer-service contacts, one option each (open-in-new for an address, copy
// otherwise; the first focused at open), or the empty text; "تاقاش" at the right edge closes
// the dialog.
// Choosing an option leaves the dialog open.
AccountDialog {
    id: root
    objectName: "customerServiceDialog"

    required property ContactsForm form

    titleText: "مۇلازىمەت بىلەن ئالاقىلىشىش"
    titleIcon: "support_agent"
    onOpened: {
        const first = options.itemAt(0)
        if (first)
            first.forceActiveFocus()
        else
            closeButton.forceActiveFocus()
    }

    VText {
        objectName: "noContacts"
        visible: root.form.contacts.length === 0
        width: parent.width
        content: "ھازىرچە مۇلازىمەت ئۇچۇرى يوق"
        size: 14
        color: "#8B95A5"
    }

    Repeater {
        id: options
        model: root.form.contacts
        delegate: FocusFrame {
            id: option
            required property var modelData
            required property int index
            objectName: "contact" + option.index
            width: parent ? parent.width : 300
            height: texts.implicitHeight + 20
            onActivated: root.form.choose(option.index, root)

            Rectangle {
                anchors.fill: parent
                radius: 12
                color: option.activeFocus ? ZD.accentAt(0.14) : (option.pressed ? Qt.rgba(1, 1, 1, 0.05) : "#1B212B")
                border.width: option.activeFocus ? 2 : 1
                border.color: option.activeFocus ? ZD.accent : "#232A38"
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                spacing: 12
                VIcon {
                    objectName: "contactIcon"
                    property string iconName: option.modelData.icon
                    name: option.modelData.icon
                    size: 22
                    color: ZD.accent
                }
                Column {
                    id: texts
                    Layout.fillWidth: true
                    spacing: 2
                    VText {
                        width: parent.width
                        content: option.modelData.label
                        size: 12
                        color: "#8B95A5"
                    }
                    VText {
                        objectName: "contactValue"
                        width: parent.width
                        content: option.modelData.value
                        isolate: true
                        size: 15
                        color: "#E8EDF2"
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    // Last, at the right edge (not the end side the other dialogs use for their actions).
    Item {
        width: parent.width
        height: closeButton.implicitHeight + 4
        VButton {
            id: closeButton
            objectName: "contactsClose"
            x: parent.width - width
            anchors.bottom: parent.bottom
            label: "تاقاش"
            textColor: ZD.accent
            onActivated: root.dismiss()
        }
    }
}
