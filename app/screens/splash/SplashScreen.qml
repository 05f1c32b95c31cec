pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Vorlu.Widgets
import Vorlu.Screens

// The first page: the start image, the star field, the logo in its halo and the shimmering
// title, the 5 s count-down with its open-now pill; the same in both layouts, arranged by the
// shape of the space it is given.
FocusScope {
    id: root
    objectName: "splashScreen"

    readonly property bool landscape: width > height
    // The animations drive the state's entrance and ambience; a test stops them to pin both.
    property bool animated: true
    readonly property alias state: splash

    // Starts itself once the page has its screen context.
    SplashScreenState {
        id: splash
    }

    NumberAnimation {
        target: splash; property: "entrance"
        from: 0; to: 1; duration: 1500
        running: root.animated
    }
    NumberAnimation {
        target: splash; property: "ambient"
        from: 0; to: 1; duration: 12000
        loops: Animation.Infinite
        running: root.animated
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#0F1729" }
            GradientStop { position: 1; color: "#000000" }
        }
    }

    // The start image covers the page (cropped); a dark gradient dims it.
    Item {
        objectName: "splashStartAd"
        anchors.fill: parent
        visible: splash.startAdUrl !== ""
        Image {
            objectName: "splashStartImage"
            anchors.fill: parent
            visible: status === Image.Ready
            source: NetImage.source(splash.startAdImage)
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: false
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "#730F1729" }
                GradientStop { position: 1; color: "#D9000000" }
            }
        }
    }

    SplashStarField {
        objectName: "splashStars"
        anchors.fill: parent
        enabled: false
        t: splash.ambient
    }

    // Two soft glows at physical corners (they do not mirror).
    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        SplashGlow {
            objectName: "splashGlow"
            width: 220; height: 220
            x: root.width - width + 50; y: -70
            color: ZD.accent
        }
        SplashGlow {
            objectName: "splashGlowLow"
            width: 300; height: 300
            x: -70; y: root.height - height + 90
            color: "#2E405C"
        }
    }

    Column {
        id: content
        anchors.centerIn: parent
        spacing: root.landscape ? 14 : 28

        Item {
            id: logo
            objectName: "splashLogo"
            readonly property real box: root.landscape ? 80 : 112
            readonly property real radius: root.landscape ? 20 : 28
            readonly property real iconSize: root.landscape ? 40 : 56
            anchors.horizontalCenter: parent.horizontalCenter
            width: box * 1.4
            height: box * 1.4
            opacity: splash.logoFade
            scale: splash.logoScale

            SplashHalo {
                objectName: "splashHalo"
                anchors.fill: parent
                t: splash.ambient
            }
            RectangularGlow {
                objectName: "splashLogoShadow"
                anchors.fill: logoBox
                anchors.margins: -2
                glowRadius: (24 + 12 * splash.pulse) / 2
                spread: 0.2
                cornerRadius: logo.radius + glowRadius
                color: ZD.accentAt(0.15 + 0.22 * splash.pulse)
            }
            Rectangle {
                id: logoShape
                anchors.fill: logoBox
                radius: logo.radius
                visible: false
            }
            LinearGradient {
                id: logoBox
                width: logo.box
                height: logo.box
                anchors.centerIn: parent
                source: logoShape
                start: Qt.point(0, 0)
                end: Qt.point(width, height)
                gradient: Gradient {
                    GradientStop { position: 0; color: "#1B2536" }
                    GradientStop { position: 1; color: "#0B1018" }
                }
            }
            Item {
                anchors.fill: logoBox
                anchors.margins: logo.box * 0.18

                Image {
                    id: netLogo
                    anchors.fill: parent
                    visible: status === Image.Ready
                    source: NetImage.source(splash.logoImage)
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    cache: false
                }
                Image {
                    id: assetLogo
                    objectName: "splashAssetLogo"
                    anchors.centerIn: parent
                    width: logo.iconSize
                    height: logo.iconSize
                    visible: netLogo.status !== Image.Ready && status === Image.Ready
                    source: "qrc:/assets/images/merav/app_icon.png"
                    sourceSize: Qt.size(128, 128)
                    fillMode: Image.PreserveAspectFit
                }
                VIcon {
                    anchors.centerIn: parent
                    visible: netLogo.status !== Image.Ready && assetLogo.status !== Image.Ready
                    name: "tv"
                    size: logo.iconSize
                    color: ZD.accent
                }
            }
        }

        Item {
            id: titleBox
            anchors.horizontalCenter: parent.horizontalCenter
            width: title.implicitWidth
            height: title.implicitHeight
            opacity: splash.textFade
            transform: Translate { y: (1 - splash.textFade) * 28 }

            VText {
                id: title
                objectName: "splashTitle"
                content: "VorluTv"
                size: root.landscape ? 28 : 36
                font.bold: true
                font.letterSpacing: 2
                color: "#FFFFFF"
                visible: false
            }
            // The glyphs painted with a moving gradient; its end colours continue past the ends.
            LinearGradient {
                objectName: "splashShimmer"
                anchors.fill: title
                source: title
                start: Qt.point(width * splash.shimmerFrom, 0)
                end: Qt.point(width * splash.shimmerTo, 0)
                gradient: Gradient {
                    GradientStop { position: 0; color: ZD.accent }
                    GradientStop { position: 0.25; color: "#FFFFFF" }
                    GradientStop { position: 0.5; color: "#7BE0F2" }
                    GradientStop { position: 0.75; color: "#FFFFFF" }
                    GradientStop { position: 1; color: ZD.accent }
                }
            }
        }
    }

    Column {
        id: countdownColumn
        objectName: "splashCountdown"
        spacing: 0
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.landscape ? content.y + content.height + 18 : root.height - height - 64
        opacity: splash.countdownOpacity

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
