pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Widgets
import Vorlu.Screens

// The portrait live page: header, the 16:9 player card, the programme card, search, group
// pills and the channel list. Layout and bindings only; the state decides.
FocusScope {
    id: root
    objectName: "liveScreen"

    readonly property alias state: live

    LiveScreenState {
        id: live
    }

    VorluAmbient {
        anchors.fill: parent
    }

    Column {
        id: column
        anchors.fill: parent
        anchors.topMargin: 8
        spacing: 10

        // 1. Header.
        Item {
            width: parent.width
            height: 52
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                VorluIconButton {
                    objectName: "liveBack"
                    icon: "arrow_forward"
                    tappable: true
                    anchors.verticalCenter: parent.verticalCenter
                    onTapped: live.back()
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Row {
                        spacing: 8
                        VorluText {
                            content: "بىۋاسىتە"
                            size: 18
                            font.weight: Font.ExtraBold
                        }
                        VorluLiveDot {
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    VorluText {
                        visible: !live.lineup.loading && live.lineup.channelCount > 0
                        content: live.countText
                        size: 11
                        color: VorluColors.textSecondary
                    }
                }
            }
            VorluIconButton {
                objectName: "liveRefresh"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                icon: "refresh"
                tappable: true
                iconColor: VorluColors.accent
                onTapped: live.loadChannels()
            }
        }

        // 2. Player card.
        Rectangle {
            id: card
            objectName: "livePlayerCard"
            x: 14
            width: parent.width - 28
            height: width * 9 / 16
            radius: 18
            color: "#0A0C10"
            border.width: 1
            border.color: live.started ? ZD.accentAt(0.55) : "#33FFFFFF"
            clip: true

            // The video view exists with the player; the placeholder layers cover it while the
            // channel opens, and it is hidden while the full-screen page shows the player.
            LiveVideo {
                objectName: "liveCardVideo"
                anchors.fill: parent
                anchors.margins: 1
                LayoutMirroring.enabled: false
                source: live.videoSource
                visible: live.videoSource !== null && !live.fullscreen
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: 1
                radius: 17
                color: "#0A0C10"
                visible: !live.started
                Column {
                    anchors.centerIn: parent
                    spacing: 10
                    visible: !(live.lineup.loading && live.lineup.currentName === "")
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 56; height: 56; radius: 28
                        color: ZD.accentAt(0.14)
                        VIcon { anchors.centerIn: parent; name: "live_tv"; size: 28; color: VorluColors.accent }
                    }
                    VorluText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        content: "قانال تاللاڭ"
                        size: 13
                        color: VorluColors.textSecondary
                    }
                }
                Spinner {
                    objectName: "liveLoadingRing"
                    anchors.centerIn: parent
                    width: 28; height: 28
                    running: visible
                    visible: live.lineup.loading && live.lineup.currentName === ""
                }
            }
            Rectangle {
                anchors.fill: parent
                color: "#0A0C10"
                radius: 18
                visible: live.started && live.fullscreen
                VorluText {
                    anchors.centerIn: parent
                    content: "تولۇق ئېكراندا قويۇلۇۋاتىدۇ"
                    size: 13
                    color: VorluColors.textSecondary
                }
            }
            // Play / pause layer.
            Rectangle {
                anchors.fill: parent
                visible: live.started && !live.fullscreen
                color: "#66000000"
                opacity: live.playing ? 0 : 1
                Behavior on opacity { NumberAnimation { duration: 200 } }
                Rectangle {
                    anchors.centerIn: parent
                    width: 56; height: 56; radius: 28
                    color: "#80000000"
                    VIcon { anchors.centerIn: parent; name: "play_arrow"; size: 34; color: "white" }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: live.togglePlayPause()
                }
            }
            // Channel badge.
            Rectangle {
                visible: live.lineup.currentName !== ""
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.margins: 10
                height: 24
                width: badgeRow.implicitWidth + 16
                radius: 12
                color: "#99000000"
                Row {
                    id: badgeRow
                    anchors.centerIn: parent
                    spacing: 6
                    VorluLiveDot { anchors.verticalCenter: parent.verticalCenter }
                    VorluText { content: "LIVE"; ltr: true; size: 10; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
                    Rectangle { width: 1; height: 12; color: "#55FFFFFF"; anchors.verticalCenter: parent.verticalCenter }
                    VorluText {
                        content: live.lineup.currentName
                        isolate: true
                        size: 11
                        elide: Text.ElideRight
                        width: Math.min(implicitWidth, card.width * 0.5)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            VorluText {
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 10
                content: "VorluTv"
                ltr: true
                size: 11
                font.bold: true
                color: "#40FFFFFF"
            }
            VorluIconButton {
                objectName: "liveFullscreenButton"
                visible: live.started && live.lineup.currentIndex >= 0 && !live.fullscreen
                anchors.bottom: parent.bottom
                anchors.right: parent.right
                anchors.margins: 10
                size: 32
                icon: "fullscreen"
                tappable: true
                iconColor: VorluColors.accent
                onTapped: live.enterFullscreen()
            }
        }

        // 3. Programme card.
        LiveNowCard {
            objectName: "liveNowCard"
            x: 2
            width: parent.width - 4
            visible: live.lineup.hasGuide
            lineup: live.lineup
            onTapped: live.showEpgSheet()
        }

        // 4. Search row.
        Rectangle {
            x: 14
            width: parent.width - 28
            height: 40
            radius: 12
            color: VorluColors.surface
            border.color: VorluColors.hairline
            VIcon {
                id: searchIcon
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 18
                color: VorluColors.textSecondary
            }
            TextField {
                id: search
                objectName: "liveSearch"
                anchors.left: searchIcon.right
                anchors.right: clearIcon.visible ? clearIcon.left : parent.right
                anchors.rightMargin: clearIcon.visible ? 0 : 10
                anchors.verticalCenter: parent.verticalCenter
                background: null
                color: VorluColors.text
                font.family: ZD.fontFamily
                font.pixelSize: 13
                placeholderText: "قانال ئىزدەش..."
                placeholderTextColor: VorluColors.muted
                // The start side: mirrored to the right for the text and for the hint, which
                // takes the field's alignment and mirrors it once more.
                horizontalAlignment: TextInput.AlignLeft
                text: live.searchText
                onTextEdited: live.searchText = text
            }
            VIcon {
                id: clearIcon
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                name: "close"
                size: 18
                color: VorluColors.textSecondary
                visible: live.searchText !== ""
                MouseArea {
                    anchors.fill: parent
                    onClicked: live.clearSearch()
                }
            }
        }

        // 5. Group pills.
        Flickable {
            x: 14
            width: parent.width - 28
            height: 30
            id: pillRow
            objectName: "livePills"
            visible: live.hasGroups
            // The row starts at the right: a short row rests there, a long one opens scrolled
            // to its start.
            contentWidth: Math.max(width, pills.implicitWidth)
            onContentWidthChanged: contentX = contentWidth - width
            onWidthChanged: contentX = contentWidth - width
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Row {
                id: pills
                anchors.left: parent.left
                spacing: 8
                VorluPill {
                    objectName: "livePillAll"
                    label: "ھەممىسى"
                    selected: live.selectedGroup === ""
                    onTapped: live.selectGroup("")
                }
                Repeater {
                    model: live.groups
                    VorluPill {
                        required property string display
                        label: display
                        selected: live.selectedGroup === display
                        onTapped: live.selectGroup(display)
                    }
                }
            }
        }

        // 6. Channel list.
        Item {
            width: parent.width
            height: root.height - y - column.anchors.topMargin

            Column {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                objectName: "liveSkeleton"
                spacing: 8
                // Also while a reload runs over a list already shown.
                visible: live.lineup.loading
                Repeater {
                    model: 8
                    VorluSkeletonBox { width: parent.width; height: 54; radius: 12 }
                }
            }
            Column {
                anchors.centerIn: parent
                spacing: 12
                visible: !live.lineup.loading && live.lineup.failed
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 64; height: 64; radius: 32
                    color: Qt.rgba(0.96, 0.26, 0.21, 0.14)
                    VIcon { anchors.centerIn: parent; name: "wifi_off"; size: 30; color: "#F44336" }
                }
                VorluText { anchors.horizontalCenter: parent.horizontalCenter; content: "يۈكلىيەلمىدى"; size: 14 }
                VorluGhostButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    label: "قايتا سىناش"
                    icon: "refresh"
                    onTapped: live.loadChannels()
                }
            }
            VorluText {
                anchors.centerIn: parent
                visible: !live.lineup.loading && !live.lineup.failed && live.channels.count === 0
                content: live.emptyText
                size: 13
                color: VorluColors.textSecondary
            }
            ListView {
                id: list
                objectName: "liveChannelList"
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                visible: !live.lineup.loading && !live.lineup.failed && live.channels.count > 0
                clip: true
                spacing: 8
                model: live.channels
                keyNavigationEnabled: false
                delegate: LiveChannelRow {
                    width: list.width
                    onTapped: (position) => live.playChannel(position)
                }
            }
        }
    }
}
