pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Nav
import Vorlu.Widgets
import Vorlu.Screens

// Asks before the caches go: "ۋاز كەچ" (focused at open) closes it with no, the red "تازىلا"
// with yes.
AccountDialog {
    id: root
    objectName: "clearCacheDialog"

    titleText: "غەملەك تازىلاش"
    onOpened: keep.forceActiveFocus()

    VText {
        width: parent.width
        content: "بارلىق غەملەك سانلىق مەلۇماتىنى تازلامسىز؟"
        size: 14
        color: "#8B95A5"
        wrapMode: Text.Wrap
    }

    actions: [
        VButton {
            id: keep
            objectName: "clearCancel"
            label: "ۋاز كەچ"
            textColor: "#8B95A5"
            onActivated: root.dismiss()
        },
        VButton {
            objectName: "clearConfirm"
            label: "تازىلا"
            textColor: "white"
            background: "#E53935"
            onActivated: {
                if (root.visible)
                    Navigator.close(root, true)
            }
        }
    ]
}
