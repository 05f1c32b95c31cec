pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Vorlu.Widgets
import Vorlu.Screens

// The account page in the portrait layout: one scrolling list over the kit's background.
FocusScope {
    id: root
    objectName: "profileMerav"

    required property ProfileScreenState profile
    readonly property bool effects: GraphicsInfo.api !== GraphicsInfo.Software

    VorluAmbient {
        anchors.fill: parent

        Flickable {
            id: flick
            objectName: "profileList"
            anchors.fill: parent
            contentHeight: column.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: column
                x: 16
                y: 12
                width: flick.width - 32
                spacing: 14

                // Top bar: back (a page of its own only), accent bar, title, settings button.
                Item {
                    width: parent.width
                    height: 44
                    VorluIconButton {
                        id: backButton
                        objectName: "profileBack"
                        visible: root.profile.ownPage
                        icon: "arrow_forward"
                        tappable: true
                        size: 38
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        onTapped: root.profile.goBack()
                    }
                    Rectangle {
                        id: accentBar
                        width: 4
                        height: 20
                        radius: 2
                        color: VorluColors.accent
                        anchors.left: backButton.visible ? backButton.right : parent.left
                        anchors.leftMargin: backButton.visible ? 8 : 0
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    VorluText {
                        objectName: "pageTitle"
                        content: root.profile.title
                        size: 22
                        font.weight: Font.Bold
                        anchors.left: accentBar.right
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    VorluIconButton {
                        objectName: "settingsButton"
                        icon: "settings"
                        tappable: true
                        size: 38
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        onTapped: root.profile.openSettings()
                    }
                }

                // Header card.
                VorluCard {
                    objectName: "heroCard"
                    width: parent.width
                    height: 98
                    padding: 16

                    RowLayout {
                        anchors.fill: parent
                        spacing: 14

                        // Avatar: gradient ring around a clipped dark circle, camera badge.
                        Item {
                            objectName: "avatar"
                            Layout.preferredWidth: 66
                            Layout.preferredHeight: 66
                            Rectangle {
                                anchors.fill: parent
                                radius: width / 2
                                visible: root.profile.isLoggedIn
                                gradient: Gradient {
                                    orientation: Gradient.Horizontal
                                    GradientStop { position: 0; color: VorluColors.accent }
                                    GradientStop { position: 1; color: VorluColors.accentDeep }
                                }
                            }
                            Rectangle {
                                id: avatarCircle
                                anchors.centerIn: parent
                                width: 62
                                height: 62
                                radius: 31
                                color: "#1B2230"
                                border.width: root.profile.isLoggedIn ? 0 : 1
                                border.color: VorluColors.hairline

                                Image {
                                    id: avatarImage
                                    objectName: "avatarImage"
                                    anchors.fill: parent
                                    visible: root.profile.isLoggedIn && !root.profile.avatarUploading
                                             && status === Image.Ready
                                    source: root.profile.isLoggedIn ? root.profile.avatarSource : ""
                                    sourceSize.width: 180
                                    fillMode: Image.PreserveAspectCrop
                                    asynchronous: true
                                    layer.enabled: root.effects
                                    layer.effect: OpacityMask {
                                        maskSource: Rectangle {
                                            width: avatarImage.width
                                            height: avatarImage.height
                                            radius: width / 2
                                        }
                                    }
                                }
                                VIcon {
                                    objectName: "avatarPerson"
                                    anchors.centerIn: parent
                                    visible: !root.profile.avatarUploading && !avatarImage.visible
                                             && avatarImage.status !== Image.Loading
                                    name: "person"
                                    outlined: !root.profile.isLoggedIn
                                    size: 34
                                    color: VorluColors.textSecondary
                                }
                                Spinner {
                                    objectName: "avatarSpinner"
                                    anchors.centerIn: parent
                                    width: 30
                                    height: 30
                                    running: visible
                                    visible: root.profile.avatarUploading
                                             || (root.profile.isLoggedIn && avatarImage.status === Image.Loading)
                                }
                            }
                            Rectangle {
                                objectName: "cameraBadge"
                                visible: root.profile.isLoggedIn
                                width: 22
                                height: 22
                                radius: 11
                                color: VorluColors.accent
                                border.width: 2
                                border.color: "#0E1320"
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                VIcon {
                                    anchors.centerIn: parent
                                    name: "photo_camera"
                                    size: 12
                                    color: VorluColors.onAccent
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: root.profile.isLoggedIn && !root.profile.avatarUploading
                                onClicked: root.profile.pickAndUploadAvatar()
                            }
                        }

                        // Guest: title and hint.
                        Column {
                            visible: !root.profile.isLoggedIn
                            Layout.fillWidth: true
                            spacing: 4
                            VorluText {
                                objectName: "guestTitle"
                                width: parent.width
                                content: "تىزىمغا كىرمىگەن"
                                size: 18
                                font.weight: Font.Bold
                            }
                            VorluText {
                                width: parent.width
                                content: "كىرگەندىن كېيىن كۆپرەك ئىقتىداردىن بەھرىمەن بولۇڭ"
                                size: 12
                                color: VorluColors.textSecondary
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                        }

                        // Logged in: name, pencil, ID chip.
                        Column {
                            visible: root.profile.isLoggedIn
                            Layout.fillWidth: true
                            spacing: 6
                            Row {
                                width: parent.width
                                spacing: 6
                                VorluText {
                                    objectName: "userName"
                                    width: Math.min(implicitWidth + 2, parent.width - 32)
                                    content: root.profile.displayName
                                    isolate: true
                                    size: 18
                                    font.weight: Font.Bold
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                    wrapMode: Text.NoWrap
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                VorluIconButton {
                                    objectName: "renameButton"
                                    icon: "edit"
                                    size: 26
                                    tappable: true
                                    anchors.verticalCenter: parent.verticalCenter
                                    onTapped: root.profile.showEditNameDialog()
                                }
                            }
                            Rectangle {
                                objectName: "idChip"
                                width: idText.implicitWidth + 16
                                height: 22
                                radius: 11
                                color: VorluColors.alpha(VorluColors.accent, 0.12)
                                VorluText {
                                    id: idText
                                    objectName: "idText"
                                    anchors.centerIn: parent
                                    content: root.profile.idText
                                    ltr: true
                                    size: 11
                                    color: VorluColors.accent
                                }
                            }
                        }
                    }
                }

                // Statistics (logged in).
                VorluCard {
                    objectName: "assetsCard"
                    visible: root.profile.isLoggedIn
                    width: parent.width
                    height: 86
                    padding: 8
                    RowLayout {
                        anchors.fill: parent
                        spacing: 0
                        VorluStat {
                            objectName: "accountStat"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.fillHeight: true
                            icon: "account_circle"
                            value: root.profile.accountStat
                            label: "ھېسابات"
                        }
                        Rectangle {
                            Layout.preferredWidth: 1
                            Layout.preferredHeight: 40
                            color: VorluColors.hairline
                        }
                        VorluStat {
                            objectName: "fenStat"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            Layout.fillHeight: true
                            icon: "monetization_on"
                            color: "#FFC107"
                            value: String(root.profile.fen)
                            label: "تەڭگە"
                        }
                    }
                }

                // Quick grid.
                VorluCard {
                    objectName: "quickGrid"
                    width: parent.width
                    height: 96
                    padding: 6
                    RowLayout {
                        anchors.fill: parent
                        spacing: 0
                        Repeater {
                            model: [
                                { key: "checkIn", label: "يوقلىما", icon: "event_available", color: "#4CAF50" },
                                { key: "favorites", label: "ساقلىغانلىرىم", icon: "favorite", color: "#FF5C8A" },
                                { key: "history", label: "تارىخ", icon: "history", color: VorluColors.accent },
                                { key: "about", label: "ھەققىدە", icon: "info", color: "#A98BFF" }
                            ]
                            delegate: Item {
                                id: quick
                                required property var modelData
                                objectName: "quick_" + modelData.key
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                InkArea {
                                    onTapped: {
                                        const key = quick.modelData.key
                                        if (key === "checkIn")
                                            root.profile.doCheckIn()
                                        else if (key === "favorites")
                                            root.profile.openFavorites()
                                        else if (key === "history")
                                            root.profile.openHistory()
                                        else
                                            root.profile.showAbout()
                                    }
                                }
                                Column {
                                    anchors.centerIn: parent
                                    spacing: 6
                                    Rectangle {
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        width: 44
                                        height: 44
                                        radius: 13
                                        color: VorluColors.alpha(quick.modelData.color, 0.15)
                                        VIcon {
                                            anchors.centerIn: parent
                                            name: quick.modelData.icon
                                            size: 22
                                            color: quick.modelData.color
                                        }
                                    }
                                    VorluText {
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        content: quick.modelData.label
                                        size: 12
                                        maximumLineCount: 1
                                    }
                                }
                            }
                        }
                    }
                }

                // Guest buttons (before the menu).
                RowLayout {
                    objectName: "guestActions"
                    visible: !root.profile.isLoggedIn
                    width: parent.width
                    spacing: 12
                    VorluPrimaryButton {
                        objectName: "guestLogin"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 46
                        label: "كىرىش"
                        icon: "login"
                        tappable: !root.profile.busy
                        onTapped: root.profile.showLoginDialog()
                    }
                    VorluGhostButton {
                        objectName: "guestRegister"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 46
                        label: "تىزىملىتىش"
                        icon: "person_add"
                        enabled: !root.profile.busy
                        opacity: enabled ? 1 : 0.45
                        onTapped: root.profile.showRegisterDialog()
                    }
                }

                // Menu card.
                VorluCard {
                    objectName: "menuCard"
                    width: parent.width
                    height: menu.implicitHeight + 8
                    padding: 4
                    Column {
                        id: menu
                        width: parent.width
                        VorluTile {
                            objectName: "inviteTile"
                            width: parent.width
                            icon: "group_add"
                            color: "#FF9800"
                            title: "دوست تەكلىپى"
                            subtitle: "دوست تەكلىپ قىلىپ مۇكاپات ئېلىش"
                            tappable: true
                            onTapped: root.profile.showInviteDialog()
                        }
                        VorluDivider { width: parent.width }
                        VorluTile {
                            objectName: "serviceTile"
                            width: parent.width
                            icon: "support_agent"
                            color: "#4CAF50"
                            title: "مۇلازىمەت بىلەن ئالاقىلىشىش"
                            subtitle: root.profile.contactsSubtitle
                            tappable: true
                            onTapped: root.profile.showCustomerService()
                        }
                        VorluDivider { width: parent.width }
                        VorluTile {
                            objectName: "settingsTile"
                            width: parent.width
                            icon: "tune"
                            title: "تەڭشەك"
                            subtitle: "تىل · تېما · غەملەك · قويغۇچ"
                            tappable: true
                            onTapped: root.profile.openSettings()
                        }
                    }
                }

                // Logout (logged in).
                VorluCard {
                    objectName: "logoutCard"
                    visible: root.profile.isLoggedIn
                    width: parent.width
                    height: 46
                    padding: 0
                    radius: 14
                    color: VorluColors.alpha("#F44336", 0.12)
                    borderColor: VorluColors.alpha("#F44336", 0.3)
                    tappable: true
                    onTapped: root.profile.logout()
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        VIcon {
                            name: "logout"
                            size: 18
                            color: "#FF6B6B"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        VorluText {
                            content: "چىكىنىش"
                            size: 14
                            color: "#FF6B6B"
                            font.weight: Font.DemiBold
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }

                // Footer: the version line runs the manual update check.
                Item {
                    objectName: "footer"
                    width: parent.width
                    height: 36
                    Row {
                        anchors.centerIn: parent
                        spacing: 6
                        VIcon {
                            name: "update"
                            size: 14
                            color: VorluColors.muted
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        VorluText {
                            objectName: "versionText"
                            content: root.profile.versionText
                            size: 12
                            color: VorluColors.muted
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: root.profile.checkForUpdate()
                    }
                }
            }
        }
    }
}
