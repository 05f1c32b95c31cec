pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The registration dialog: phone, password, confirmation and an optional invitation code,
// cancel and register. The phone field has the focus at open on every device.
AccountDialog {
    id: root
    objectName: "registerDialog"

    required property ProfileScreenState profile
    required property RegisterForm form

    titleText: "تىزىملىتىش"
    onOpened: phone.forceActiveFocus()

    TvDialogField {
        id: phone
        objectName: "phoneField"
        width: parent.width
        label: "تېلېفون"
        prefixIcon: "phone_android"
        digitsOnly: true
        autofocus: true
        onTextChanged: root.form.phone = text
        onDown: password.forceActiveFocus()
    }
    TvDialogField {
        id: password
        objectName: "passwordField"
        width: parent.width
        label: "مەخپىي سۆز"
        prefixIcon: "lock"
        obscure: true
        onTextChanged: root.form.password = text
        onUp: phone.forceActiveFocus()
        onDown: confirmation.forceActiveFocus()
    }
    TvDialogField {
        id: confirmation
        objectName: "confirmationField"
        width: parent.width
        label: "مەخپىي سۆز جەزملەش"
        prefixIcon: "lock"
        obscure: true
        onTextChanged: root.form.confirmation = text
        onUp: password.forceActiveFocus()
        onDown: invite.forceActiveFocus()
    }
    TvDialogField {
        id: invite
        objectName: "inviteField"
        width: parent.width
        label: "تەكلىپ كودى (ئىختىيارىي)"
        prefixIcon: "card_giftcard"
        digitsOnly: true
        onTextChanged: root.form.invite = text
        onUp: confirmation.forceActiveFocus()
        onDown: registerButton.forceActiveFocus()
    }

    actions: [
        VButton {
            objectName: "cancelButton"
            label: "بىكار قىلىش"
            textColor: "#8B95A5" // on the dialog's fixed dark panel
            onActivated: root.dismiss()
        },
        VButton {
            id: registerButton
            objectName: "registerButton"
            label: "تىزىملىتىش"
            textColor: "black"
            background: ZD.accent
            Keys.onUpPressed: invite.forceActiveFocus()
            onActivated: root.profile.doRegister(root.form)
        }
    ]
}
