pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vorlu.Widgets

// The navigation column of the Zandu home and account pages: the logo, one row per target
// (the page's own selected), and the user card at the bottom. Choices are reported through
// onNavigate(target) and onUserTap; the page decides where to go.
Rectangle {
    id: root

    property int current: ZDNavTarget.Home
    property bool autofocusCurrent: false
    property string userName
    property string avatarUrl
    readonly property real s: ZD.scale
    readonly property bool effects: GraphicsInfo.api !== GraphicsInfo.Software

    signal navigate(int target)
    signal userTap()

    width: 190 * root.s
    color: ZD.menuBg

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 12 * root.s
        anchors.rightMargin: 12 * root.s
        anchors.topMargin: 18 * root.s
        anchors.bottomMargin: 18 * root.s
        spacing: 0

        Item {
            objectName: "logo"
            Layout.fillWidth: true
            implicitHeight: logoRow.implicitHeight + 12 * root.s
            Row {
                id: logoRow
                anchors.centerIn: parent
                spacing: 6 * root.s
                VIcon {
                    name: "play_circle_filled"
                    size: 26 * root.s
                    color: ZD.accentInk
                    anchors.verticalCenter: parent.verticalCenter
                    layer.enabled: root.effects
                    layer.effect: LinearGradient {
                        start: Qt.point(0, 0)
                        end: Qt.point(width, 0)
                        gradient: Gradient {
                            GradientStop { position: 0; color: ZD.accentInk }
                            GradientStop { position: 1; color: ZD.accentInkDeep }
                        }
                    }
                }
                VText {
                    content: "ۋورلۇ TV"
                    size: 28
                    font.weight: Font.Bold
                    color: ZD.accentInk
                    anchors.verticalCenter: parent.verticalCenter
                    layer.enabled: root.effects
                    layer.effect: LinearGradient {
                        start: Qt.point(0, 0)
                        end: Qt.point(width, 0)
                        gradient: Gradient {
                            GradientStop { position: 0; color: ZD.accentInk }
                            GradientStop { position: 1; color: ZD.accentInkDeep }
                        }
                    }
                }
            }
        }

        Item { implicitHeight: 16 * root.s }

        Repeater {
            model: [
                { target: ZDNavTarget.Home, icon: "home", label: "باش بەت", name: "sideHome" },
                { target: ZDNavTarget.Live, icon: "live_tv", label: "بىۋاسىتە", name: "sideLive" },
                { target: ZDNavTarget.Search, icon: "search", label: "ئىزدەش", name: "sideSearch" },
                { target: ZDNavTarget.User, icon: "person", label: "مېنىڭ", name: "sideUser" },
                { target: ZDNavTarget.Settings, icon: "settings", label: "تەڭشەك", name: "sideSettings" }
            ]
            delegate: ZDSideItem {
                id: row
                required property var modelData
                required property int index
                objectName: row.modelData.name
                Layout.fillWidth: true
                Layout.topMargin: row.index > 0 ? 8 * root.s : 0
                icon: row.modelData.icon
                label: row.modelData.label
                selected: row.modelData.target === root.current
                autofocus: root.autofocusCurrent && row.selected
                onTap: root.navigate(row.modelData.target)
            }
        }

        Item { Layout.fillHeight: true }

        ZDCardFocus {
            id: card
            objectName: "userCard"
            Layout.fillWidth: true
            implicitHeight: cardRow.implicitHeight + 8 * root.s
            radius: 40 * root.s
            hasBackground: true
            background: "transparent"
            focusScale: 1.04
            onTap: root.userTap()

            Row {
                id: cardRow
                x: 4 * root.s
                y: 4 * root.s
                width: card.width - 8 * root.s
                spacing: 8 * root.s

                Rectangle {
                    id: avatar
                    objectName: "avatar"
                    width: 46 * root.s
                    height: 46 * root.s
                    radius: width / 2
                    color: ZD.cardNormal
                    border.width: 1.5 * root.s
                    border.color: ZD.accent

                    Image {
                        id: photo
                        objectName: "avatarImage"
                        anchors.fill: parent
                        anchors.margins: avatar.border.width
                        source: NetImage.source(root.avatarUrl)
                        sourceSize.width: 180
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        visible: photo.status === Image.Ready
                        layer.enabled: root.effects
                        layer.effect: OpacityMask {
                            maskSource: Rectangle {
                                width: photo.width
                                height: photo.height
                                radius: width / 2
                            }
                        }
                    }
                    VIcon {
                        objectName: "avatarPlaceholder"
                        anchors.centerIn: parent
                        visible: photo.status !== Image.Ready
                        name: "person"
                        size: 26 * root.s
                        color: ZD.textSecondary
                    }
                }
                VText {
                    objectName: "userName"
                    width: cardRow.width - avatar.width - cardRow.spacing
                    content: root.userName !== "" ? root.userName : "تىزىمغا كىرمىگەن"
                    isolate: true
                    size: 22
                    color: ZD.white
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
