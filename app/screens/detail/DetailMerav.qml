pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The portrait layout of the detail page: the player area on top, then the title and the
// episodes of the selected play line.
FocusScope {
    id: root
    objectName: "detailMerav"

    required property DetailScreenState detail

    Rectangle {
        anchors.fill: parent
        color: "#0B0F14"
    }

    Item {
        id: playerArea
        objectName: "detailPlayerArea"
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        width: parent.width
        height: Math.round(width * 9 / 16)

        Rectangle {
            anchors.fill: parent
            color: "black"
        }
        Item {
            id: videoHost
            anchors.fill: parent
            Component.onCompleted: root.detail.showVideoIn(videoHost)
            Connections {
                target: root.detail
                function onPlayerChanged() { root.detail.showVideoIn(videoHost) }
            }
        }
        VText {
            objectName: "detailPlayerLoading"
            anchors.centerIn: parent
            visible: !root.detail.playerReady || root.detail.inFullscreen
            content: "يۈكلىنىۋاتىدۇ"
            size: 14
            color: Qt.rgba(1, 1, 1, 0.7)
        }
        VButton {
            objectName: "detailFullscreen"
            visible: root.detail.playerReady && !root.detail.inFullscreen
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 8
            icon: "fullscreen"
            textColor: "#FFFFFF"
            background: Qt.rgba(0, 0, 0, 0.4)
            radius: 18
            onActivated: root.detail.enterFullscreenNow()
        }
        VButton {
            objectName: "detailBack"
            x: 8
            y: 8
            icon: "arrow_back"
            textColor: "#FFFFFF"
            background: Qt.rgba(0, 0, 0, 0.4)
            radius: 18
            onActivated: root.detail.goBack()
        }
    }

    Column {
        anchors.top: playerArea.bottom
        anchors.topMargin: 16
        x: 16
        width: parent.width - 32
        spacing: 12

        VText {
            objectName: "detailTitle"
            width: parent.width
            content: root.detail.loadFailed ? "مەزمۇن ئېلىنالمىدى" : root.detail.vod.vodName
            size: 18
            font.bold: true
            color: "#FFFFFF"
            wrapMode: Text.Wrap
        }
        VButton {
            objectName: "detailRetry"
            visible: root.detail.loadFailed
            label: "قايتا سىناش"
            onActivated: root.detail.retry()
        }
        VText {
            visible: root.detail.isLoading
            content: "يۈكلىنىۋاتىدۇ"
            size: 14
            color: ZD.textSecondary
        }
        Flow {
            objectName: "detailEpisodes"
            width: parent.width
            spacing: 8
            Repeater {
                model: root.detail.episodes
                delegate: VButton {
                    required property int index
                    required property string name
                    label: name !== "" ? name : String(index + 1)
                    size: 13
                    textColor: index === root.detail.currentEpisode ? ZD.accent : "#DDE3EA"
                    borderColor: index === root.detail.currentEpisode ? ZD.accent : Qt.rgba(1, 1, 1, 0.2)
                    onActivated: root.detail.playEpisodeAt(index)
                }
            }
        }
    }
}
