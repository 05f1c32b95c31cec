pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The invitation dialog: the explanation, the code in an orange box (a spinner until it is
// known, "—" when there is none) and the copy button, which takes the focus once shown.
AccountDialog {
    id: root
    objectName: "inviteDialog"

    required property ProfileScreenState profile
    required property InviteForm form

    // The landscape layout's dialog follows its palette; the portrait kit stays dark.
    readonly property bool light: ZD.zanduMode && !ZD.dark
    panelColor: root.light ? ZD.bgPanel : "#151A22"
    borderColor: root.light ? ZD.divider : "#232A38"
    titleColor: root.light ? ZD.white : "#E8EDF2"

    titleText: "دوست تەكلىپ قىلىش"
    titleIcon: "group"
    onOpened: if (copy.enabled) copy.forceActiveFocus()

    VText {
        width: parent.width
        content: "تەكلىپ كودىڭىزنى دوستلىرىڭىزغا يوللاڭ. ئۇلار تىزىملاتقاندا كودنى كىرسە، ئىككى تەرەپكە سوۋغات بېرىلىدۇ."
        size: 14
        color: root.light ? ZD.textSecondary : "#8B95A5"
        wrapMode: Text.Wrap
    }
    Rectangle {
        objectName: "codeBox"
        width: parent.width
        height: 72
        radius: 12
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#FF9800" }
            GradientStop { position: 1; color: "#FF5722" }
        }
        Spinner {
            anchors.centerIn: parent
            width: 30
            height: 30
            color: "white"
            visible: root.form.loading
            running: visible
        }
        VText {
            objectName: "codeText"
            anchors.centerIn: parent
            visible: !root.form.loading
            content: root.form.codeText
            ltr: true
            size: 30
            font.bold: true
            font.letterSpacing: 6
            color: "white"
        }
    }
    VText {
        objectName: "inviteHint"
        width: parent.width
        content: "تىزىملاش بېتىدە مۇشۇ كودنى كىرگۈزىدۇ"
        size: 12
        color: root.light ? ZD.textSecondary : "#8B95A5"
    }

    actions: [
        VButton {
            id: copy
            objectName: "copyButton"
            label: "كۆچۈرۈش"
            icon: "content_copy"
            enabled: root.form.code !== ""
            textColor: "black"
            background: enabled ? ZD.accent : ZD.cardNormal
            onEnabledChanged: if (enabled) copy.forceActiveFocus()
            onActivated: root.profile.copyInviteCode(root.form)
        }
    ]
}
