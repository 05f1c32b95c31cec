pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The first page: title and logo, the 5 s count-down with its open-now pill; the same in both
// layouts, arranged by the shape of the space it is given.
FocusScope {
    id: root
    objectName: "splashScreen"

    readonly property bool landscape: width > height

    // Starts itself once the page has its screen context.
    SplashScreenState {
        id: splash
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#0F1729" }
            GradientStop { position: 1; color: "#000000" }
        }
    }

    Image {
        anchors.fill: parent
        visible: splash.startAdUrl !== "" && status === Image.Ready
        source: splash.startAdUrl !== "" ? "image://net/" + encodeURIComponent(splash.startAdUrl) : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }

    // Two soft glows at physical corners (they do not mirror).
    Rectangle {
        LayoutMirroring.enabled: false
        width: 220; height: 220; radius: 110
        x: root.width - width + 50; y: -70
        gradient: Gradient {
            GradientStop { objectName: "splashGlowStop"; position: 0; color: ZD.accentAt(0.18) }
            GradientStop { position: 1; color: "transparent" }
        }
        opacity: 0.8
    }

    Column {
        id: content
        anchors.centerIn: parent
        spacing: root.landscape ? 14 : 28

        Rectangle {
            id: logo
            objectName: "splashLogo"
            readonly property real box: root.landscape ? 80 : 112
            anchors.horizontalCenter: parent.horizontalCenter
            width: box
            height: box
            radius: root.landscape ? 20 : 28
            gradient: Gradient {
                GradientStop { position: 0; color: "#1B2536" }
                GradientStop { position: 1; color: "#0B1018" }
            }
            border.color: ZD.accentAt(0.35)
            border.width: 1
            opacity: 0
            scale: 0.6
            Component.onCompleted: { opacity = 1; scale = 1 }
            Behavior on opacity { NumberAnimation { duration: 675; easing.type: Easing.OutQuad } }
            Behavior on scale { NumberAnimation { duration: 900; easing.type: Easing.OutBack } }

            VIcon {
                anchors.centerIn: parent
                name: "tv"
                size: root.landscape ? 40 : 56
                color: ZD.accent
            }
        }

        VText {
            anchors.horizontalCenter: parent.horizontalCenter
            content: "VorluTv"
            size: root.landscape ? 28 : 36
            font.bold: true
            font.letterSpacing: 2
            color: "#FFFFFF"
        }
    }

    Column {
        id: countdownColumn
        objectName: "splashCountdown"
        spacing: 0
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.landscape ? content.y + content.height + 18 : root.height - height - 64

        Rectangle {
            objectName: "splashTrack"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 132
            height: 4
            radius: 2
            color: ZD.accentAt(0.2)
            Rectangle {
                LayoutMirroring.enabled: false
                width: parent.width * splash.progress
                height: parent.height
                radius: 2
                color: ZD.accent
                Behavior on width { NumberAnimation { duration: 250 } }
            }
        }
        Item { width: 1; height: 14 }
        VText {
            objectName: "splashSeconds"
            anchors.horizontalCenter: parent.horizontalCenter
            content: splash.countdownText
            size: 13
            color: Qt.rgba(1, 1, 1, 0.55)
        }
        Item { width: 1; height: 8 }
        VButton {
            objectName: "openNow"
            anchors.horizontalCenter: parent.horizontalCenter
            label: "ھازىر ئېچىڭ"
            size: 13
            bold: false
            radius: 16
            textColor: "#E8EDF2"
            borderColor: Qt.rgba(1, 1, 1, 0.35)
            // Pointer taps only: the page registers nothing with the remote-control layer.
            activeFocusOnTab: false
            onActivated: splash.openNow()
        }
    }
}
