pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Widgets
import Vorlu.Screens

// The landscape live page: the picture over the whole window, the channel display, the top
// bar and the side panel with the channels and today's programmes. Layout and bindings only.
// Texts over the picture are white in both themes; the panel's follow the palette.
FocusScope {
    id: root
    objectName: "landscapeLivePage"

    readonly property alias state: live
    readonly property real s: ZD.scale

    LandscapeLivePageState {
        id: live
        onScrollRequested: (index) => channelList.scrollTo(index)
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    LiveVideo {
        objectName: "landscapeVideo"
        anchors.fill: parent
        LayoutMirroring.enabled: false
        source: live.videoSource
    }

    MouseArea {
        anchors.fill: parent
        onClicked: live.tapScreen()
    }

    // While the list loads.
    Column {
        anchors.centerIn: parent
        spacing: 14 * root.s
        visible: live.lineup.loading
        Spinner {
            objectName: "landscapeLoadingRing"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48 * root.s
            height: 48 * root.s
            stroke: 4 * root.s
            color: "white" // over the black picture area in either theme
            running: parent.visible
        }
        VText { anchors.horizontalCenter: parent.horizontalCenter; content: "قاناللار يۈكلىنىۋاتىدۇ…"; size: 18 * root.s; color: "white" }
    }

    // Load failure.
    Column {
        objectName: "landscapeLoadFailure"
        anchors.centerIn: parent
        spacing: 14 * root.s
        visible: live.lineup.failed
        VIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "error_outline"; size: 56 * root.s; color: "#F44336" }
        VText { objectName: "landscapeLoadFailureText"; anchors.horizontalCenter: parent.horizontalCenter; content: live.lineup.failureText; size: 18 * root.s; color: "white" }
        ZDButtonFocus {
            objectName: "landscapeLoadRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            focus: visible
            padding: 12 * root.s
            onTap: live.loadChannels()
            VText { content: "قايتا سىناش"; size: 16 * root.s; font.bold: true; color: "white" }
        }
    }

    // Play failure.
    Column {
        objectName: "landscapePlayFailure"
        anchors.centerIn: parent
        spacing: 12 * root.s
        visible: live.playFailure && !live.lineup.failed
        VIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "wifi_off"; size: 56 * root.s; color: Qt.rgba(1, 1, 1, 0.7) }
        VText { anchors.horizontalCenter: parent.horizontalCenter; content: "قويۇش مەغلۇپ بولدى"; size: 20 * root.s; font.bold: true; color: "white" }
        VText { anchors.horizontalCenter: parent.horizontalCenter; content: live.lineup.currentName; isolate: true; size: 16 * root.s; color: Qt.rgba(1, 1, 1, 0.7) }
        ZDButtonFocus {
            objectName: "landscapePlayRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            focus: visible
            padding: 12 * root.s
            onTap: live.retry()
            VText { content: "قايتا سىناش"; size: 16 * root.s; font.bold: true; color: "white" }
        }
    }

    Spinner {
        objectName: "landscapeBufferingRing"
        anchors.centerIn: parent
        width: 56 * root.s
        height: 56 * root.s
        stroke: 4 * root.s
        color: "white" // over the black picture area in either theme
        visible: live.buffering && !live.playFailure && !live.lineup.failed && !live.lineup.loading
        running: visible
    }

    // Top bar.
    Item {
        id: topBar
        objectName: "landscapeTopBar"
        anchors.top: parent.top
        width: parent.width
        height: 96 * root.s
        visible: !live.lineup.loading && !live.lineup.failed
        opacity: live.panelVisible || live.osdVisible ? 1 : 0
        enabled: live.panelVisible
        Behavior on opacity { NumberAnimation { duration: 250 } }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "#CC000000" }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        // Beside the panel while it shows, over the picture: under it the panel's header
        // would show it through.
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 24 * root.s + (live.panelVisible ? panel.panelWidth : 0)
            Behavior on anchors.leftMargin { NumberAnimation { duration: 240; easing.type: Easing.OutCubic } }
            anchors.verticalCenter: parent.verticalCenter
            spacing: 16 * root.s
            ZDButtonFocus {
                objectName: "landscapeBack"
                padding: 8 * root.s
                onTap: live.leave()
                VIcon { name: "arrow_forward"; size: 26 * root.s; color: "white" }
            }
            VText {
                objectName: "landscapeTopName"
                anchors.verticalCenter: parent.verticalCenter
                content: live.lineup.currentName
                isolate: true
                size: 22 * root.s
                font.bold: true
                color: "white"
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: liveRow.implicitWidth + 14 * root.s
                height: 24 * root.s
                radius: 4 * root.s
                color: ZD.accent
                Row {
                    id: liveRow
                    anchors.centerIn: parent
                    spacing: 5 * root.s
                    Rectangle { width: 6 * root.s; height: width; radius: width / 2; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                    VText { content: "LIVE"; ltr: true; size: 12 * root.s; font.bold: true; color: "black"; anchors.verticalCenter: parent.verticalCenter }
                }
            }
        }
    }

    // On-screen display.
    Rectangle {
        objectName: "landscapeOsd"
        visible: live.osdVisible && !live.panelVisible && live.lineup.currentIndex >= 0 && !live.lineup.failed
        // 28 from the right edge in either reading direction: x, not a mirrored anchor.
        x: parent.width - width - 28 * root.s
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 56 * root.s
        width: osdRow.implicitWidth + 40 * root.s
        height: osdRow.implicitHeight + 28 * root.s
        radius: 16 * root.s
        color: "#CC0D1015"
        Row {
            id: osdRow
            anchors.centerIn: parent
            spacing: 18 * root.s
            VText {
                anchors.verticalCenter: parent.verticalCenter
                content: String(live.lineup.currentIndex + 1)
                ltr: true
                size: 44 * root.s
                font.bold: true
                color: ZD.accent
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4 * root.s
                VText { objectName: "landscapeOsdName"; content: live.lineup.currentName; isolate: true; size: 20 * root.s; font.bold: true; color: "white" }
                VText {
                    visible: live.lineup.nowLine !== ""
                    content: live.lineup.nowLine
                    ltr: true
                    size: 15 * root.s
                    color: ZD.accent
                }
            }
        }
    }

    // Side panel at the start edge.
    Item {
        id: panel
        objectName: "landscapePanel"
        readonly property real panelWidth: live.panelUnits * root.s
        width: panelWidth
        height: parent.height
        anchors.left: parent.left
        anchors.leftMargin: live.panelVisible ? 0 : -panelWidth
        opacity: live.panelVisible ? 1 : 0
        enabled: live.panelVisible
        Behavior on opacity { NumberAnimation { duration: 200 } }
        Behavior on anchors.leftMargin { NumberAnimation { duration: 240; easing.type: Easing.OutCubic } }

        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(ZD.bg.r, ZD.bg.g, ZD.bg.b, 0.96)
            Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: "#1FFFFFFF" }
        }
        MouseArea { anchors.fill: parent } // taps stay in the panel

        Row {
            anchors.fill: parent
            // Channel column.
            Item {
                width: live.channelColumnUnits * root.s
                height: parent.height
                Item {
                    id: channelHeader
                    width: parent.width
                    height: 72 * root.s
                    Row {
                        anchors.left: parent.left
                        anchors.leftMargin: 18 * root.s
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10 * root.s
                        VIcon { name: "live_tv"; size: 26 * root.s; color: ZD.accentInk; anchors.verticalCenter: parent.verticalCenter }
                        VText { content: "قاناللار"; size: 26 * root.s; font.bold: true; anchors.verticalCenter: parent.verticalCenter }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: countText.implicitWidth + 14 * root.s
                            height: 26 * root.s
                            radius: 6 * root.s
                            color: ZD.accentAt(0.18)
                            VText { id: countText; anchors.centerIn: parent; content: String(live.lineup.channelCount); ltr: true; size: 14 * root.s; color: ZD.accentInk }
                        }
                    }
                    ZDButtonFocus {
                        objectName: "landscapePanelClose"
                        anchors.right: parent.right
                        anchors.rightMargin: 12 * root.s
                        anchors.verticalCenter: parent.verticalCenter
                        padding: 6 * root.s
                        onTap: live.hidePanel()
                        VIcon { name: "close"; size: 22 * root.s }
                    }
                }
                Rectangle { id: channelDivider; anchors.top: channelHeader.bottom; width: parent.width; height: 1; color: "#1FFFFFFF" }
                Spinner {
                    objectName: "landscapePanelRing"
                    anchors.centerIn: parent
                    width: 40 * root.s
                    height: 40 * root.s
                    stroke: 3 * root.s
                    visible: live.lineup.loading
                    running: visible
                }
                ListView {
                    id: channelList
                    objectName: "landscapeChannelList"
                    anchors.top: channelDivider.bottom
                    anchors.bottom: channelFooter.top
                    width: parent.width
                    clip: true
                    visible: !live.lineup.loading
                    model: live.lineup.channels
                    keyNavigationEnabled: false
                    spacing: 1
                    function scrollTo(index) {
                        scrollAnimation.to = live.scrollOffsetOf(index, root.s, contentHeight - height)
                        scrollAnimation.restart()
                    }
                    NumberAnimation {
                        id: scrollAnimation
                        target: channelList
                        property: "contentY"
                        duration: 220
                        easing.type: Easing.OutCubic
                    }
                    delegate: Rectangle {
                        id: channelRow
                        objectName: "landscapeChannelRow" + channelRow.index
                        required property int index
                        required property string name
                        required property int position
                        required property bool current
                        width: channelList.width
                        height: live.channelRowUnits * root.s
                        // On the light panel the tint alone reads faintly: a stronger one and an accent frame.
                        color: channelRow.current ? ZD.accentAt(ZD.dark ? 0.16 : 0.3) : "transparent"
                        border.width: channelRow.current && !ZD.dark ? Math.max(2, 2 * root.s) : 0
                        border.color: ZD.accent
                        Behavior on color { ColorAnimation { duration: 120 } }
                        // The faint line in the gap under the row, between rows only.
                        Rectangle {
                            objectName: "channelSeparator"
                            y: parent.height
                            width: parent.width
                            height: channelList.spacing
                            color: ZD.divider
                            visible: channelRow.index < channelList.count - 1
                        }
                        Row {
                            anchors.left: parent.left
                            anchors.leftMargin: 18 * root.s
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 12 * root.s
                            VText { content: String(channelRow.position + 1); ltr: true; size: 16 * root.s; color: ZD.textSecondary; width: 30 * root.s; anchors.verticalCenter: parent.verticalCenter }
                            Rectangle {
                                visible: channelRow.current
                                anchors.verticalCenter: parent.verticalCenter
                                width: 40 * root.s; height: 20 * root.s; radius: 4 * root.s
                                color: ZD.accent
                                VText { anchors.centerIn: parent; content: "LIVE"; ltr: true; size: 11 * root.s; font.bold: true; color: "black" }
                            }
                            VText {
                                anchors.verticalCenter: parent.verticalCenter
                                content: channelRow.name
                                isolate: true
                                size: 17 * root.s
                                font.bold: channelRow.current
                                color: channelRow.current ? ZD.white : ZD.textSubdued
                                width: 200 * root.s
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            VIcon { visible: channelRow.current; name: "volume_up"; size: 18 * root.s; color: ZD.accentInk; anchors.verticalCenter: parent.verticalCenter }
                        }
                        MouseArea { anchors.fill: parent; onClicked: live.playChannel(channelRow.position) }
                    }
                }
                Row {
                    id: channelFooter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 14 * root.s
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8 * root.s
                    height: 24 * root.s
                    VIcon { name: "expand_less"; size: 20 * root.s; color: ZD.textSecondary }
                    VIcon { name: "expand_more"; size: 20 * root.s; color: ZD.textSecondary }
                    VText { content: "ئالماشتۇرۇش"; size: 14 * root.s; color: ZD.textSecondary }
                }
            }
            // Programme column.
            Item {
                visible: live.lineup.hasGuide
                width: live.guideColumnUnits * root.s
                height: parent.height
                Rectangle { width: 1; height: parent.height; color: "#1FFFFFFF" }
                Item {
                    id: guideHeader
                    width: parent.width
                    height: 72 * root.s
                    Row {
                        anchors.left: parent.left
                        anchors.leftMargin: 18 * root.s
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10 * root.s
                        VIcon { name: "schedule"; size: 24 * root.s; color: ZD.accentInk; anchors.verticalCenter: parent.verticalCenter }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            VText { content: "پروگرامما"; size: 22 * root.s; font.bold: true }
                            VText { content: live.lineup.currentName; isolate: true; size: 13 * root.s; color: ZD.textSecondary }
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.rightMargin: 12 * root.s
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8 * root.s
                        ZDButtonFocus {
                            objectName: "landscapeReplayButton"
                            visible: live.replayCount > 0
                            padding: 8 * root.s
                            onTap: live.showReplayDialog()
                            Row {
                                spacing: 6 * root.s
                                VIcon { name: "replay"; size: 18 * root.s; color: ZD.accentInk }
                                VText { content: "قايتا كۆرۈش " + live.replayCount; size: 14 * root.s }
                            }
                        }
                        ZDButtonFocus {
                            objectName: "landscapeGuideRefresh"
                            padding: 8 * root.s
                            onTap: live.reloadGuide()
                            VIcon { name: "refresh"; size: 18 * root.s }
                        }
                    }
                }
                Rectangle { id: guideDivider; anchors.top: guideHeader.bottom; width: parent.width; height: 1; color: "#1FFFFFFF" }
                EpgScheduleList {
                    id: guideList
                    objectName: "landscapeGuideList"
                    anchors.top: guideDivider.bottom
                    anchors.bottom: guideFooter.top
                    width: parent.width
                    large: true
                    state: live.guideList
                }
                Row {
                    id: guideFooter
                    visible: live.replayCount > 0
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 14 * root.s
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8 * root.s
                    height: visible ? 24 * root.s : 0
                    VIcon { name: "info"; size: 18 * root.s; color: ZD.textSecondary }
                    VText { content: "→ / OK ئارقىلىق قايتا كۆرۈش"; size: 14 * root.s; color: ZD.textSecondary }
                }
            }
        }
    }
}
