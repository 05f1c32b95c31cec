pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Widgets
import Vorlu.Screens

// The portrait home: the home tab (top bar, notice strip, categories, filters, and one
// scrolling list of banner pager, continue row, quick actions, grid and foot line) and the
// Mine tab, both kept alive, over the bottom bar. Dark whatever the theme.
Item {
    id: root
    objectName: "homeMerav"

    property HomeScreenState home
    readonly property real pullThreshold: 70
    readonly property color pageColor: "#0B0F14"
    readonly property color inkColor: "#E8EDF2"
    readonly property color greyColor: "#8B95A5"
    readonly property var sheetContext: ScreenContext.context

    function openSheet(file, properties) {
        Navigator.open(Qt.resolvedUrl(file), properties, { kind: "sheet", context: root.sheetContext })
    }

    Rectangle {
        anchors.fill: parent
        color: root.pageColor
    }

    // The scrolling content opens where it was before a layout switch.
    HomeListPlace { keeper: root.home.place; list: content; name: "meravContent"; byFocus: false }

    // ---- Home tab ------------------------------------------------------------------------
    Item {
        id: homeTab
        objectName: "homeTab"
        anchors.top: parent.top
        anchors.bottom: navBar.top
        width: parent.width
        visible: root.home.tabIndex === 0

        Column {
            id: header
            width: parent.width

            // Top bar: the source chip at the start, search, notices and settings at the end.
            Item {
                objectName: "topBar"
                width: parent.width
                height: 56
                Rectangle {
                    id: sourceChip
                    objectName: "sourceChip"
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: chipRow.implicitWidth + 24
                    height: 34
                    radius: 17
                    color: Qt.rgba(1, 1, 1, 0.06)
                    border.color: Qt.rgba(1, 1, 1, 0.08)
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 4
                        VText {
                            objectName: "sourceName"
                            width: Math.min(implicitWidth, 160)
                            anchors.verticalCenter: parent.verticalCenter
                            content: root.home.sourceName
                            isolate: true
                            size: 14
                            font.bold: true
                            color: root.inkColor
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        VIcon { anchors.verticalCenter: parent.verticalCenter; name: "expand_more"; size: 18; color: root.inkColor }
                    }
                    InkArea {
                        anchors.fill: parent
                        radius: 17
                        onTapped: root.openSheet("HomeSourceSheet.qml", { home: root.home })
                    }
                }
                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    LayoutMirroring.enabled: false
                    VorluIconButton { objectName: "settingsButton"; tappable: true; background: "transparent"; icon: "settings"; onTapped: root.home.openPage("settings") }
                    VorluIconButton { objectName: "noticeButton"; tappable: true; background: "transparent"; icon: "notifications"; onTapped: root.home.feeds.showNoticeDialog() }
                    VorluIconButton { objectName: "searchButton"; tappable: true; background: "transparent"; icon: "search"; onTapped: root.home.openPage("search") }
                }
            }

            ComponentHost {
                width: parent.width
                active: root.home.feeds.noticeText !== ""
                visible: active
                height: active ? 30 : 0
                sourceComponent: HomeNoticeMarquee {
                    text: root.home.feeds.noticeText
                    alignmentOf: (t) => root.home.feeds.marqueeAlignment(t)
                    onTapped: root.home.feeds.showNoticeDialog()
                }
            }

            // Category row: chips, the selected one larger with a growing accent bar; the sort
            // chip at the end.
            Item {
                objectName: "categoryRow"
                width: parent.width
                height: 40
                ListView {
                    id: categoryList
                    objectName: "categoryList"
                    anchors.left: parent.left
                    anchors.right: sortChip.visible ? sortChip.left : parent.right
                    anchors.rightMargin: 8
                    height: parent.height
                    orientation: ListView.Horizontal
                    spacing: 18
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    leftMargin: 14
                    rightMargin: 14
                    model: root.home.grid.categories
                    delegate: Item {
                        id: chip
                        required property int index
                        required property string typeName
                        readonly property bool selected: root.home.grid.selectedCategory === chip.index
                        objectName: "category" + chip.index
                        width: chipLabel.implicitWidth
                        height: categoryList.height
                        VText {
                            id: chipLabel
                            anchors.centerIn: parent
                            content: chip.typeName
                            isolate: true
                            size: chip.selected ? 16 : 14
                            font.bold: chip.selected
                            color: chip.selected ? ZD.accent : root.greyColor
                        }
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 3
                            width: chip.selected ? 16 : 0
                            height: 3
                            radius: 1.5
                            color: ZD.accent
                            Behavior on width { NumberAnimation { duration: 250 } }
                        }
                        InkArea { anchors.fill: parent; onTapped: root.home.grid.loadCategory(chip.index) }
                    }
                }
                Rectangle {
                    id: sortChip
                    objectName: "sortChip"
                    visible: root.home.grid.categories.count > 0
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: sortRow.implicitWidth + 20
                    height: 28
                    radius: 14
                    color: Qt.rgba(1, 1, 1, 0.06)
                    Row {
                        id: sortRow
                        anchors.centerIn: parent
                        spacing: 4
                        VIcon { anchors.verticalCenter: parent.verticalCenter; name: "sort"; size: 16; color: root.inkColor }
                        VText { anchors.verticalCenter: parent.verticalCenter; content: root.home.grid.sortLabel; size: 12; color: root.inkColor }
                    }
                    InkArea {
                        anchors.fill: parent
                        radius: 14
                        onTapped: root.openSheet("HomeSortSheet.qml", { grid: root.home.grid })
                    }
                }
            }

            // Filter bar: the clear chip at the start, then the row of one chip per group. (A
            // list header is a component Qt 6.4 does not make in a bound file, so the clear chip
            // stands beside the row.)
            Item {
                id: filterBar
                objectName: "filterBar"
                visible: root.home.grid.filterGroups.count > 0
                width: parent.width
                height: visible ? 36 : 0
                Rectangle {
                    id: clearChip
                    objectName: "clearFilters"
                    readonly property bool active: root.home.grid.filtersChosen
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: clearRow.implicitWidth + 20
                    height: 28
                    radius: 14
                    color: Qt.rgba(1, 1, 1, 0.05)
                    border.color: clearChip.active ? ZD.accent : "transparent"
                    Row {
                        id: clearRow
                        anchors.centerIn: parent
                        spacing: 4
                        VIcon { anchors.verticalCenter: parent.verticalCenter; name: "refresh"; size: 15; color: clearChip.active ? ZD.accent : "#5A6370" }
                        VText { anchors.verticalCenter: parent.verticalCenter; content: "تازىلاش"; size: 12; color: clearChip.active ? ZD.accent : "#5A6370" }
                    }
                    InkArea {
                        anchors.fill: parent
                        radius: 14
                        enabled: clearChip.active
                        onTapped: root.home.grid.clearFilters()
                    }
                }
                ListView {
                    id: filterList
                    objectName: "filterList"
                    anchors.left: clearChip.right
                    anchors.leftMargin: 8
                    anchors.right: parent.right
                    height: parent.height
                    orientation: ListView.Horizontal
                    spacing: 8
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    leftMargin: 12
                    model: root.home.grid.filterGroups
                    delegate: Rectangle {
                        id: group
                        required property int index
                        required property string key
                        required property string name
                        required property var values
                        readonly property bool chosen: {
                            root.home.grid.selectedFilters
                            return root.home.grid.groupChosen(group.key)
                        }
                        objectName: "filterChip_" + group.key
                        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                        width: groupRow.implicitWidth + 20
                        height: 28
                        radius: 14
                        color: group.chosen ? ZD.accentAt(0.14) : Qt.rgba(1, 1, 1, 0.05)
                        border.color: group.chosen ? ZD.accent : "transparent"
                        Row {
                            id: groupRow
                            anchors.centerIn: parent
                            spacing: 2
                            VText {
                                anchors.verticalCenter: parent.verticalCenter
                                content: {
                                    root.home.grid.selectedFilters
                                    return root.home.grid.filterChipLabel(group.index)
                                }
                                size: 12
                                color: group.chosen ? ZD.accent : root.inkColor
                            }
                            VIcon { anchors.verticalCenter: parent.verticalCenter; name: "expand_more"; size: 15; color: group.chosen ? ZD.accent : root.inkColor }
                        }
                        InkArea {
                            anchors.fill: parent
                            radius: 14
                            onTapped: root.openSheet("HomeFilterSheet.qml", {
                                grid: root.home.grid, groupKey: group.key, groupName: group.name, values: group.values
                            })
                        }
                    }
                }
            }
        }

        // The scrolling content: one list whose one entry holds everything, so the grid lays
        // out inside it and a pull past the top refreshes.
        ListView {
            id: content
            objectName: "homeContent"
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            model: 1
            property bool pulled: false

            // The view reports where it rests (the part below the view computed here, where a
            // handler cannot read a binding not updated yet); the state asks for the next page
            // when the list rests within reach of its end or cannot scroll at all.
            function reportPlace() {
                root.home.grid.reportGridPlace(contentHeight, height, contentHeight - (contentY - originY) - height, moving)
            }
            onContentHeightChanged: reportPlace()
            onHeightChanged: reportPlace()
            onContentYChanged: if (!moving) reportPlace()
            onMovingChanged: reportPlace()
            onVerticalOvershootChanged: if (dragging && verticalOvershoot < -root.pullThreshold) pulled = true
            onMovementEnded: {
                if (content.pulled) {
                    content.pulled = false
                    root.home.grid.refresh()
                }
            }

            delegate: Column {
                id: body
                width: content.width
                readonly property bool firstCategory: root.home.grid.firstCategory
                readonly property real cellWidth: (width - 24 - 16) / 3

                Item { width: 1; height: 4 }
                HomeBannerPager {
                    visible: body.firstCategory
                    width: parent.width
                    height: visible ? 180 : 0
                    feeds: root.home.feeds
                }

                // Continue watching.
                Column {
                    objectName: "continueRow"
                    visible: root.home.grid.localRowsShown && root.home.feeds.continueItems.count > 0
                    width: parent.width
                    height: visible ? implicitHeight : 0
                    spacing: 8
                    topPadding: 14
                    VText {
                        x: parent.width - width - 14
                        content: "داۋاملاشتۇرۇش (继续观看)"
                        size: 15
                        font.bold: true
                        color: root.inkColor
                    }
                    ListView {
                        id: continueList
                        objectName: "continueList"
                        width: parent.width
                        height: 110
                        orientation: ListView.Horizontal
                        spacing: 10
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        // The start inset on both sides: margins mirror with the row where a header does not.
                        leftMargin: 14
                        rightMargin: 14
                        model: root.home.feeds.continueItems
                        delegate: Column {
                            id: card
                            required property int index
                            required property string vodName
                            required property string vodPic
                            required property real progress
                            objectName: "continueCard" + card.index
                            width: 160
                            spacing: 6
                            Rectangle {
                                width: 160
                                height: 90
                                radius: 8
                                color: "#1A212B"
                                clip: true
                                VIcon {
                                    anchors.centerIn: parent
                                    visible: still.status !== Image.Ready
                                    name: "movie"
                                    size: 28
                                    color: "#4A5360"
                                }
                                Image {
                                    id: still
                                    anchors.fill: parent
                                    source: NetImage.source(card.vodPic)
                                    sourceSize.width: ZD.posterDecodeWidth(320)
                                    fillMode: Image.PreserveAspectCrop
                                    asynchronous: true
                                    visible: status === Image.Ready
                                }
                                Rectangle {
                                    anchors.bottom: parent.bottom
                                    width: parent.width
                                    height: 3
                                    color: Qt.rgba(1, 1, 1, 0.15)
                                    visible: card.progress > 0
                                    Rectangle {
                                        LayoutMirroring.enabled: false
                                        width: parent.width * Math.min(1, Math.max(0, card.progress))
                                        height: parent.height
                                        color: ZD.accent
                                    }
                                }
                            }
                            VText {
                                width: 160
                                content: card.vodName
                                isolate: true
                                size: 12
                                color: root.inkColor
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            TapHandler { onTapped: root.home.feeds.openHistoryItem(card.index) }
                        }
                    }
                }

                // Quick actions, also over an empty or failed catalogue.
                Row {
                    objectName: "quickActions"
                    visible: root.home.grid.localRowsShown
                    height: visible ? 84 + 14 : 0
                    topPadding: 14
                    x: 12
                    spacing: 8
                    Repeater {
                        model: [
                            { label: "بىۋاسىتە", icon: "live_tv", page: "live" },
                            { label: "ئۇقتۇرۇش", icon: "notifications", page: "" },
                            { label: "ساقلىغانلىرىم", icon: "favorite_border", page: "favorites" },
                            { label: "تارىخ", icon: "history", page: "history" }
                        ]
                        delegate: Rectangle {
                            id: tile
                            required property var modelData
                            objectName: "quick_" + (tile.modelData.page || "notices")
                            width: (body.width - 24 - 24) / 4
                            height: 84
                            radius: 14
                            color: Qt.rgba(1, 1, 1, 0.05)
                            Column {
                                anchors.centerIn: parent
                                spacing: 6
                                VIcon { anchors.horizontalCenter: parent.horizontalCenter; name: tile.modelData.icon; size: 26; color: ZD.accent }
                                VText {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    content: tile.modelData.label
                                    size: 12
                                    color: root.inkColor
                                    maximumLineCount: 1
                                }
                            }
                            InkArea {
                                anchors.fill: parent
                                radius: 14
                                onTapped: tile.modelData.page === "" ? root.home.feeds.showNoticeDialog()
                                                                      : root.home.openPage(tile.modelData.page)
                            }
                        }
                    }
                }

                Item { width: 1; height: 12 }

                // The grid: skeleton, empty text, or three columns of posters.
                ComponentHost {
                    x: 12
                    active: root.home.grid.firstLoad
                    visible: active
                    height: active ? implicitHeight : 0
                    sourceComponent: HomeGridSkeleton { cellWidth: body.cellWidth }
                }
                Item {
                    visible: root.home.grid.empty
                    width: parent.width
                    height: visible ? 160 : 0
                    Column {
                        anchors.centerIn: parent
                        spacing: 12
                        VText {
                            objectName: "emptyText"
                            anchors.horizontalCenter: parent.horizontalCenter
                            content: "مەزمۇن يوق"
                            size: 14
                            color: root.greyColor
                        }
                        // A failed load can be tried again without knowing the pull gesture.
                        Rectangle {
                            objectName: "meravRetry"
                            visible: root.home.grid.failed
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: retryLabel.implicitWidth + 32
                            height: 36
                            radius: 18
                            color: Qt.rgba(1, 1, 1, 0.06)
                            border.color: ZD.accent
                            VText {
                                id: retryLabel
                                anchors.centerIn: parent
                                content: "قايتا سىناڭ"
                                size: 13
                                color: ZD.accent
                            }
                            InkArea {
                                anchors.fill: parent
                                radius: 18
                                onTapped: root.home.retryLoad()
                            }
                        }
                    }
                }
                Grid {
                    id: grid
                    objectName: "videoGrid"
                    visible: root.home.grid.videos.count > 0
                    x: 12
                    columns: 3
                    spacing: 8
                    Repeater {
                        model: root.home.grid.videos
                        delegate: Column {
                            id: cell
                            required property int index
                            required property string vodName
                            required property string vodPic
                            required property string startTag
                            required property string endTag
                            objectName: "videoCell" + cell.index
                            width: body.cellWidth
                            height: body.cellWidth / 0.62
                            spacing: 6
                            Rectangle {
                                width: parent.width
                                height: parent.height - 24
                                radius: 10
                                color: "#1A212B"
                                border.color: Qt.rgba(1, 1, 1, 0.08)
                                border.width: 1
                                clip: true
                                VIcon {
                                    anchors.centerIn: parent
                                    visible: poster.status === Image.Error || cell.vodPic === ""
                                    name: "movie"
                                    size: 30
                                    color: "#4A5360"
                                }
                                Image {
                                    id: poster
                                    anchors.fill: parent
                                    anchors.margins: 1
                                    source: NetImage.source(cell.vodPic)
                                    sourceSize.width: ZD.posterDecodeWidth(460)
                                    fillMode: Image.PreserveAspectCrop
                                    asynchronous: true
                                    visible: status === Image.Ready
                                }
                                Rectangle {
                                    visible: cell.startTag !== ""
                                    anchors.left: parent.left
                                    anchors.top: parent.top
                                    anchors.margins: 6
                                    width: startText.implicitWidth + 10
                                    height: 18
                                    radius: 5
                                    color: ZD.accent
                                    VText { id: startText; anchors.centerIn: parent; content: cell.startTag; isolate: true; size: 10; color: "#0B0F14"; font.bold: true }
                                }
                                Rectangle {
                                    visible: cell.endTag !== ""
                                    anchors.right: parent.right
                                    anchors.top: parent.top
                                    anchors.margins: 6
                                    width: Math.min(endText.implicitWidth + 10, parent.width * 0.6)
                                    height: 18
                                    radius: 5
                                    color: Qt.rgba(0, 0, 0, 0.6)
                                    border.color: Qt.rgba(1, 1, 1, 0.15)
                                    VText {
                                        id: endText
                                        anchors.centerIn: parent
                                        width: Math.min(implicitWidth, parent.width - 8)
                                        content: cell.endTag
                                        isolate: true
                                        size: 10
                                        color: "#FFFFFF"
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                }
                            }
                            VText {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                content: cell.vodName
                                isolate: true
                                size: 12
                                color: root.inkColor
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                            TapHandler { onTapped: root.home.grid.openVideo(cell.index) }
                        }
                    }
                }

                // Foot line.
                Item {
                    objectName: "footLine"
                    width: parent.width
                    height: root.home.grid.footLine === 0 ? 16 : 48
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 24; height: 24
                        running: root.home.grid.footLine === 1
                        visible: running
                    }
                    VText {
                        objectName: "footText"
                        anchors.centerIn: parent
                        visible: root.home.grid.footText !== ""
                        content: root.home.grid.footText
                        size: 12
                        color: root.greyColor
                    }
                }
            }
        }

        // The refresh indicator: while pulling past the threshold and until the reload ends.
        BusyIndicator {
            objectName: "refreshIndicator"
            anchors.horizontalCenter: content.horizontalCenter
            y: content.y + 8
            width: 30; height: 30
            running: root.home.grid.refreshing || content.pulled
            visible: running
        }
    }

    // ---- Mine tab: the account page, once it exists ---------------------------------------
    Loader {
        objectName: "mineTab"
        anchors.top: parent.top
        anchors.bottom: navBar.top
        width: parent.width
        visible: root.home.tabIndex === 1
        source: root.home.accountPage
    }

    // ---- Bottom bar ---------------------------------------------------------------------
    Rectangle {
        id: navBar
        objectName: "navBar"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 58
        color: "#0F141B"
        Rectangle { width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.06) }
        Row {
            anchors.fill: parent
            Repeater {
                model: [ { label: "باشبەت", icon: "home" }, { label: "مىنىڭ", icon: "person" } ]
                delegate: Item {
                    id: tab
                    required property var modelData
                    required property int index
                    readonly property bool current: root.home.tabIndex === tab.index
                    objectName: "navTab" + tab.index
                    width: navBar.width / 2
                    height: navBar.height
                    Column {
                        anchors.centerIn: parent
                        spacing: 2
                        VIcon { anchors.horizontalCenter: parent.horizontalCenter; name: tab.modelData.icon; size: 24; color: tab.current ? ZD.accent : root.greyColor }
                        VText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            content: tab.modelData.label
                            size: 11
                            font.bold: tab.current
                            color: tab.current ? ZD.accent : root.greyColor
                        }
                    }
                    InkArea { anchors.fill: parent; onTapped: root.home.selectTab(tab.index) }
                }
            }
        }
    }
}
