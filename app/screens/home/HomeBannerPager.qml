pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The Merav banner pager: one page per banner (one fallback page without banners), pages
// fading and shrinking with their distance from the current position, dots and a counter with
// more than one page. The state's timer asks for the next page; the page shown is written
// back to the state.
Item {
    id: root
    objectName: "bannerPager"

    property HomeFeeds feeds
    readonly property int pageCount: feeds && feeds.banners.count > 0 ? feeds.banners.count : 1
    // The picture of the current page once it has loaded.
    property url shownImage

    implicitHeight: 180
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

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
        cacheBuffer: Math.max(1, root.pageCount) * Math.max(1, width)
        layoutDirection: Qt.LeftToRight
        onWidthChanged: if (width > 0) positionViewAtIndex(currentIndex, ListView.Beginning)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: root.pageCount
        currentIndex: root.feeds ? Math.min(root.feeds.bannerIndex, root.pageCount - 1) : 0
        onMovementStarted: slide.running = false
        onMovementEnded: if (root.feeds) root.feeds.bannerIndex = indexAt(contentX + width / 2, height / 2)

        delegate: Item {
            id: page
            required property int index
            readonly property string image: root.feeds && root.feeds.banners.count > 0
                                            ? root.feeds.banners.get(page.index, "image") : ""
            readonly property real distance: pager.width > 0 ? page.index - (pager.contentX - pager.originX) / pager.width : 0
            width: pager.width
            height: pager.height
            opacity: root.feeds ? root.feeds.bannerOpacity(page.distance) : 1
            scale: root.feeds ? root.feeds.bannerScale(page.distance) : 1

            Rectangle {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                id: panel
                radius: 14
                color: "#0E141C"
                clip: true

                // Until this page's picture has loaded, the picture shown last stays (from the
                // image cache); the fallback only where there is none, or no picture to load.
                readonly property bool loading: page.image !== "" && picture.status !== Image.Ready
                                                && picture.status !== Image.Error
                Image {
                    id: fallback
                    anchors.fill: parent
                    visible: picture.status !== Image.Ready && held.status !== Image.Ready
                    source: "qrc:/assets/images/merav/app_banner.png"
                    fillMode: Image.PreserveAspectCrop
                }
                VText {
                    anchors.centerIn: parent
                    visible: fallback.visible
                    content: "VorluTv"
                    size: 28
                    font.bold: true
                    color: "#FFFFFF"
                }
                Image {
                    id: held
                    objectName: "bannerHeld" + page.index
                    anchors.fill: parent
                    source: panel.loading ? root.shownImage : ""
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    visible: status === Image.Ready
                }
                Image {
                    id: picture
                    objectName: "bannerImage" + page.index
                    anchors.fill: parent
                    source: NetImage.source(page.image)
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    visible: status === Image.Ready
                }
                readonly property bool shown: picture.status === Image.Ready && page.index === pager.currentIndex
                onShownChanged: if (shown) root.shownImage = picture.source
            }
            InkArea {
                anchors.fill: parent
                onTapped: if (root.feeds) root.feeds.tapBanner(page.index)
            }
        }
    }

    Row {
        objectName: "bannerDots"
        visible: root.pageCount > 1
        anchors.right: parent.right
        anchors.rightMargin: 26
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        spacing: 5
        Repeater {
            model: root.pageCount
            delegate: Rectangle {
                id: dot
                required property int index
                readonly property bool current: root.feeds && root.feeds.bannerIndex === dot.index
                width: dot.current ? 16 : 6
                height: 6
                radius: 3
                color: dot.current ? ZD.accent : Qt.rgba(1, 1, 1, 0.45)
            }
        }
    }

    Rectangle {
        visible: root.pageCount > 1
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.top: parent.top
        anchors.topMargin: 10
        width: counter.implicitWidth + 16
        height: 22
        radius: 11
        color: Qt.rgba(0, 0, 0, 0.45)
        VText {
            id: counter
            objectName: "bannerCounter"
            anchors.centerIn: parent
            ltr: true
            content: ((root.feeds ? root.feeds.bannerIndex : 0) + 1) + "/" + root.pageCount
            size: 11
            color: "#FFFFFF"
        }
    }
}
