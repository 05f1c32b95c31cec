pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Widgets
import Vorlu.Screens

// The full-screen player: the picture, the error view, the buffering ring, the badge, the
// seek overlay, the two indicators and the controls layer; left to right in both layouts.
// Every decision lives in the page's state; pointer input of the screen goes to it as is.
FocusScope {
    id: root
    objectName: "fullscreenPlayerPage"

    required property FullscreenPlayerPageState pageState
    readonly property FullscreenPlayerPageState st: root.pageState

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    focus: true

    // The side buttons' column at the right edge, which the brightness indicator keeps clear of.
    readonly property int sideInset: 14
    readonly property int sideButtonSize: 64

    Component.onCompleted: root.st.attach(root)

    // A text button of the bottom bar, written left to right ("-30s").
    component BarButton: FocusFrame {
        id: bar
        property string label
        implicitWidth: barText.implicitWidth + 20
        implicitHeight: 32
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: bar.pressed ? Qt.rgba(1, 1, 1, 0.2) : "transparent"
            border.width: bar.activeFocus ? 2 : 0
            border.color: ZD.accent
        }
        VText {
            id: barText
            anchors.centerIn: parent
            content: bar.label
            ltr: true
            size: 14
            color: "white"
            font.bold: true
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    MpvVideoItem {
        id: video
        objectName: "fullscreenVideo"
        anchors.fill: parent
        source: root.st.player
        fit: root.st.sheet.fitIndex
    }

    // Touch and pointer gestures of the whole screen (the controls take their own taps first).
    MouseArea {
        objectName: "gestureArea"
        anchors.fill: parent
        onPressed: mouse => root.st.pointerPressed(mouse.x, mouse.y, width)
        onPositionChanged: mouse => root.st.pointerMoved(mouse.x, mouse.y, width)
        onReleased: mouse => root.st.pointerReleased(mouse.x, mouse.y, width)
    }

    // The error view.
    Column {
        objectName: "errorView"
        anchors.centerIn: parent
        visible: root.st.errorVisible
        spacing: 10
        VIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "error_outline"
            size: 56
            color: "#F44336"
        }
        VText {
            anchors.horizontalCenter: parent.horizontalCenter
            content: "قويۇش خاتالىقى"
            size: 18
            color: "white"
            font.bold: true
        }
        VText {
            anchors.horizontalCenter: parent.horizontalCenter
            content: "بۇ مەنبە ھازىرچە قويۇلمايۋاتىدۇ"
            size: 13
            color: "#9E9E9E"
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            VButton {
                objectName: "retryButton"
                label: "قايتا سىناش"
                onActivated: root.st.retry()
            }
            VButton {
                objectName: "otherSourcesButton"
                visible: root.st.canSearchOtherSources
                label: "باشقا مەنبەدىن ئىزدەش"
                onActivated: root.st.searchOtherSources()
            }
        }
    }

    BusyIndicator {
        objectName: "bufferingRing"
        anchors.centerIn: parent
        width: 56
        height: 56
        running: visible
        visible: root.st.buffering && !root.st.errorVisible
        palette.dark: "white"
    }

    VText {
        objectName: "badge"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 14
        anchors.rightMargin: 18
        content: "VorluTv"
        ltr: true
        size: 15
        font.bold: true
        color: Qt.rgba(1, 1, 1, 0.55)
    }

    // The seek overlay.
    Rectangle {
        objectName: "seekOverlay"
        anchors.centerIn: parent
        // Above the play button, which shows with it.
        anchors.verticalCenterOffset: -100
        visible: root.st.seekOverlayVisible
        width: seekRow.implicitWidth + 40
        height: 64
        radius: 14
        color: Qt.rgba(0, 0, 0, 0.65)
        Row {
            id: seekRow
            anchors.centerIn: parent
            spacing: 10
            VIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: root.st.seekBackwards ? "replay" : "forward"
                size: 30
                color: "white"
            }
            VText {
                objectName: "seekText"
                anchors.verticalCenter: parent.verticalCenter
                content: root.st.seekText
                ltr: true
                size: 20
                color: "white"
                font.bold: true
            }
        }
    }

    // Volume at the left edge, brightness at the right edge, beside the side buttons' column.
    Rectangle {
        objectName: "volumeIndicator"
        visible: root.st.volumeIndicatorVisible
        anchors.left: parent.left
        anchors.leftMargin: 40
        anchors.verticalCenter: parent.verticalCenter
        width: 72
        height: 96
        radius: 12
        color: Qt.rgba(0, 0, 0, 0.6)
        Column {
            anchors.centerIn: parent
            spacing: 6
            VIcon {
                objectName: "volumeIcon"
                anchors.horizontalCenter: parent.horizontalCenter
                name: root.st.volumeIcon
                size: 30
                color: "white"
            }
            VText {
                anchors.horizontalCenter: parent.horizontalCenter
                content: root.st.volumeText
                ltr: true
                size: 14
                color: "white"
            }
        }
    }
    Rectangle {
        objectName: "brightnessIndicator"
        visible: root.st.brightnessIndicatorVisible
        anchors.right: parent.right
        anchors.rightMargin: root.sideInset + root.sideButtonSize + 24
        anchors.verticalCenter: parent.verticalCenter
        width: 72
        height: 96
        radius: 12
        color: Qt.rgba(0, 0, 0, 0.6)
        Column {
            anchors.centerIn: parent
            spacing: 6
            VIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: root.st.brightnessIcon
                size: 30
                color: "white"
            }
            VText {
                anchors.horizontalCenter: parent.horizontalCenter
                content: root.st.brightnessText
                ltr: true
                size: 14
                color: "white"
            }
        }
    }

    // The controls layer.
    Item {
        id: controls
        objectName: "controls"
        anchors.fill: parent
        opacity: root.st.controlsVisible ? 1 : 0
        visible: opacity > 0
        enabled: root.st.controlsVisible
        Behavior on opacity { NumberAnimation { duration: 250 } }

        // Top bar.
        Rectangle {
            id: topBar
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: 72
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.7) }
                GradientStop { position: 1; color: "transparent" }
            }
            VButton {
                id: backButton
                objectName: "backButton"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                icon: "arrow_back"
                textColor: "white"
                onActivated: root.st.leave()
            }
            VText {
                objectName: "title"
                anchors.left: backButton.right
                anchors.leftMargin: 6
                anchors.right: parent.right
                anchors.rightMargin: 120
                anchors.verticalCenter: parent.verticalCenter
                content: root.st.title
                isolate: true
                size: 17
                color: "white"
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
            }
        }

        Row {
            objectName: "sizeRow"
            anchors.top: topBar.bottom
            anchors.left: parent.left
            anchors.leftMargin: 22
            spacing: 8
            visible: root.st.sizeText !== ""
            VText {
                objectName: "resolutionLabel"
                content: root.st.resolutionLabel
                ltr: true
                size: 14
                color: "white"
                font.bold: true
            }
            VText {
                objectName: "sizeLabel"
                content: root.st.sizeLabel
                ltr: true
                size: 13
                color: "#BDBDBD"
            }
        }

        // Side buttons at the right edge.
        Column {
            anchors.right: parent.right
            anchors.rightMargin: root.sideInset
            anchors.verticalCenter: parent.verticalCenter
            spacing: 16
            Repeater {
                model: [
                    { key: "shrink", icon: "fullscreen_exit", label: "缩小" },
                    { key: "settings", icon: "settings", label: "设置" }
                ]
                delegate: FocusFrame {
                    id: side
                    required property var modelData
                    objectName: "side_" + side.modelData.key
                    width: root.sideButtonSize
                    height: root.sideButtonSize
                    onActivated: side.modelData.key === "shrink" ? root.st.leave() : root.st.sheet.show()
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: side.pressed ? Qt.rgba(1, 1, 1, 0.2) : Qt.rgba(0, 0, 0, 0.45)
                        border.width: side.activeFocus ? 2 : 0
                        border.color: ZD.accent
                    }
                    Column {
                        anchors.centerIn: parent
                        spacing: 2
                        VIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: side.modelData.icon
                            size: 26
                            color: "white"
                        }
                        VText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            content: side.modelData.label
                            ltr: true
                            size: 11
                            color: "white"
                        }
                    }
                }
            }
        }

        // Play / pause in the centre.
        FocusFrame {
            id: playButton
            objectName: "playPauseButton"
            anchors.centerIn: parent
            width: 76
            height: 76
            visible: !root.st.buffering && !root.st.errorVisible
            onActivated: root.st.togglePlayPause()
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: playButton.pressed ? Qt.rgba(1, 1, 1, 0.25) : Qt.rgba(0, 0, 0, 0.45)
                border.width: playButton.activeFocus ? 2 : 1
                border.color: playButton.activeFocus ? ZD.accent : Qt.rgba(1, 1, 1, 0.4)
            }
            VIcon {
                anchors.centerIn: parent
                name: root.st.playing ? "pause" : "play_arrow"
                size: 44
                color: "white"
            }
        }

        // Bottom bar.
        Rectangle {
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: 104
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.75) }
            }
            Slider {
                id: slider
                objectName: "slider"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                anchors.bottom: timeRow.top
                from: 0
                to: root.st.sliderMaximum
                value: root.st.sliderValue
                focusPolicy: Qt.NoFocus
                onMoved: root.st.sliderMoved(slider.value)
                background: Rectangle {
                    x: slider.leftPadding
                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                    width: slider.availableWidth
                    height: 4
                    radius: 2
                    color: Qt.rgba(1, 1, 1, 0.3)
                    Rectangle {
                        width: slider.visualPosition * parent.width
                        height: parent.height
                        radius: 2
                        color: ZD.accent
                    }
                }
                handle: Rectangle {
                    x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                    y: slider.topPadding + slider.availableHeight / 2 - height / 2
                    width: 14
                    height: 14
                    radius: 7
                    color: "white"
                }
            }
            Item {
                id: timeRow
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                anchors.bottomMargin: 10
                height: 36
                Row {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    BarButton {
                        objectName: "back30"
                        label: "-30s"
                        onActivated: root.st.seekRelative(-30)
                    }
                    VText {
                        objectName: "timeText"
                        anchors.verticalCenter: parent.verticalCenter
                        content: root.st.positionText + " / " + root.st.durationText
                        ltr: true
                        size: 14
                        color: "white"
                    }
                    BarButton {
                        objectName: "forward30"
                        label: "+30s"
                        onActivated: root.st.seekRelative(30)
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    VText {
                        objectName: "clockText"
                        anchors.verticalCenter: parent.verticalCenter
                        content: root.st.clockText
                        ltr: true
                        size: 14
                        color: "white"
                    }
                    VIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.st.endTimeText !== ""
                        name: "flag"
                        size: 16
                        color: "#BDBDBD"
                    }
                    VText {
                        objectName: "endTimeText"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.st.endTimeText !== ""
                        content: root.st.endTimeText
                        ltr: true
                        size: 14
                        color: "#BDBDBD"
                    }
                }
            }
        }
    }
}
