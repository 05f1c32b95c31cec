pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Widgets
import Vorlu.Screens

// One live channel over the whole window, on black, left to right. Its texts lie over the
// picture, so they are white in both themes.
FocusScope {
    id: root
    objectName: "liveFullscreenPage"

    property alias url: page.url
    property alias channelName: page.channelName
    property alias player: page.player
    readonly property alias state: page

    LiveFullscreenPageState {
        id: page
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true

        LiveVideo {
            objectName: "liveFullscreenVideo"
            anchors.fill: parent
            source: page.videoSource
            fit: 1 // cover
        }

        MouseArea {
            anchors.fill: parent
            onClicked: page.tapScreen()
        }

        Column {
            objectName: "liveFullscreenError"
            anchors.centerIn: parent
            spacing: 12
            visible: page.error
            VIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "error_outline"
                size: 48
                color: "#F44336"
            }
            VText {
                anchors.horizontalCenter: parent.horizontalCenter
                content: page.errorText
                size: 16
                color: "white"
            }
            VButton {
                anchors.horizontalCenter: parent.horizontalCenter
                label: "قايتا سىناش"
                textColor: "white"
                onActivated: page.togglePlayPause()
            }
        }

        Spinner {
            objectName: "liveFullscreenBufferingRing"
            anchors.centerIn: parent
            width: 56
            height: 56
            stroke: 4
            color: "white" // over the black picture in either theme
            visible: page.buffering && !page.error
            running: visible
        }

        Rectangle {
            anchors.top: parent.top
            anchors.topMargin: 8
            anchors.right: parent.right
            anchors.rightMargin: 16
            width: brand.implicitWidth + 14
            height: brand.implicitHeight + 6
            radius: 4
            color: "#B3512DA8"
            z: 2
            VText {
                id: brand
                anchors.centerIn: parent
                content: "VorluTv"
                ltr: true
                size: 11
                font.bold: true
                color: "white"
            }
        }

        Item {
            anchors.fill: parent
            visible: page.controlsVisible

            Rectangle {
                anchors.top: parent.top
                width: parent.width
                height: 96
                gradient: Gradient {
                    GradientStop { position: 0; color: "#B3000000" }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 120
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: "#B3000000" }
                }
            }

            Row {
                anchors.top: parent.top
                anchors.topMargin: 16
                anchors.left: parent.left
                anchors.leftMargin: 16
                spacing: 12
                VButton {
                    objectName: "liveFullscreenBack"
                    icon: "arrow_back"
                    textColor: "white"
                    anchors.verticalCenter: parent.verticalCenter
                    onActivated: page.back()
                }
                VText {
                    objectName: "liveFullscreenName"
                    anchors.verticalCenter: parent.verticalCenter
                    content: page.channelName
                    isolate: true
                    size: 18
                    font.bold: true
                    color: "white"
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: liveRow.implicitWidth + 14
                    height: 24
                    radius: 4
                    color: "#F44336"
                    Row {
                        id: liveRow
                        anchors.centerIn: parent
                        spacing: 5
                        Rectangle { width: 6; height: 6; radius: 3; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                        VText { content: "بىۋاسىتە"; size: 12; font.bold: true; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
            }

            VButton {
                objectName: "liveFullscreenToggle"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 24
                icon: page.error ? "refresh" : (page.playing ? "pause" : "play_arrow")
                size: 36
                textColor: "white"
                background: "#33FFFFFF"
                radius: 36
                onActivated: page.togglePlayPause()
            }
        }
    }
}
