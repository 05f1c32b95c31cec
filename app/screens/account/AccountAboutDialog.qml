pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Widgets
import Vorlu.Screens

// The account page's about dialog: the version, the backend's about text when it has one, the
// maker, the technical lines and the statement, in a column at most 65 % of the window high;
// "جەزملەش" closes it. Card colour by theme, orange accents.
AccountDialog {
    id: root
    objectName: "accountAboutDialog"

    required property ProfileScreenState profile
    required property DialogForm form

    readonly property color orange: "#E35D2C"
    readonly property color bodyColor: ZD.dark ? "#E8EDF2" : "#1C1C1C"

    titleText: "VorluTv"
    titleIcon: "tv"
    panelColor: ZD.dark ? "#1E1E1E" : "#FFFFFF"
    borderColor: ZD.dark ? "#2A2A2A" : "#E0E0E0"
    titleColor: root.bodyColor
    iconColor: root.orange
    onOpened: confirm.forceActiveFocus()

    component Heading: VText {
        width: parent ? parent.width : 0
        size: 14
        font.bold: true
        color: root.orange
    }
    component Line: VText {
        width: parent ? parent.width : 0
        size: 13
        color: root.bodyColor
        wrapMode: Text.Wrap
        lineHeight: 1.4
    }

    Flickable {
        id: scroller
        objectName: "aboutScroll"
        width: parent.width
        height: Math.min(column.implicitHeight, (root.parent ? root.parent.height : 720) * 0.65)
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: scroller.contentHeight > scroller.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

        Column {
            id: column
            width: scroller.width
            spacing: 8

            VText {
                objectName: "aboutVersion"
                width: parent.width
                content: root.profile.versionText
                size: 15
                font.bold: true
                color: root.bodyColor
            }

            Item { width: 1; height: 8; visible: aboutText.visible }
            Heading { visible: aboutText.visible; content: "■ ئەپ ھەققىدە" }
            Line {
                id: aboutText
                objectName: "aboutText"
                visible: root.profile.aboutText !== ""
                content: root.profile.aboutText
            }

            Item { width: 1; height: 8 }
            Heading { content: "■ ئىشلىگۈچى ئۇچۇرى" }
            Line { content: "ئىشلىگۈچى: VorluTV ئەترىتى" }
            Line { content: "ئۈندىدار: VorluTV" }
            Line { content: "Telegram: VorluTV" }

            Item { width: 1; height: 8 }
            Heading { content: "■ تېخنىكا ئۇچۇرى" }
            Line { content: "تىل ۋە كۆرۈنمە يۈز: C++20 · Qt Quick" }
            Line { content: "ئارقا سەھنە: PHP" }
            Line { content: "ساندان: MySQL" }
            Line { content: "قويغۇچ: libmpv · سىستېما قويغۇچى · تور قويغۇچى" }
            Line { content: "نەقەد سۇپا: Android/iOS/TV" }

            Item { width: 1; height: 8 }
            Heading { content: "■ مەسئۇلىيەتتىن ۋاز كېچىش باياناتى" }
            Line {
                objectName: "aboutStatement"
                content: Disclaimer.statement
            }
        }
    }

    actions: [
        VButton {
            id: confirm
            objectName: "aboutConfirm"
            label: "جەزملەش"
            textColor: root.orange
            onActivated: root.dismiss()
        }
    ]
}
