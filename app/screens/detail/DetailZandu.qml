pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Vorlu.Widgets
import Vorlu.Screens

// The landscape layout of the detail page: the top bar (back, clock and the source's title),
// then the loading ring, the failed page, or the split: the preview (55 %) beside the info
// panel (45 %) over the episode panel (the lower 40 %). Arrows move between the controls by
// geometry, Enter runs the focused one, Back closes the page.
FocusScope {
    id: root
    objectName: "detailZandu"
    focus: true

    required property DetailScreenState detail
    readonly property DetailZanduPart zd: root.detail.zandu
    readonly property real s: ZD.scale

    Rectangle {
        anchors.fill: parent
        color: ZD.bg
    }

    ZDAmbient {
        anchors.fill: parent

        ZDScaled {
            anchors.fill: parent

            Item {
                id: topBar
                width: parent.width
                height: 86 * root.s

                ZDTopButton {
                    objectName: "detailZdBack"
                    anchors.left: parent.left
                    anchors.leftMargin: 30 * root.s
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "arrow_forward"
                    label: "قايتىش"
                    onTap: root.detail.goBack()
                }
                ZDTopBarTrailing {
                    objectName: "detailZdTrailing"
                    anchors.right: parent.right
                    anchors.rightMargin: 50 * root.s
                    anchors.verticalCenter: parent.verticalCenter
                    title: root.zd.sourceTitle
                }
            }

            Item {
                id: body
                anchors.top: topBar.bottom
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 50 * root.s
                anchors.rightMargin: 50 * root.s
                anchors.bottomMargin: 24 * root.s

                Spinner {
                    objectName: "detailZdLoading"
                    anchors.centerIn: parent
                    width: 64 * root.s
                    height: 64 * root.s
                    stroke: 4 * root.s
                    visible: root.detail.isLoading
                    running: visible
                }

                // The failed page.
                Column {
                    objectName: "detailZdFailed"
                    anchors.centerIn: parent
                    spacing: 24 * root.s
                    visible: !root.detail.isLoading && root.detail.loadFailed
                    VIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "cloud_off"
                        size: 120 * root.s
                        color: ZD.textSecondary
                    }
                    VText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        content: "مەزمۇن ئېلىنالمىدى"
                        size: 32
                        color: ZD.white
                    }
                    ZDCardFocus {
                        objectName: "detailZdRetry"
                        anchors.horizontalCenter: parent.horizontalCenter
                        autofocus: true
                        enabled: parent.visible
                        width: retryText.implicitWidth + 72 * root.s
                        height: 64 * root.s
                        onTap: root.detail.retry()
                        VText {
                            id: retryText
                            anchors.centerIn: parent
                            content: "قايتا سىناش"
                            size: 28
                            color: ZD.white
                        }
                    }
                }

                // The split layout.
                Item {
                    id: split
                    objectName: "detailZdSplit"
                    anchors.fill: parent
                    visible: !root.detail.isLoading && !root.detail.loadFailed
                    enabled: visible

                    Item {
                        id: upper
                        width: parent.width
                        height: Math.round(parent.height * 0.6)

                        Item {
                            id: previewArea
                            anchors.left: parent.left
                            width: Math.round(parent.width * 0.55)
                            height: parent.height

                            // The 16:9 box, left to right inside.
                            Item {
                                id: previewBox
                                objectName: "detailZdPreview"
                                LayoutMirroring.enabled: false
                                LayoutMirroring.childrenInherit: true
                                readonly property real boxWidth: Math.min(parent.width - 16 * root.s,
                                                                          (parent.height - 16 * root.s) * 16 / 9)
                                width: boxWidth
                                height: boxWidth * 9 / 16
                                anchors.centerIn: parent
                                layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                                layer.effect: OpacityMask {
                                    maskSource: Rectangle {
                                        width: previewBox.width
                                        height: previewBox.height
                                        radius: 18 * root.s
                                    }
                                }

                                Rectangle {
                                    anchors.fill: parent
                                    radius: 18 * root.s
                                    color: ZD.bgPanel
                                }
                                Rectangle {
                                    anchors.fill: parent
                                    color: "black"
                                    visible: root.zd.showVideo
                                }
                                Item {
                                    id: videoHost
                                    objectName: "detailZdVideo"
                                    anchors.fill: parent
                                    visible: root.zd.showVideo || root.zd.videoHeld
                                    opacity: root.zd.showVideo ? 1 : 0
                                    Component.onCompleted: root.detail.showVideoIn(videoHost)
                                    Connections {
                                        target: root.detail.playback
                                        function onPlayerChanged() { root.detail.showVideoIn(videoHost) }
                                    }
                                }
                                Image {
                                    objectName: "detailZdPreviewPoster"
                                    anchors.fill: parent
                                    visible: !root.zd.showVideo && root.zd.posterSource !== ""
                                    source: root.zd.posterSource
                                    sourceSize.width: ZD.posterDecodeWidth(900)
                                    fillMode: Image.PreserveAspectCrop
                                    asynchronous: true
                                }
                                // The failure cover: the ladder goes on by itself.
                                Rectangle {
                                    objectName: "detailZdFailureCover"
                                    anchors.fill: parent
                                    visible: root.detail.playback.playFailed
                                    color: Qt.rgba(0, 0, 0, 0.78)
                                    Column {
                                        anchors.centerIn: parent
                                        spacing: 10 * root.s
                                        VIcon {
                                            anchors.horizontalCenter: parent.horizontalCenter
                                            name: "error_outline"
                                            size: 64 * root.s
                                            color: "#FF5A5A"
                                        }
                                        VText {
                                            anchors.horizontalCenter: parent.horizontalCenter
                                            content: "بۇ مەنبە قويۇلمايۋاتىدۇ"
                                            size: 30
                                            color: "#FFFFFF"
                                        }
                                        VText {
                                            anchors.horizontalCenter: parent.horizontalCenter
                                            content: "باشقا مەنبەدىن ئىزدەڭ"
                                            size: 22
                                            color: Qt.rgba(1, 1, 1, 0.7)
                                        }
                                    }
                                }
                                Rectangle {
                                    objectName: "detailZdPreviewRemarks"
                                    LayoutMirroring.enabled: true
                                    anchors.left: parent.left
                                    anchors.top: parent.top
                                    anchors.margins: 16 * root.s
                                    visible: root.detail.vod.remarks !== ""
                                    width: previewRemarks.implicitWidth + 24 * root.s
                                    height: previewRemarks.implicitHeight + 8 * root.s
                                    radius: height / 2
                                    color: ZD.accentAt(0.85)
                                    VText {
                                        id: previewRemarks
                                        anchors.centerIn: parent
                                        content: root.detail.vod.remarks
                                        isolate: true
                                        size: 20
                                        font.bold: true
                                        color: "#06222B"
                                    }
                                }
                                ZDButtonFocus {
                                    objectName: "detailZdFullscreen"
                                    anchors.centerIn: parent
                                    visible: !root.detail.playback.playFailed
                                    enabled: root.zd.canPlay
                                    radius: 40 * root.s
                                    background: Qt.rgba(0, 0, 0, 0.45)
                                    onTap: root.detail.enterFullscreenNow()
                                    Item {
                                        implicitWidth: 80 * root.s
                                        implicitHeight: 80 * root.s
                                        VIcon {
                                            anchors.centerIn: parent
                                            name: "fullscreen"
                                            size: 48 * root.s
                                            color: root.zd.canPlay ? "#FFFFFF" : Qt.rgba(1, 1, 1, 0.35)
                                        }
                                    }
                                }
                                // Position | bar | duration.
                                Item {
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.bottom: parent.bottom
                                    height: 56 * root.s
                                    Rectangle {
                                        anchors.fill: parent
                                        gradient: Gradient {
                                            GradientStop { position: 0; color: "transparent" }
                                            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.6) }
                                        }
                                    }
                                    VText {
                                        id: positionText
                                        objectName: "detailZdPosition"
                                        ltr: true
                                        anchors.left: parent.left
                                        anchors.leftMargin: 20 * root.s
                                        anchors.verticalCenter: parent.verticalCenter
                                        content: root.zd.positionText
                                        size: 20
                                        color: "#FFFFFF"
                                    }
                                    Rectangle {
                                        id: bar
                                        anchors.left: positionText.right
                                        anchors.right: durationText.left
                                        anchors.leftMargin: 14 * root.s
                                        anchors.rightMargin: 14 * root.s
                                        anchors.verticalCenter: parent.verticalCenter
                                        height: 4 * root.s
                                        radius: height / 2
                                        color: Qt.rgba(1, 1, 1, 0.25)
                                        Rectangle {
                                            objectName: "detailZdProgress"
                                            width: parent.width * root.zd.progress
                                            height: parent.height
                                            radius: parent.radius
                                            color: ZD.accent
                                        }
                                    }
                                    VText {
                                        id: durationText
                                        objectName: "detailZdDuration"
                                        ltr: true
                                        anchors.right: parent.right
                                        anchors.rightMargin: 20 * root.s
                                        anchors.verticalCenter: parent.verticalCenter
                                        content: root.zd.durationText
                                        size: 20
                                        color: "#FFFFFF"
                                    }
                                }
                            }
                        }

                        // The info panel.
                        Rectangle {
                            id: infoPanel
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.bottom: parent.bottom
                            anchors.topMargin: 8 * root.s
                            anchors.bottomMargin: 8 * root.s
                            width: parent.width - previewArea.width - 16 * root.s
                            radius: 18 * root.s
                            color: ZD.cardNormal45

                            Flickable {
                                id: infoFlick
                                anchors.fill: parent
                                anchors.margins: 22 * root.s
                                clip: true
                                contentWidth: width
                                contentHeight: infoColumn.implicitHeight
                                boundsBehavior: Flickable.StopAtBounds

                                Column {
                                    id: infoColumn
                                    width: infoFlick.width
                                    spacing: 20 * root.s

                                    Row {
                                        width: parent.width
                                        spacing: 20 * root.s
                                        Rectangle {
                                            width: 128 * root.s
                                            height: 170 * root.s
                                            radius: 10 * root.s
                                            color: ZD.cardNormal
                                            clip: true
                                            VIcon {
                                                anchors.centerIn: parent
                                                visible: infoPoster.status !== Image.Ready
                                                name: "movie"
                                                size: 40 * root.s
                                                color: ZD.textSecondary
                                            }
                                            Image {
                                                id: infoPoster
                                                objectName: "detailZdInfoPoster"
                                                anchors.fill: parent
                                                source: root.zd.posterSource
                                                sourceSize.width: ZD.posterDecodeWidth(460)
                                                fillMode: Image.PreserveAspectCrop
                                                asynchronous: true
                                            }
                                        }
                                        Column {
                                            width: parent.width - 148 * root.s
                                            spacing: 12 * root.s
                                            VText {
                                                objectName: "detailZdTitle"
                                                width: parent.width
                                                content: root.detail.vod.vodName
                                                isolate: true
                                                size: 34
                                                font.bold: true
                                                color: ZD.white
                                                wrapMode: Text.Wrap
                                                maximumLineCount: 2
                                                elide: Text.ElideRight
                                            }
                                            VText {
                                                objectName: "detailZdMeta"
                                                width: parent.width
                                                visible: root.zd.metaLine !== ""
                                                content: root.zd.metaLine
                                                size: 22
                                                color: ZD.textSecondary
                                                maximumLineCount: 1
                                                elide: Text.ElideRight
                                            }
                                            Rectangle {
                                                objectName: "detailZdInfoRemarks"
                                                anchors.left: parent.left
                                                visible: root.detail.vod.remarks !== ""
                                                width: infoRemarks.implicitWidth + 24 * root.s
                                                height: infoRemarks.implicitHeight + 8 * root.s
                                                radius: height / 2
                                                color: ZD.accentAt(0.18)
                                                border.width: 1
                                                border.color: ZD.accentAt(0.6)
                                                VText {
                                                    id: infoRemarks
                                                    anchors.centerIn: parent
                                                    content: root.detail.vod.remarks
                                                    isolate: true
                                                    size: 20
                                                    color: ZD.accentInk
                                                }
                                            }
                                        }
                                    }

                                    Row {
                                        anchors.left: parent.left
                                        spacing: 18 * root.s
                                        ZDButtonFocus {
                                            id: playButton
                                            objectName: "detailZdPlay"
                                            autofocus: true
                                            enabled: root.zd.canPlay
                                            radius: 12 * root.s
                                            background: root.zd.canPlay ? ZD.accent : ZD.accentAt(0.35)
                                            onTap: root.detail.enterFullscreenNow()
                                            Item {
                                                implicitWidth: playRow.implicitWidth + 56 * root.s
                                                implicitHeight: 64 * root.s
                                                Rectangle {
                                                    objectName: "detailZdPlayRing"
                                                    anchors.fill: parent
                                                    radius: 12 * root.s
                                                    color: "transparent"
                                                    border.width: 3 * root.s
                                                    // The palette's primary ink: light on the dark page, dark on the light one.
                                                    border.color: playButton.focused ? ZD.white : "transparent"
                                                }
                                                Row {
                                                    id: playRow
                                                    anchors.centerIn: parent
                                                    spacing: 8 * root.s
                                                    VIcon {
                                                        name: "play_arrow"
                                                        size: 34 * root.s
                                                        color: "#06222B"
                                                        anchors.verticalCenter: parent.verticalCenter
                                                    }
                                                    VText {
                                                        content: "قويۇش"
                                                        size: 28
                                                        font.bold: true
                                                        color: "#06222B"
                                                        anchors.verticalCenter: parent.verticalCenter
                                                    }
                                                }
                                            }
                                        }
                                        ZDButtonFocus {
                                            id: favoriteButton
                                            objectName: "detailZdFavorite"
                                            radius: 12 * root.s
                                            onTap: root.detail.toggleFavoriteNow()
                                            property string label: root.detail.isFavorite ? "ساقلىغان" : "ساقلاش"
                                            Item {
                                                implicitWidth: favoriteRow.implicitWidth + 56 * root.s
                                                implicitHeight: 64 * root.s
                                                Rectangle {
                                                    anchors.fill: parent
                                                    radius: 12 * root.s
                                                    color: "transparent"
                                                    border.width: 2 * root.s
                                                    border.color: ZD.goldInk
                                                }
                                                Row {
                                                    id: favoriteRow
                                                    anchors.centerIn: parent
                                                    spacing: 8 * root.s
                                                    VIcon {
                                                        name: root.detail.isFavorite ? "favorite" : "favorite_border"
                                                        size: 30 * root.s
                                                        color: ZD.goldInk
                                                        anchors.verticalCenter: parent.verticalCenter
                                                    }
                                                    VText {
                                                        objectName: "detailZdFavoriteLabel"
                                                        content: favoriteButton.label
                                                        size: 28
                                                        color: ZD.goldInk
                                                        anchors.verticalCenter: parent.verticalCenter
                                                    }
                                                }
                                            }
                                        }
                                    }
                                    Binding {
                                        target: root.zd
                                        property: "playFocus"
                                        value: playButton
                                    }
                                    Binding {
                                        target: root.zd
                                        property: "bannerSpot"
                                        value: previewBox
                                    }

                                    VText {
                                        objectName: "detailZdDescription"
                                        width: parent.width
                                        visible: root.zd.description !== ""
                                        content: root.zd.description
                                        prose: true
                                        size: 22
                                        color: ZD.textSecondary
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                    }
                                }
                            }
                        }
                    }

                    // The episode panel.
                    Item {
                        id: lower
                        anchors.top: upper.bottom
                        anchors.topMargin: 12 * root.s
                        anchors.bottom: parent.bottom
                        width: parent.width

                        Row {
                            id: episodeHeader
                            width: parent.width
                            height: 56 * root.s
                            spacing: 24 * root.s
                            VText {
                                objectName: "detailZdEpisodeHeader"
                                anchors.verticalCenter: parent.verticalCenter
                                content: root.zd.episodeHeader
                                size: 28
                                font.bold: true
                                color: ZD.white
                            }
                            Row {
                                objectName: "detailZdTabs"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: root.detail.playLines.count > 1
                                spacing: 4 * root.s
                                Repeater {
                                    model: root.detail.playLines
                                    delegate: ZDCategoryTab {
                                        required property int index
                                        required property string name
                                        objectName: "detailZdTab" + index
                                        label: name
                                        selected: index === root.detail.playback.playLineIndex
                                        onTap: root.zd.switchPlaySource(index)
                                    }
                                }
                            }
                        }

                        VText {
                            objectName: "detailZdNoEpisodes"
                            anchors.centerIn: episodeArea
                            visible: !root.zd.canPlay
                            content: "ۋاقتىنچە ئۇچۇر يوق"
                            size: 26
                            color: ZD.textSecondary
                        }

                        Item {
                            id: episodeArea
                            anchors.top: episodeHeader.bottom
                            anchors.topMargin: 8 * root.s
                            anchors.bottom: parent.bottom
                            width: parent.width
                        }

                        GridView {
                            id: grid
                            objectName: "detailZdEpisodes"
                            anchors.fill: episodeArea
                            visible: root.zd.canPlay
                            clip: true
                            keyNavigationEnabled: false
                            boundsBehavior: Flickable.StopAtBounds
                            cellWidth: Math.floor(width / 6)
                            cellHeight: Math.round(cellWidth / 2.8)
                            model: root.zd.canPlay ? root.detail.episodes : null
                            delegate: Item {
                                id: cell
                                required property int index
                                required property string name
                                readonly property bool current: cell.index === root.detail.playback.currentEpisode
                                width: grid.cellWidth
                                height: grid.cellHeight
                                ZDCardFocus {
                                    objectName: "detailZdEpisode" + cell.index
                                    anchors.fill: parent
                                    anchors.margins: 7 * root.s
                                    radius: 10 * root.s
                                    focusScale: 1.05
                                    hasBackground: true
                                    background: cell.current ? ZD.accent : ZD.cardNormal
                                    onTap: root.zd.playEpisode(cell.index)
                                    property bool current: cell.current
                                    VText {
                                        anchors.centerIn: parent
                                        width: Math.min(implicitWidth, parent.width - 16 * root.s)
                                        content: root.zd.episodeLabel(cell.index, cell.name)
                                        isolate: true
                                        size: 24
                                        font.bold: cell.current
                                        color: cell.current ? "#06222B" : ZD.white
                                        maximumLineCount: 1
                                        elide: Text.ElideRight
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
