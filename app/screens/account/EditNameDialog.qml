pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The rename dialog: the new name in a focus chain field → cancel → save; both actions are
// off while the rename is being saved.
AccountDialog {
    id: root
    objectName: "editNameDialog"

    required property ProfileScreenState profile
    required property EditNameForm form

    titleText: "ئىسىم ئۆزگەرتىش"
    onOpened: field.forceActiveFocus()

    Connections {
        target: root.form
        function onFocusField() { field.forceActiveFocus() }
    }

    TvFocusChain {
        objectName: "editNameChain"
        width: parent.width
        height: field.height
        nodes: [field, cancel, save]
        actions: [null, () => root.dismiss(), () => root.profile.doSave(root.form)]
        initialIndex: 0

        TvDialogField {
            id: field
            objectName: "editName"
            width: parent.width
            label: "يېڭى ئىسىم"
            prefixIcon: "person"
            autofocus: true
            text: root.form.name
            onTextChanged: root.form.name = text
            onDown: cancel.forceActiveFocus()
        }
    }

    actions: [
        VButton {
            id: cancel
            objectName: "editNameCancel"
            label: "ۋاز كەچ"
            enabled: !root.form.saving
            textColor: "#8B95A5" // on the dialog's fixed dark panel
            onActivated: root.dismiss()
        },
        VButton {
            id: save
            objectName: "editNameSave"
            label: root.form.saving ? "ساقلاۋاتىدۇ..." : "ساقلاش"
            enabled: !root.form.saving
            textColor: "black"
            background: ZD.accent
            onActivated: root.profile.doSave(root.form)
        }
    ]
}
