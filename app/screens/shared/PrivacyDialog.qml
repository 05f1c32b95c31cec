pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The privacy statement in a scrolling area; "چۈشەندىم" (focused at open) closes it.
AccountDialog {
    id: root
    objectName: "privacyDialog"

    property string statement

    titleText: "شەخسىيەت"
    titleIcon: "privacy_tip"
    onOpened: understood.forceActiveFocus()

    Flickable {
        objectName: "privacyScroll"
        width: parent.width
        height: Math.min(privacyText.implicitHeight,
                         (root.parent ? root.parent.height : 600) * 0.65 - 140)
        contentHeight: privacyText.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        VText {
            id: privacyText
            objectName: "privacyText"
            width: parent.width
            content: root.statement
            size: 13
            lineHeight: 1.5
            color: "#AEB6C2"
            wrapMode: Text.Wrap
        }
    }

    actions: [
        VButton {
            id: understood
            objectName: "privacyOk"
            label: "چۈشەندىم"
            textColor: "black"
            background: ZD.accent
            onActivated: root.dismiss()
        }
    ]
}
