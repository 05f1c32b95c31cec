pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Widgets
import Vorlu.Providers

// The about dialog: the title row, a scrolling column at most 65 % of the window high (the
// version line, the configured about text when there is one, developer, technical and
// disclaimer sections) and "جەزملەش" (focused at open). The settings look is the shared dark
// one in the accent colour; the account look follows the theme, in orange.
Dialog {
    id: root
    objectName: "aboutDialog"

    property var content: ({})
    property bool accountLook: false

    readonly property bool lightCard: root.accountLook && !AppTheme.dark
    readonly property color cardColor: root.accountLook ? (root.lightCard ? "white" : "#1E1E1E") : "#151A22"
    readonly property color headColor: root.accountLook ? "#E35D2C" : ZD.accent
    readonly property color bodyColor: root.accountLook ? (root.lightCard ? "#1C1B1F" : "#E6E1E5") : "#AEB6C2"
    readonly property color titleColor: root.lightCard ? "#1C1B1F" : "#E8EDF2"
    readonly property real windowHeight: parent ? parent.height : 800

    width: Math.min(parent ? parent.width - 40 : 480, 480)
    x: ((parent ? parent.width : 0) - width) / 2
    y: ((parent ? parent.height : 0) - height) / 2
    padding: 20
    topPadding: 12
    background: Rectangle {
        color: root.cardColor
        radius: 16
        border.width: 1
        border.color: root.lightCard ? "#E0E0E0" : "#232A38"
    }

    header: Item {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: titleRow.implicitHeight + 28
        Row {
            id: titleRow
            spacing: 10
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.bottom: parent.bottom
            VIcon {
                name: "tv"
                size: 24
                color: root.headColor
                anchors.verticalCenter: parent.verticalCenter
            }
            VText {
                objectName: "aboutTitle"
                content: "VorluTv"
                ltr: true
                size: 17
                font.bold: true
                color: root.titleColor
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    contentItem: FocusScope {
        focus: true
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: scroll.height

        Flickable {
            id: scroll
            objectName: "aboutScroll"
            width: parent.width
            // The whole dialog stays within 65 % of the window's height.
            height: Math.min(column.implicitHeight, Math.max(80, root.windowHeight * 0.65 - 150))
            contentHeight: column.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: column
                width: scroll.width
                spacing: 0

                VText {
                    objectName: "versionLine"
                    width: parent.width
                    content: root.content.versionLine || ""
                    size: 14
                    font.bold: true
                    color: root.accountLook ? root.bodyColor : "#FFC107"
                    wrapMode: Text.Wrap
                }

                Repeater {
                    model: [
                        { heading: "■ ئەپ ھەققىدە", lines: root.content.appAbout ? [root.content.appAbout] : [], name: "appAbout" },
                        { heading: "■ ئىشلىگۈچى ئۇچۇرى", lines: root.content.developer || [], name: "developer" },
                        { heading: "■ تېخنىكا ئۇچۇرى", lines: root.content.technical || [], name: "technical" },
                        { heading: "■ مەسئۇلىيەتتىن ۋاز كېچىش باياناتى", lines: root.content.disclaimer ? [root.content.disclaimer] : [], name: "disclaimer" }
                    ]
                    delegate: Column {
                        id: section
                        required property var modelData
                        objectName: "section_" + section.modelData.name
                        visible: section.modelData.lines.length > 0
                        width: column.width
                        topPadding: 16
                        spacing: 0
                        VText {
                            width: parent.width
                            bottomPadding: 8
                            content: section.modelData.heading
                            size: 14
                            font.bold: true
                            color: root.headColor
                        }
                        Repeater {
                            model: section.modelData.lines
                            delegate: VText {
                                required property string modelData
                                width: section.width
                                content: modelData
                                size: 13
                                lineHeight: 1.4
                                color: root.bodyColor
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
        }
    }

    footer: Item {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: confirm.implicitHeight + 20
        VButton {
            id: confirm
            objectName: "aboutConfirm"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.top: parent.top
            label: "جەزملەش"
            textColor: root.accountLook ? "white" : "black"
            background: root.headColor
            onActivated: {
                if (root.visible)
                    Navigator.close(root)
            }
        }
    }

    onOpened: confirm.forceActiveFocus()
}
