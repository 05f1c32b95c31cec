pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Qt5Compat.GraphicalEffects
import Vorlu.Widgets
import Vorlu.Screens

// The portrait layout of the detail page: the loading page, the failed page, or the player
// area on top of a dark panel with the info header, the action row, the description card and
// the episode section. Layout and bindings only; the state decides.
FocusScope {
    id: root
    objectName: "detailMerav"

    required property DetailScreenState detail
    readonly property DetailPlayback playback: root.detail.playback
    readonly property var vod: root.detail.vod
    readonly property color pageColor: "#0B0F14"
    readonly property color panelColor: "#10151D"

    // A chip of the player's bar.
    component PlayerChip: Rectangle {
        id: chip
        property string icon
        signal tapped()
        width: 34
        height: 26
        radius: 8
        color: ZD.accentAt(0.18)
        border.width: 1
        border.color: ZD.accentAt(0.55)
        VIcon {
            anchors.centerIn: parent
            name: chip.icon
            size: 17
            color: VorluColors.accent
        }
        TapHandler {
            onTapped: chip.tapped()
        }
    }

    // A choice of the failure overlay: the icon over its label.
    component FailureAction: Column {
        id: failedAction
        property string icon
        property string label
        signal tapped()
        spacing: 4
        VorluIconButton {
            anchors.horizontalCenter: parent.horizontalCenter
            icon: failedAction.icon
            size: 40
            iconColor: VorluColors.accent
        }
        VText {
            anchors.horizontalCenter: parent.horizontalCenter
            content: failedAction.label
            size: 11.5
            color: "#E0E6EE"
        }
        TapHandler {
            onTapped: failedAction.tapped()
        }
    }

    // A square of the action row; taps reach it only while `active`.
    component ActionSquare: Rectangle {
        id: square
        property string icon
        property bool highlighted: false
        property bool outlined: false
        property bool active: true
        property color activeColor: VorluColors.accent
        signal tapped()
        width: 52
        height: 48
        radius: 14
        color: square.highlighted ? VorluColors.alpha(square.activeColor, 0.12) : VorluColors.surface
        border.width: 1
        border.color: square.highlighted ? VorluColors.alpha(square.activeColor, 0.55) : VorluColors.hairline
        VIcon {
            anchors.centerIn: parent
            name: square.icon
            outlined: square.outlined
            size: 22
            color: square.highlighted ? square.activeColor : VorluColors.textSecondary
        }
        TapHandler {
            enabled: square.active
            onTapped: square.tapped()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: root.pageColor
    }

    // 1. Loading: the player's box with a spinner, and the info header's shape shimmering.
    Column {
        objectName: "detailLoadingPage"
        visible: root.detail.isLoading
        width: parent.width
        spacing: 16
        Rectangle {
            width: parent.width
            height: Math.round(width * 9 / 16)
            color: "#06080B"
            Spinner {
                anchors.centerIn: parent
                width: 26
                height: 26
                running: parent.visible
            }
        }
        Row {
            x: 16
            width: parent.width - 32
            spacing: 14
            VorluSkeletonBox {
                width: 88
                height: 120
                radius: 12
            }
            Column {
                width: parent.width - 88 - 14
                spacing: 12
                VorluSkeletonBox { width: parent.width * 0.8; height: 18; radius: 6 }
                VorluSkeletonBox { width: parent.width * 0.5; height: 14; radius: 6 }
                VorluSkeletonBox { width: parent.width * 0.65; height: 12; radius: 6 }
                VorluSkeletonBox { width: parent.width * 0.4; height: 12; radius: 6 }
            }
        }
    }

    // 2. Failed: back, the cloud, the text and the retry.
    Item {
        objectName: "detailFailedPage"
        anchors.fill: parent
        visible: !root.detail.isLoading && root.detail.loadFailed
        VorluIconButton {
            objectName: "detailFailedBack"
            x: 12
            y: 12
            LayoutMirroring.enabled: false
            icon: "arrow_back"
            tappable: true
            onTapped: root.detail.goBack()
        }
        Column {
            anchors.centerIn: parent
            spacing: 14
            VIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "cloud_off"
                size: 56
                color: VorluColors.muted
            }
            VorluText {
                objectName: "detailFailedText"
                anchors.horizontalCenter: parent.horizontalCenter
                content: "مەزمۇن ئېلىنالمىدى"
                size: 15
                color: VorluColors.textSecondary
            }
            VorluPrimaryButton {
                objectName: "detailRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 160
                height: 44
                label: "قايتا سىناش"
                icon: "refresh"
                tappable: true
                onTapped: root.detail.retry()
            }
        }
    }

    // 3. Shown.
    Item {
        id: shown
        objectName: "detailShownPage"
        anchors.fill: parent
        visible: !root.detail.isLoading && !root.detail.loadFailed

        // The player area, laid out left to right.
        Item {
            id: playerArea
            objectName: "detailPlayerArea"
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            width: parent.width
            height: Math.round(width * 9 / 16)
            readonly property bool picture: root.playback.player !== null && root.playback.playerReady
                                            && !root.detail.inFullscreen

            Rectangle {
                anchors.fill: parent
                color: "black"
            }
            Item {
                id: videoHost
                objectName: "detailVideoHost"
                anchors.fill: parent
                visible: playerArea.picture
                Component.onCompleted: root.detail.showVideoIn(videoHost)
                Connections {
                    target: root.playback
                    function onPlayerChanged() { root.detail.showVideoIn(videoHost) }
                }
            }
            Rectangle {
                objectName: "detailPlayerLoading"
                anchors.fill: parent
                visible: !playerArea.picture && !root.detail.nothingToPlay
                color: "#06080B"
                Column {
                    anchors.centerIn: parent
                    spacing: 10
                    Spinner {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 26
                        height: 26
                        running: parent.visible
                    }
                    VText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        content: "يۈكلىنىۋاتىدۇ"
                        size: 12
                        color: VorluColors.textSecondary
                    }
                }
            }
            // Nothing to play: no player comes, so nothing spins.
            Rectangle {
                objectName: "detailPlayerNothing"
                anchors.fill: parent
                visible: root.detail.nothingToPlay
                color: "#06080B"
                Column {
                    anchors.centerIn: parent
                    spacing: 8
                    VIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "playlist_remove"
                        size: 30
                        color: VorluColors.muted
                    }
                    VText {
                        objectName: "detailPlayerNothingText"
                        anchors.horizontalCenter: parent.horizontalCenter
                        content: "قىسىم يوق"
                        size: 12
                        color: VorluColors.textSecondary
                    }
                }
            }

            // Controls: every tap on the area shows them; they fade over 200 ms and let
            // touches through while hidden.
            MouseArea {
                objectName: "detailControlsTap"
                anchors.fill: parent
                visible: root.playback.playerReady
                onClicked: root.detail.showControlsTemporarily()
            }
            Item {
                id: controls
                objectName: "detailControls"
                anchors.fill: parent
                visible: root.playback.playerReady && opacity > 0 && !root.detail.failureOverlayShown
                enabled: root.detail.showControls
                opacity: root.detail.showControls ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 200 } }

                Rectangle {
                    anchors.fill: parent
                    gradient: Gradient {
                        GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.45) }
                        GradientStop { position: 0.4; color: Qt.rgba(0, 0, 0, 0.05) }
                        GradientStop { position: 0.6; color: Qt.rgba(0, 0, 0, 0.05) }
                        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.75) }
                    }
                }
                Item {
                    objectName: "detailPlayButton"
                    anchors.centerIn: parent
                    width: 58
                    height: 58
                    VorluGlow {
                        shadowColor: VorluColors.accent
                        shadowOpacity: 0.45
                        blur: 16
                        boxRadius: 29
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 29
                        color: Qt.rgba(0, 0, 0, 0.45)
                        border.width: 2
                        border.color: VorluColors.accent
                    }
                    Spinner {
                        objectName: "detailBuffering"
                        anchors.centerIn: parent
                        width: 28
                        height: 28
                        visible: root.playback.isBuffering
                        running: visible
                    }
                    VIcon {
                        objectName: "detailPlayIcon"
                        anchors.centerIn: parent
                        visible: !root.playback.isBuffering
                        name: root.playback.isPlaying ? "pause" : "play_arrow"
                        size: 34
                        color: "white"
                    }
                    TapHandler {
                        onTapped: root.detail.togglePlayPause()
                    }
                }
                Column {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    anchors.bottomMargin: 6
                    spacing: 0
                    VText {
                        objectName: "detailPlayerTitle"
                        width: parent.width
                        content: root.detail.titleSource.text
                        isolate: true
                        size: 13
                        font.bold: true
                        color: "white"
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Slider {
                        id: slider
                        objectName: "detailSlider"
                        width: parent.width
                        height: 24
                        padding: 0
                        from: 0
                        to: root.detail.sliderMax
                        value: root.detail.sliderValue
                        onMoved: root.detail.seekTo(slider.value)
                        background: Rectangle {
                            x: slider.leftPadding
                            y: slider.topPadding + slider.availableHeight / 2 - height / 2
                            width: slider.availableWidth
                            height: 3
                            radius: 2
                            color: Qt.rgba(1, 1, 1, 0.25)
                            Rectangle {
                                width: slider.visualPosition * parent.width
                                height: parent.height
                                radius: 2
                                color: VorluColors.accent
                            }
                        }
                        handle: Rectangle {
                            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                            y: slider.topPadding + slider.availableHeight / 2 - height / 2
                            width: 12
                            height: 12
                            radius: 6
                            color: VorluColors.accent
                        }
                    }
                    Item {
                        width: parent.width
                        height: 30
                        Row {
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            VText {
                                objectName: "detailTimeText"
                                anchors.verticalCenter: parent.verticalCenter
                                ltr: true
                                content: root.detail.positionText + " / " + root.detail.durationText
                                size: 11.5
                                color: "#E0E6EE"
                            }
                            VorluBadge {
                                objectName: "detailResolution"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: root.detail.resolutionText !== ""
                                text: root.detail.resolutionText
                                outlined: true
                                fontSize: 9.5
                            }
                        }
                        Row {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            PlayerChip {
                                objectName: "detailCastChip"
                                icon: "cast"
                                onTapped: root.detail.castNow()
                            }
                            PlayerChip {
                                objectName: "detailFullscreen"
                                icon: "fullscreen"
                                onTapped: root.detail.enterFullscreenNow()
                            }
                        }
                    }
                }
            }

            // The failure overlay (not while the full-screen page shows the player).
            Rectangle {
                objectName: "detailFailureOverlay"
                anchors.fill: parent
                visible: root.detail.failureOverlayShown
                color: Qt.rgba(0, 0, 0, 0.72)
                MouseArea { anchors.fill: parent }
                Column {
                    anchors.centerIn: parent
                    spacing: 10
                    VIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "error_outline"
                        size: 34
                        color: "#FF5252"
                    }
                    VText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        content: "قويۇش خاتالىقى"
                        size: 14
                        font.bold: true
                        color: "white"
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 28
                        FailureAction {
                            objectName: "detailRetryPlay"
                            icon: "refresh"
                            label: "قايتا سىناش"
                            onTapped: root.detail.retryPlayback()
                        }
                        FailureAction {
                            objectName: "detailOtherSources"
                            icon: "travel_explore"
                            label: "باشقا مەنبە"
                            onTapped: root.detail.searchOtherSources()
                        }
                    }
                }
            }

            VorluIconButton {
                objectName: "detailBack"
                x: 10
                y: 10
                icon: "arrow_back"
                size: 34
                tappable: true
                onTapped: root.detail.goBack()
            }
            Rectangle {
                objectName: "detailBadge"
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                width: badgeText.implicitWidth + 14
                height: 22
                radius: 6
                color: Qt.rgba(0, 0, 0, 0.45)
                VText {
                    id: badgeText
                    anchors.centerIn: parent
                    ltr: true
                    content: "VorluTv"
                    size: 10.5
                    font.bold: true
                    color: Qt.rgba(1, 1, 1, 0.8)
                }
            }
        }

        // The panel below the player: one scrolling list.
        Rectangle {
            id: panel
            anchors.top: playerArea.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            color: root.panelColor
            radius: 18
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: parent.height - 18
                color: parent.color
            }

            Flickable {
                id: list
                objectName: "detailList"
                anchors.fill: parent
                contentHeight: content.height + 32
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: content
                    x: 14
                    y: 16
                    width: list.width - 28
                    spacing: 14

                    // Info header.
                    VorluCard {
                        objectName: "detailInfoHeader"
                        width: parent.width
                        height: Math.max(120, info.implicitHeight) + 2 * padding
                        padding: 12
                        Item {
                            width: parent.width
                            height: Math.max(120, info.implicitHeight)
                            Item {
                                id: poster
                                objectName: "detailPoster"
                                anchors.left: parent.left
                                anchors.top: parent.top
                                width: 88
                                height: 120
                                layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
                                layer.effect: OpacityMask {
                                    maskSource: Rectangle { width: poster.width; height: poster.height; radius: 12 }
                                }
                                Rectangle {
                                    objectName: "detailPosterPlaceholder"
                                    anchors.fill: parent
                                    radius: 12
                                    color: "#1A212C"
                                    visible: posterImage.status !== Image.Ready
                                    VIcon {
                                        anchors.centerIn: parent
                                        name: "movie"
                                        size: 30
                                        color: Qt.rgba(1, 1, 1, 0.24)
                                    }
                                }
                                Image {
                                    id: posterImage
                                    anchors.fill: parent
                                    source: NetImage.source(root.vod.vodPic)
                                    sourceSize.width: ZD.posterDecodeWidth(700)
                                    fillMode: Image.PreserveAspectCrop
                                    asynchronous: true
                                    visible: status === Image.Ready
                                }
                            }
                            Column {
                                id: info
                                anchors.left: poster.right
                                anchors.leftMargin: 14
                                anchors.right: parent.right
                                spacing: 8
                                VorluText {
                                    objectName: "detailTitle"
                                    width: parent.width
                                    content: root.vod.vodName
                                    isolate: true
                                    size: 17
                                    font.weight: Font.Bold
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                }
                                Flow {
                                    objectName: "detailBadges"
                                    width: parent.width
                                    spacing: 6
                                    VorluBadge {
                                        visible: root.vod.remarks !== ""
                                        text: root.vod.remarks
                                        gradient: Gradient {
                                            orientation: Gradient.Horizontal
                                            GradientStop { position: 0; color: VorluColors.accent }
                                            GradientStop { position: 1; color: VorluColors.accentDeep }
                                        }
                                    }
                                    Repeater {
                                        model: [root.vod.year, root.vod.area, root.vod.typeName]
                                        delegate: VorluBadge {
                                            required property string modelData
                                            visible: modelData !== ""
                                            text: modelData
                                            outlined: true
                                            color: VorluColors.textSecondary
                                        }
                                    }
                                }
                                Repeater {
                                    model: [
                                        { name: "detailDirector", icon: "movie", label: "رېژىسسور", text: root.vod.director },
                                        { name: "detailActors", icon: "group", label: "ئارتىسلار", text: root.vod.actor }
                                    ]
                                    delegate: Row {
                                        id: meta
                                        required property var modelData
                                        objectName: meta.modelData.name
                                        visible: meta.modelData.text !== ""
                                        width: info.width
                                        spacing: 4
                                        VIcon {
                                            anchors.verticalCenter: parent.verticalCenter
                                            name: meta.modelData.icon
                                            size: 14
                                            color: VorluColors.muted
                                        }
                                        VorluText {
                                            id: metaLabel
                                            anchors.verticalCenter: parent.verticalCenter
                                            content: meta.modelData.label + ": "
                                            size: 12
                                            color: VorluColors.muted
                                        }
                                        VorluText {
                                            objectName: meta.modelData.name + "Text"
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: info.width - 18 - metaLabel.width - 8
                                            content: meta.modelData.text
                                            isolate: true
                                            size: 12
                                            color: "#C8D0DA"
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                        }
                                    }
                                }
                            }
                        }
                    }

                    // Action row: play, the grid, download, favourite.
                    Row {
                        objectName: "detailActions"
                        width: parent.width
                        spacing: 8
                        VorluPrimaryButton {
                            objectName: "detailPlay"
                            width: parent.width - 3 * (52 + 8)
                            height: 48
                            label: "قويۇش"
                            icon: "play_arrow"
                            tappable: root.detail.hasEpisodes
                            onTapped: root.detail.playEpisodeAt(root.playback.currentEpisode)
                        }
                        // The grid and download act only with episodes; the favourite always.
                        ActionSquare {
                            objectName: "detailGridAction"
                            icon: "grid_view"
                            active: root.detail.hasEpisodes
                            onTapped: root.detail.showEpisodeSheet()
                        }
                        ActionSquare {
                            objectName: "detailDownloadAction"
                            icon: "download"
                            highlighted: true
                            active: root.detail.hasEpisodes
                            onTapped: root.detail.onDownloadTap()
                        }
                        ActionSquare {
                            objectName: "detailFavoriteAction"
                            icon: "favorite"
                            highlighted: root.detail.isFavorite
                            outlined: !root.detail.isFavorite
                            activeColor: "#FF4D6A"
                            onTapped: root.detail.toggleFavoriteNow()
                        }
                    }

                    // Description card.
                    VorluCard {
                        objectName: "detailDesc"
                        visible: root.detail.descText !== ""
                        width: parent.width
                        height: descColumn.implicitHeight + 2 * padding
                        padding: 14
                        Column {
                            id: descColumn
                            width: parent.width
                            spacing: 8
                            Item {
                                width: parent.width
                                height: 24
                                Row {
                                    anchors.left: parent.left
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 6
                                    VIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: "notes"
                                        size: 17
                                        color: VorluColors.accent
                                    }
                                    VorluText {
                                        anchors.verticalCenter: parent.verticalCenter
                                        content: "قىسقىچە"
                                        size: 14
                                        font.weight: Font.Bold
                                    }
                                }
                                Row {
                                    objectName: "detailDescMore"
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 2
                                    VorluText {
                                        anchors.verticalCenter: parent.verticalCenter
                                        content: "تەپسىلاتى"
                                        size: 12
                                        color: VorluColors.accent
                                    }
                                    VIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: "chevron_left"
                                        size: 16
                                        color: VorluColors.accent
                                    }
                                    TapHandler {
                                        onTapped: root.detail.showDescDialog()
                                    }
                                }
                            }
                            VorluText {
                                objectName: "detailDescText"
                                width: parent.width
                                content: root.detail.descText
                                prose: true
                                size: 13
                                color: "#AEB6C2"
                                wrapMode: Text.Wrap
                                maximumLineCount: 3
                                elide: Text.ElideRight
                                lineHeightFactor: 1.45
                            }
                        }
                    }

                    // Episode section.
                    VorluCard {
                        objectName: "detailNoEpisodes"
                        visible: !root.detail.hasEpisodes
                        width: parent.width
                        height: 64
                        Row {
                            anchors.centerIn: parent
                            spacing: 8
                            VIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "playlist_remove"
                                size: 20
                                color: VorluColors.muted
                            }
                            VorluText {
                                anchors.verticalCenter: parent.verticalCenter
                                content: "قىسىم يوق"
                                size: 13
                                color: VorluColors.textSecondary
                            }
                        }
                    }
                    Column {
                        objectName: "detailSeries"
                        visible: root.detail.hasEpisodes
                        width: parent.width
                        spacing: 0
                        Item {
                            width: parent.width
                            height: seriesTitle.implicitHeight
                            VorluSectionTitle {
                                id: seriesTitle
                                objectName: "detailSeriesTitle"
                                width: parent.width
                                title: "قىسىملار"
                                icon: "playlist_play"
                            }
                            VorluBadge {
                                objectName: "detailEpisodeCount"
                                anchors.right: parent.right
                                anchors.rightMargin: 4
                                y: Math.max(0, (seriesTitle.implicitHeight - seriesTitle.paddingBottom - height) / 2)
                                text: root.detail.episodeCount + " قىسىم"
                            }
                        }
                        VorluCard {
                            width: parent.width
                            height: seriesColumn.implicitHeight + 2 * padding
                            padding: 12
                            Column {
                                id: seriesColumn
                                width: parent.width
                                spacing: 10
                                ListView {
                                    objectName: "detailPlayLines"
                                    visible: root.detail.playLines.count > 1
                                    width: parent.width
                                    height: 32
                                    orientation: ListView.Horizontal
                                    spacing: 8
                                    keyNavigationEnabled: false
                                    model: root.detail.playLines
                                    delegate: VorluPill {
                                        required property int index
                                        required property string name
                                        objectName: "detailPlayLine" + index
                                        height: 32
                                        label: name
                                        selected: index === root.playback.playLineIndex
                                        onTapped: root.detail.switchPlaySource(index)
                                    }
                                }
                                Grid {
                                    id: grid
                                    objectName: "detailEpisodes"
                                    readonly property real tileWidth: (width - 4 * 8) / 5
                                    width: parent.width
                                    columns: 5
                                    spacing: 8
                                    Repeater {
                                        model: root.detail.episodes
                                        delegate: DetailEpisodeTile {
                                            required property int index
                                            required property string tileLabel
                                            objectName: "detailTile" + index
                                            visible: index < root.detail.visibleTiles
                                            width: grid.tileWidth
                                            height: grid.tileWidth / 1.75
                                            label: tileLabel
                                            current: index === root.playback.currentEpisode
                                            onTap: root.detail.tileTapped(index)
                                        }
                                    }
                                }
                                Item {
                                    objectName: "detailExpandBar"
                                    visible: root.detail.expandBarText !== ""
                                    width: parent.width
                                    height: 34
                                    Row {
                                        anchors.centerIn: parent
                                        spacing: 4
                                        VorluText {
                                            objectName: "detailExpandText"
                                            anchors.verticalCenter: parent.verticalCenter
                                            content: root.detail.expandBarText
                                            size: 12.5
                                            color: VorluColors.accent
                                        }
                                        VIcon {
                                            anchors.verticalCenter: parent.verticalCenter
                                            name: root.detail.episodesExpanded ? "expand_less" : "expand_more"
                                            size: 18
                                            color: VorluColors.accent
                                        }
                                    }
                                    TapHandler {
                                        onTapped: root.detail.toggleEpisodesExpanded()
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
