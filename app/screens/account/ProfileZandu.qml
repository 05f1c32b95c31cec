pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vorlu.Widgets
import Vorlu.Screens

// The account page in the Zandu layout: the sidebar (its user item focused at open) and a
// scrolling column of focusable panels; the arrows move by the default directional traversal.
FocusScope {
    id: root
    objectName: "profileZandu"

    required property ProfileScreenState profile
    readonly property real s: ZD.scale
    readonly property bool effects: GraphicsInfo.api !== GraphicsInfo.Software

    Rectangle {
        anchors.fill: parent
        color: ZD.bg
    }

    ZDScaled {
        anchors.fill: parent

        RowLayout {
            anchors.fill: parent
            spacing: 0

            ZDSidebar {
                id: sidebar
                objectName: "sidebar"
                Layout.fillHeight: true
                current: ZDNavTarget.User
                autofocusCurrent: true
                userName: root.profile.sidebarName
                avatarUrl: root.profile.sidebarAvatar
                onNavigate: (target) => root.profile.navigate(target)
                onUserTap: root.profile.userCardTapped()
            }

            ZDAmbient {
                Layout.fillWidth: true
                Layout.fillHeight: true

                Flickable {
                    id: flick
                    objectName: "profilePanels"
                    anchors.fill: parent
                    contentHeight: column.implicitHeight + 48 * root.s
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true

                    Column {
                        id: column
                        x: 40 * root.s
                        y: 24 * root.s
                        width: flick.width - 80 * root.s
                        spacing: 18 * root.s

                        // User header.
                        Rectangle {
                            objectName: "zanduHeader"
                            width: parent.width
                            height: 124 * root.s
                            radius: 12
                            color: ZD.bgPanel
                            border.width: 1
                            border.color: Qt.rgba(1, 1, 1, 0.06)

                            Row {
                                anchors.left: parent.left
                                anchors.leftMargin: 20 * root.s
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 20 * root.s

                                ZDCardFocus {
                                    objectName: "zanduAvatar"
                                    width: 84 * root.s
                                    height: 84 * root.s
                                    radius: 60 * root.s
                                    focusScale: 1.06
                                    anchors.verticalCenter: parent.verticalCenter
                                    onTap: root.profile.userCardTapped()

                                    Rectangle {
                                        id: circle
                                        anchors.fill: parent
                                        radius: width / 2
                                        color: ZD.menuBg
                                        border.width: 2 * root.s
                                        border.color: ZD.accent

                                        Image {
                                            id: photo
                                            objectName: "zanduAvatarImage"
                                            anchors.fill: parent
                                            anchors.margins: circle.border.width
                                            source: root.profile.zanduAvatarSource
                                            sourceSize.width: 180
                                            fillMode: Image.PreserveAspectCrop
                                            asynchronous: true
                                            visible: status === Image.Ready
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
                                            objectName: "zanduAvatarPerson"
                                            anchors.centerIn: parent
                                            visible: photo.status !== Image.Ready
                                            name: "person"
                                            size: 44 * root.s
                                            color: ZD.textSecondary
                                        }
                                    }
                                }

                                Column {
                                    spacing: 10 * root.s
                                    anchors.verticalCenter: parent.verticalCenter
                                    VText {
                                        objectName: "zanduName"
                                        width: Math.min(implicitWidth, column.width - 200 * root.s)
                                        content: root.profile.zanduName
                                        isolate: true
                                        size: 28
                                        font.bold: true
                                        color: ZD.white
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                    Rectangle {
                                        objectName: "zanduIdChip"
                                        width: idText.implicitWidth + 24 * root.s
                                        height: idText.implicitHeight + 10 * root.s
                                        radius: 12
                                        color: ZD.menuBg
                                        border.width: 1
                                        border.color: Qt.rgba(1, 1, 1, 0.08)
                                        VText {
                                            id: idText
                                            objectName: "zanduIdText"
                                            anchors.centerIn: parent
                                            content: root.profile.idText
                                            ltr: true
                                            size: 18
                                            color: ZD.textSecondary
                                        }
                                    }
                                }
                            }
                        }

                        // Stats row.
                        Rectangle {
                            objectName: "zanduStats"
                            width: parent.width
                            height: 96 * root.s
                            radius: 12
                            color: ZD.bgPanel
                            border.width: 1
                            border.color: Qt.rgba(1, 1, 1, 0.06)
                            Column {
                                anchors.left: parent.left
                                anchors.leftMargin: 20 * root.s
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6 * root.s
                                VText {
                                    content: "جۇغلانما نومۇر"
                                    size: 20
                                    color: ZD.textSecondary
                                }
                                VText {
                                    objectName: "zanduFen"
                                    content: root.profile.zanduFen
                                    size: 26
                                    font.bold: true
                                    color: ZD.accentInk
                                    maximumLineCount: 1
                                }
                            }
                        }

                        // Card row.
                        Row {
                            objectName: "zanduCards"
                            width: parent.width
                            height: 170 * root.s
                            spacing: 6 * root.s
                            Repeater {
                                model: [
                                    { key: "history", icon: "history", title: "كۆرگەنلىرىم", subtitle: "ۋاقتىنچە خاتىرە" },
                                    { key: "favorites", icon: "favorite", title: "ساقلىغانلىرىم", subtitle: "ياقتۇرغانلىرىڭىزمۇشۇ يەردە" },
                                    { key: "live", icon: "live_tv", title: "قاناللار", subtitle: "رايونىمىدىكى بارلىق قاناللار" },
                                    { key: "settings", icon: "settings", title: "تەڭشەك", subtitle: "ئەپ تەڭشىكى" }
                                ]
                                delegate: ZDCardFocus {
                                    id: menuCard
                                    required property var modelData
                                    objectName: "card_" + modelData.key
                                    width: (parent.width - 3 * 6 * root.s) / 4
                                    height: parent.height
                                    radius: 12
                                    hasBackground: true
                                    background: ZD.bgPanel
                                    focusScale: 1.06
                                    onTap: {
                                        const key = menuCard.modelData.key
                                        if (key === "history")
                                            root.profile.openHistory()
                                        else if (key === "favorites")
                                            root.profile.openFavorites()
                                        else if (key === "live")
                                            root.profile.openLive()
                                        else
                                            root.profile.openSettings()
                                    }
                                    Column {
                                        anchors.fill: parent
                                        anchors.margins: 18 * root.s
                                        spacing: 10 * root.s
                                        Rectangle {
                                            anchors.left: parent.left
                                            width: 52 * root.s
                                            height: 52 * root.s
                                            radius: 12 * root.s
                                            color: ZD.accentAt(0.16)
                                            VIcon {
                                                anchors.centerIn: parent
                                                name: menuCard.modelData.icon
                                                size: 30 * root.s
                                                color: ZD.accentInk
                                            }
                                        }
                                        VText {
                                            width: parent.width
                                            content: menuCard.modelData.title
                                            size: 26
                                            font.bold: true
                                            color: ZD.white
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                        }
                                        VText {
                                            width: parent.width
                                            content: menuCard.modelData.subtitle
                                            size: 20
                                            color: ZD.textSecondary
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                        }
                                    }
                                }
                            }
                        }

                        // Entry row.
                        Row {
                            objectName: "zanduEntries"
                            width: parent.width
                            height: 110 * root.s
                            spacing: 5 * root.s
                            Repeater {
                                model: [
                                    { key: "checkIn", icon: "event_available", label: "يوقلىما" },
                                    { key: "invite", icon: "group_add", label: "تەكلىپ" },
                                    { key: "service", icon: "support_agent", label: "مۇلازىمەت" },
                                    { key: "about", icon: "info", label: "ھەققىدە" }
                                ]
                                delegate: ZDCardFocus {
                                    id: entry
                                    required property var modelData
                                    objectName: "entry_" + modelData.key
                                    width: (parent.width - 3 * 5 * root.s) / 4
                                    height: parent.height
                                    radius: 12
                                    hasBackground: true
                                    background: ZD.bgPanel
                                    focusScale: 1.06
                                    onTap: {
                                        const key = entry.modelData.key
                                        if (key === "checkIn")
                                            root.profile.doCheckIn()
                                        else if (key === "invite")
                                            root.profile.showInviteDialog()
                                        else if (key === "service")
                                            root.profile.showCustomerService()
                                        else
                                            root.profile.showAbout()
                                    }
                                    Column {
                                        anchors.centerIn: parent
                                        spacing: 8 * root.s
                                        VIcon {
                                            anchors.horizontalCenter: parent.horizontalCenter
                                            name: entry.modelData.icon
                                            size: 30 * root.s
                                            color: ZD.accentInk
                                        }
                                        VText {
                                            anchors.horizontalCenter: parent.horizontalCenter
                                            content: entry.modelData.label
                                            size: 22
                                            color: ZD.white
                                            maximumLineCount: 1
                                        }
                                    }
                                }
                            }
                        }

                        // Action row: logout when logged in with a token.
                        Item {
                            objectName: "zanduActions"
                            width: parent.width
                            height: 72 * root.s
                            ZDCardFocus {
                                objectName: "zanduLogout"
                                visible: root.profile.hasToken
                                anchors.fill: parent
                                radius: 12
                                hasBackground: true
                                background: ZD.bgPanel
                                focusScale: 1.06
                                onTap: root.profile.logout()
                                Row {
                                    anchors.centerIn: parent
                                    spacing: 10 * root.s
                                    VIcon {
                                        name: "logout"
                                        size: 26 * root.s
                                        color: ZD.textSecondary
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    VText {
                                        content: "چىكىنىش"
                                        size: 24
                                        color: ZD.textSecondary
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                            }
                        }

                        // The version button, 10 below the action row.
                        Item {
                            width: parent.width
                            height: version.height - 8 * root.s
                            ZDButtonFocus {
                                id: version
                                objectName: "zanduVersion"
                                anchors.horizontalCenter: parent.horizontalCenter
                                y: -8 * root.s
                                radius: 5
                                horizontalPadding: 16 * root.s
                                verticalPadding: 8 * root.s
                                implicitWidth: versionRow.implicitWidth + 32 * root.s
                                implicitHeight: versionRow.implicitHeight + 16 * root.s
                                onTap: root.profile.checkForUpdate()
                                Row {
                                    id: versionRow
                                    anchors.centerIn: parent
                                    spacing: 8 * root.s
                                    VIcon {
                                        name: "update"
                                        size: 22 * root.s
                                        color: ZD.textSecondary
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    VText {
                                        objectName: "zanduVersionText"
                                        content: root.profile.versionText + " · يېڭىلاشنى تەكشۈرۈش"
                                        size: 22
                                        color: ZD.textSecondary
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
