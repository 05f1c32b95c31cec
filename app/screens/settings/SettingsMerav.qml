pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vorlu.Widgets
import Vorlu.Screens

// The settings page in the portrait layout: the header and one scrolling list of grouped
// tiles on the kit's own dark colours, whatever the theme.
FocusScope {
    id: root
    objectName: "settingsMerav"

    required property SettingsScreenState settings

    VorluAmbient {
        anchors.fill: parent

        // Header: back (to the start of the reading direction) and the title.
        Item {
            id: header
            objectName: "settingsHeader"
            width: parent.width
            height: 56
            VorluIconButton {
                objectName: "backButton"
                icon: "arrow_forward"
                tappable: true
                size: 34
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                onTapped: root.settings.close()
            }
            VorluText {
                objectName: "pageTitle"
                content: root.settings.title
                size: 19
                font.weight: Font.Bold
                anchors.centerIn: parent
            }
        }

        Flickable {
            id: flick
            objectName: "settingsList"
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            contentHeight: column.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: column
                x: 16
                y: 4
                width: flick.width - 32
                spacing: 0

                // Application card.
                VorluCard {
                    objectName: "appCard"
                    width: parent.width
                    height: 84
                    padding: 14

                    RowLayout {
                        anchors.fill: parent
                        spacing: 12
                        Rectangle {
                            objectName: "appIcon"
                            Layout.preferredWidth: 54
                            Layout.preferredHeight: 54
                            radius: 14
                            gradient: Gradient {
                                GradientStop { position: 0; color: VorluColors.accent }
                                GradientStop { position: 1; color: VorluColors.accentDeep }
                            }
                            VIcon {
                                anchors.centerIn: parent
                                name: "play_arrow"
                                size: 32
                                color: VorluColors.onAccent
                            }
                        }
                        // Name, version and the line under them at the start, beside the icon
                        // (left anchors mirror to the right; a column puts its items at x 0).
                        Column {
                            Layout.fillWidth: true
                            spacing: 6
                            Row {
                                objectName: "appNameRow"
                                anchors.left: parent.left
                                spacing: 8
                                VorluText {
                                    content: "VorluTv"
                                    size: 17
                                    font.weight: Font.Bold
                                    ltr: true
                                }
                                VorluBadge {
                                    objectName: "versionBadge"
                                    text: root.settings.versionLabel
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                            VorluText {
                                objectName: "appVersionLine"
                                anchors.left: parent.left
                                content: "يېڭى نەشرى"
                                size: 12
                                color: VorluColors.textSecondary
                            }
                        }
                        VorluPrimaryButton {
                            objectName: "checkButton"
                            label: "تەكشۈرۈش"
                            icon: "system_update"
                            tappable: true
                            height: 34
                            onTapped: root.settings.activate("update")
                        }
                    }
                }

                Item { width: 1; height: 22 }
                VorluSectionTitle { width: parent.width; title: "ئادەتتىكى"; icon: "tune" }
                VorluCard {
                    objectName: "generalCard"
                    width: parent.width
                    padding: 0
                    height: general.implicitHeight
                    Column {
                        id: general
                        width: parent.width
                        VorluTile {
                            objectName: "languageRow"
                            width: parent.width
                            icon: "language"
                            title: "تىل"
                            subtitle: root.settings.languageLabel
                            tappable: true
                            onTapped: root.settings.activate("language")
                        }
                        VorluDivider { width: parent.width }
                        VorluTile {
                            objectName: "themeRow"
                            width: parent.width
                            icon: "palette"
                            color: "#FFC107"
                            title: "تېما"
                            subtitle: root.settings.themeLabel
                            tappable: true
                            onTapped: root.settings.activate("theme")
                        }
                        VorluDivider { width: parent.width }
                        VorluTile {
                            objectName: "reloadRow"
                            width: parent.width
                            icon: "refresh"
                            color: "#7C4DFF"
                            title: "JS مەنبەنى قايتا يۈكلەش"
                            subtitle: root.settings.jsCacheText
                            tappable: !root.settings.jsReloading
                            onTapped: root.settings.activate("reload")
                        }
                        VorluDivider { width: parent.width }
                        VorluTile {
                            objectName: "clearCacheRow"
                            width: parent.width
                            icon: "cleaning_services"
                            color: "#FF7043"
                            title: "غەملەك تازىلاش"
                            subtitle: root.settings.cacheSizeText
                            tappable: true
                            onTapped: root.settings.activate("clearCache")
                            trailing: Component {
                                Rectangle {
                                    objectName: "clearChip"
                                    implicitWidth: chipText.implicitWidth + 20
                                    implicitHeight: 26
                                    radius: 13
                                    color: VorluColors.alpha("#FF5252", 0.14)
                                    border.width: 1
                                    border.color: VorluColors.alpha("#FF5252", 0.4)
                                    VorluText {
                                        id: chipText
                                        anchors.centerIn: parent
                                        content: "تازىلا"
                                        size: 12
                                        color: "#FF5252"
                                        font.weight: Font.Bold
                                    }
                                }
                            }
                        }
                    }
                }

                Item { width: 1; height: 22 }
                VorluSectionTitle { width: parent.width; title: "قويۇش"; icon: "play_circle_filled" }
                VorluCard {
                    objectName: "playbackCard"
                    width: parent.width
                    padding: 0
                    height: playback.implicitHeight
                    Column {
                        id: playback
                        width: parent.width
                        VorluTile {
                            objectName: "playerRow"
                            width: parent.width
                            icon: "smart_display"
                            title: "قويغۇچ يادروسى"
                            subtitle: root.settings.playerTypeLabel
                            tappable: true
                            onTapped: root.settings.activate("player")
                        }
                        VorluDivider { width: parent.width }
                        VorluTile {
                            objectName: "decoderRow"
                            width: parent.width
                            icon: "memory"
                            color: "#26A69A"
                            title: "كود يېشىش ئۇسۇلى"
                            subtitle: root.settings.decoderLabel
                            tappable: true
                            onTapped: root.settings.activate("decoder")
                        }
                    }
                }

                Item { width: 1; height: 22 }
                VorluSectionTitle { width: parent.width; title: "ھەققىدە"; icon: "info" }
                VorluCard {
                    objectName: "aboutCard"
                    width: parent.width
                    padding: 0
                    height: about.implicitHeight
                    Column {
                        id: about
                        width: parent.width
                        VorluTile {
                            objectName: "updateRow"
                            width: parent.width
                            icon: "system_update"
                            title: "يېڭىلاشنى تەكشۈرۈش"
                            subtitle: root.settings.versionLabel
                            tappable: true
                            onTapped: root.settings.activate("update")
                        }
                        VorluDivider { width: parent.width }
                        VorluTile {
                            objectName: "customerServiceRow"
                            width: parent.width
                            icon: "support_agent"
                            color: "#66BB6A"
                            title: "مۇلازىمەت بىلەن ئالاقىلىشىش"
                            subtitle: root.settings.contactsLabel
                            tappable: true
                            onTapped: root.settings.activate("customerService")
                        }
                        VorluDivider { width: parent.width }
                        VorluTile {
                            objectName: "privacyRow"
                            width: parent.width
                            icon: "privacy_tip"
                            color: "#42A5F5"
                            title: "شەخسىيەت"
                            tappable: true
                            onTapped: root.settings.activate("privacy")
                        }
                        VorluDivider { width: parent.width }
                        VorluTile {
                            objectName: "feedbackRow"
                            width: parent.width
                            icon: "feedback"
                            color: "#FFA726"
                            title: "پىكىر"
                            tappable: true
                            onTapped: root.settings.activate("feedback")
                        }
                        VorluDivider { width: parent.width }
                        VorluTile {
                            objectName: "aboutRow"
                            width: parent.width
                            icon: "info"
                            title: "قوللىنىش ھەققىدە"
                            subtitle: root.settings.versionLabel
                            tappable: true
                            onTapped: root.settings.activate("about")
                        }
                    }
                }

                // Footer.
                Item { width: 1; height: 28 }
                VorluText {
                    objectName: "footerName"
                    anchors.horizontalCenter: parent.horizontalCenter
                    content: "VorluTv"
                    size: 13
                    color: VorluColors.textSecondary
                    ltr: true
                }
                VorluText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    content: root.settings.versionLabel
                    size: 11
                    color: VorluColors.muted
                    ltr: true
                }
            }
        }
    }
}
