pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Nav
import Vorlu.Widgets

// The logout confirmation: closes with true on the red "چىكىنىش"; it opens on the safe
// "ۋاز كەچ".
AccountDialog {
    id: root
    objectName: "logoutDialog"

    titleText: "چىكىنىش"
    onOpened: keep.forceActiveFocus()

    VText {
        width: parent.width
        content: "چىكىنىشنى جەزملەشمەكچىمۇ؟"
        size: 15
        color: "#8B95A5" // grey text on the dialog's fixed dark panel, in either theme
        wrapMode: Text.Wrap
    }

    actions: [
        VButton {
            id: keep
            objectName: "keepButton"
            label: "ۋاز كەچ"
            textColor: "#8B95A5" // on the dialog's fixed dark panel
            onActivated: root.dismiss()
        },
        VButton {
            objectName: "confirmLogout"
            label: "چىكىنىش"
            textColor: "white"
            background: "#D32F2F"
            onActivated: {
                if (root.visible)
                    Navigator.close(root, true)
            }
        }
    ]
}
