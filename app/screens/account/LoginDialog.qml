pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The password login dialog: account and password, cancel and login. The account field has
// the focus at open on every device; Enter in a field goes to the next one and signs in from
// the last, and Down from the last field reaches the login button.
AccountDialog {
    id: root
    objectName: "loginDialog"

    required property ProfileScreenState profile
    required property LoginForm form

    titleText: "كىرىش"
    onOpened: account.forceActiveFocus()

    TvDialogField {
        id: account
        objectName: "accountField"
        width: parent.width
        label: "ئىشلەتكۈچى نامى/تېلېفون"
        prefixIcon: "person"
        autofocus: true
        onTextChanged: root.form.account = text
        onDown: password.forceActiveFocus()
        // From a keyboard (on a TV the field takes these keys itself): Enter and Down go on.
        Keys.onReturnPressed: password.forceActiveFocus()
        Keys.onDownPressed: password.forceActiveFocus()
    }
    TvDialogField {
        id: password
        objectName: "passwordField"
        width: parent.width
        label: "مەخپىي سۆز"
        prefixIcon: "lock"
        obscure: true
        onTextChanged: root.form.password = text
        onUp: account.forceActiveFocus()
        onDown: loginButton.forceActiveFocus()
        Keys.onReturnPressed: root.profile.doLogin(root.form)
        Keys.onDownPressed: loginButton.forceActiveFocus()
    }

    actions: [
        VButton {
            objectName: "cancelButton"
            label: "بىكار قىلىش"
            textColor: "#8B95A5" // on the dialog's fixed dark panel
            onActivated: root.dismiss()
        },
        VButton {
            id: loginButton
            objectName: "loginButton"
            label: "كىرىش"
            textColor: "black"
            background: ZD.accent
            Keys.onUpPressed: password.forceActiveFocus()
            onActivated: root.profile.doLogin(root.form)
        }
    ]
}
