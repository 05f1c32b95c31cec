pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Vorlu.Widgets
import Vorlu.Screens

// The Zandu hero: a rounded pager over the banners (its page is the state's bannerIndex), each
// page a blurred, magnified background in its own layer, a 54 % overlay, the picture in
// contain fit at the right and, for a tappable banner, a panel with its name and two buttons.
// Page dots at the physical bottom left with more than one banner. A focus scope, so that the
// feeds know while one of its buttons holds the focus.
FocusScope {
    id: root

    property HomeFeeds feeds
    property real s: 1

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    Binding { target: root.feeds; property: "heroFocused"; value: root.activeFocus; when: root.feeds !== null; restoreMode: Binding.RestoreNone }
    Component.onDestruction: if (root.feeds) root.feeds.heroFocused = false

    // The advance slides the pager to the asked page over 800 ms, easing in and out, in the
    // shared 60 ms steps of the page's other motion (so it draws in their frames); a user's
    // swipe moves the pager as the touch does.
    Connections {
        target: root.feeds
        function onBannerAdvance(page) {
            if (!root.visible)
                return // covered or hidden: no motion, nothing drawn
            pager.currentIndex = pager.currentIndex // the slide moves it, not the binding
            slide.page = page
            slide.fromX = pager.contentX
            slide.toX = pager.originX + page * pager.width
            root.feeds.bannerIndex = page
            slide.restart()
        }
    }
    HomeStepper {
        id: slide
        objectName: "bannerSlide"
        property int page
        property real fromX
        property real toX
        durationMs: 800
        stepMs: 60
        repeat: false
        easing: Easing.InOutQuad
        onValueChanged: if (running) pager.contentX = fromX + (toX - fromX) * value
        onFinished: pager.currentIndex = page
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 16 * root.s
        color: ZD.bgPanel
        clip: true

        ListView {
            id: pager
            anchors.fill: parent
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            preferredHighlightBegin: 0
            preferredHighlightEnd: width
            highlightMoveDuration: 0
            // Every page stays made: a page made again for each advance loads its picture and (in
            // the hero) blurs it again.
            cacheBuffer: Math.max(1, (root.feeds ? root.feeds.banners.count : 1)) * Math.max(1, width)
            interactive: true
            keyNavigationEnabled: false
            boundsBehavior: Flickable.StopAtBounds
            model: root.feeds ? root.feeds.banners : null
            layoutDirection: Qt.LeftToRight
            onWidthChanged: if (width > 0) positionViewAtIndex(currentIndex, ListView.Beginning)
            currentIndex: root.feeds ? root.feeds.bannerIndex : 0
            onMovementStarted: slide.running = false
        onMovementEnded: if (root.feeds) root.feeds.bannerIndex = indexAt(contentX + width / 2, height / 2)

            delegate: Item {
                id: page
                required property int index
                required property string image
                required property bool tappable
                required property string name
                readonly property string source: NetImage.source(page.image)
                width: pager.width
                height: pager.height
                // Each page is one cached picture (the blurred back, the veil, the picture and
                // the panel), drawn once per frame; a slide only moves it. (A cache around the
                // moving pages would be made again, and cost a frame more, at every step.)
                layer.enabled: true

                Item {
                    id: back
                    anchors.fill: parent
                    clip: true
                    Image {
                        id: backImage
                        anchors.fill: parent
                        source: page.source
                        sourceSize.width: root.feeds ? root.feeds.heroBackgroundWidth : 960
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        scale: 1.08
                        visible: !blur.visible && status === Image.Ready
                    }
                    GaussianBlur {
                        id: blur
                        objectName: "heroBlur"
                        anchors.fill: backImage
                        scale: 1.08
                        source: backImage
                        visible: root.feeds !== null && root.feeds.heroBlurEnabled && backImage.status === Image.Ready
                        radius: root.feeds ? root.feeds.heroBlurRadius : 0
                        samples: root.feeds ? root.feeds.heroBlurSamples : 0
                        deviation: root.feeds ? root.feeds.heroBlurDeviation : 0
                        layer.enabled: true
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    color: Qt.rgba(0.02, 0.03, 0.05, 0.54)
                }
                Image {
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.right: parent.right
                    width: parent.width * 0.7
                    source: page.source
                    sourceSize.width: root.feeds ? root.feeds.heroForegroundWidth : 1080
                    fillMode: Image.PreserveAspectFit
                    horizontalAlignment: Image.AlignRight
                    asynchronous: true
                    visible: status === Image.Ready
                }
                // The panel, at the end of the reading direction (the left).
                Item {
                    objectName: "heroPanel" + page.index
                    visible: page.tappable
                    anchors.left: parent.left
                    width: 440 * root.s
                    height: parent.height
                    Rectangle {
                        anchors.fill: parent
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.75) }
                            GradientStop { position: 1; color: "transparent" }
                        }
                    }
                    Column {
                        LayoutMirroring.enabled: true
                        LayoutMirroring.childrenInherit: true
                        anchors.verticalCenter: parent.verticalCenter
                        x: 40 * root.s
                        width: parent.width - 60 * root.s
                        spacing: 12 * root.s
                        VText { content: "بۈگۈنكى تەۋسىيە"; size: 16; color: ZD.accent }
                        VText {
                            width: parent.width
                            content: page.name
                            isolate: true
                            size: 34
                            font.bold: true
                            color: ZD.textOnScrim
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Row {
                            spacing: 14 * root.s
                            ZDCardFocus {
                                objectName: "heroPlay" + page.index
                                width: playRow.implicitWidth + 36 * root.s
                                height: 48 * root.s
                                hasBackground: true
                                background: ZD.accent
                                onTap: root.feeds.tapBanner(page.index)
                                Row {
                                    id: playRow
                                    anchors.centerIn: parent
                                    spacing: 6 * root.s
                                    VIcon { anchors.verticalCenter: parent.verticalCenter; name: "play_arrow"; size: 22 * root.s; color: "#000000" }
                                    VText { anchors.verticalCenter: parent.verticalCenter; content: "قويۇش"; size: 16; color: "#000000"; font.bold: true }
                                }
                            }
                            ZDCardFocus {
                                width: infoText.implicitWidth + 36 * root.s
                                height: 48 * root.s
                                hasBackground: true
                                // The menu's fill (the panel's in the dark set), solid in the light
                                // one so that the label holds its contrast over the picture.
                                background: ZD.bgPanel
                                onTap: root.feeds.tapBanner(page.index)
                                VText { id: infoText; anchors.centerIn: parent; content: "تەپسىلاتى"; size: 16; color: ZD.white }
                            }
                        }
                    }
                }
            }
        }
    }

    Row {
        objectName: "heroDots"
        visible: root.feeds && root.feeds.banners.count > 1
        anchors.left: parent.left
        anchors.leftMargin: 24 * root.s
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16 * root.s
        spacing: 6
        Repeater {
            model: root.feeds ? root.feeds.banners.count : 0
            delegate: Rectangle {
                id: dot
                required property int index
                readonly property bool current: root.feeds.bannerIndex === dot.index
                width: dot.current ? 22 : 10
                height: 5
                radius: 2.5
                color: dot.current ? ZD.accent : Qt.rgba(1, 1, 1, 0.25)
            }
        }
    }
}
