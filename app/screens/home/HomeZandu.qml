pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Vorlu.Nav
import Vorlu.Widgets
import Vorlu.Screens

// The landscape, remote-control home: the sidebar, then on the ambient background the category
// row over the content (the home view's hero, continue row, heading and one grid row, or the
// category's full grid). Back is the state's; the arrows are the spatial navigator's.
FocusScope {
    id: root
    objectName: "homeZandu"

    property HomeScreenState home
    readonly property real s: ZD.scale
    readonly property var sheetContext: ScreenContext.context

    function openFilterPanel() {
        Navigator.open(Qt.resolvedUrl("HomeZanduFilter.qml"), { grid: root.home.grid },
                       { kind: "sheet", context: root.sheetContext })
    }

    // Leaving the home view hands the focus to the selected category's tab (a tab that was
    // activated keeps it), returning to the Home tab.
    readonly property bool homeView: root.home.grid.homeView
    function focusTopRow() {
        if (root.homeView) {
            homeTab.forceActiveFocus()
            return
        }
        const focused = root.Window.activeFocusItem
        if (focused && focused.parent === categoryTabs.contentItem)
            return
        const tab = categoryTabs.itemAtIndex(root.home.grid.selectedCategory) || categoryTabs.itemAtIndex(0)
        if (tab)
            tab.forceActiveFocus()
    }
    onHomeViewChanged: root.focusTopRow()
    // The Home tab holds the focus when the page is first shown (also after a layout switch).
    Component.onCompleted: Qt.callLater(() => {
        if (root.emptyShown)
            retry.forceActiveFocus()
        else if (root.homeView)
            homeTab.forceActiveFocus()
    })
    // The empty state holds the focus while it shows; when content replaces it (a retry, or the
    // first load that starts a moment after the page), the focus goes back to the top row rather
    // than staying on the hidden retry button.
    readonly property bool emptyShown: root.home.grid.empty
    onEmptyShownChanged: {
        if (root.emptyShown)
            retry.forceActiveFocus()
        else if (retry.activeFocus)
            root.focusTopRow()
    }

    // What Back reads of this view; a layout that goes later does not reset them.
    Binding { target: root.home.place; property: "topRowHasFocus"; value: topRow.activeFocus; restoreMode: Binding.RestoreNone }
    Binding { target: root.home.place; property: "homeTabAttached"; value: true; restoreMode: Binding.RestoreNone }
    Connections {
        target: root.home
        function onFocusHomeTab() { homeTab.forceActiveFocus() }
    }
    // The continue row reloaded under its focused card: the same title takes the focus again,
    // once the page that covered the home has given it back (the reload starts as that page goes).
    property int continueRefocusRow: -1
    function applyContinueRefocus() {
        const row = root.continueRefocusRow
        root.continueRefocusRow = -1
        if (row < 0)
            return
        continueCards.forceLayout()
        const card = continueCards.itemAtIndex(row)
        if (!card)
            return
        continueCards.positionViewAtIndex(row, ListView.Contain)
        if (root.activeFocus) {
            card.forceActiveFocus(Qt.TabFocusReason)
        } else {
            // Covered: the scope keeps it for when the home shows again.
            // (An index, not a member: qmlcachegen 6.4 fails on a typed write of focus.)
            card["focus"] = true
            continueCards["focus"] = true
        }
    }
    Connections {
        target: root.home.feeds
        function onContinueRefocus(row) {
            root.continueRefocusRow = row
            Qt.callLater(root.applyContinueRefocus)
        }
    }
    Connections {
        target: root.home.grid
        function onBackToTop(animated) {
            gridPlace.reset()
            if (animated) {
                gridScroll.to = fullGrid.originY
                gridScroll.restart()
            } else {
                fullGrid.contentY = fullGrid.originY
            }
        }
        function onZanduFilterRequested() { root.openFilterPanel() }
    }

    Rectangle {
        anchors.fill: parent
        color: ZD.bg
    }

    // The lists open where they were before a layout switch.
    HomeListPlace { id: gridPlace; keeper: root.home.place; list: fullGrid; name: "zdGrid"; unit: root.s }
    HomeListPlace { keeper: root.home.place; list: continueCards; name: "zdContinue"; vertical: false; unit: root.s }
    HomeListPlace { keeper: root.home.place; list: categoryTabs; name: "zdCategories"; vertical: false; unit: root.s }

    ZDScaled {
        anchors.fill: parent

        ZDSidebar {
            id: sidebar
            objectName: "zdSidebar"
            anchors.left: parent.left
            height: parent.height
            current: ZDNavTarget.Home
            autofocusCurrent: false
            userName: root.home.userName
            avatarUrl: root.home.userAvatar
            onNavigate: (target) => root.home.openZanduTarget(target)
            onUserTap: root.home.openZanduTarget(ZDNavTarget.User)
        }

        ZDAmbient {
            id: ambient
            anchors.left: sidebar.right
            anchors.right: parent.right
            height: parent.height

            // ---- Category row ------------------------------------------------------------
            FocusScope {
                id: topRow
                objectName: "zdTopRow"
                activeFocusOnTab: false
                width: ambient.width
                height: 70 * root.s

                Row {
                    id: tabs
                    anchors.left: parent.left
                    anchors.leftMargin: 20 * root.s
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12 * root.s

                    ZDCategoryTab {
                        objectName: "zdSourceTab"
                        label: root.home.sourceTabLabel
                        icon: "cloud"
                        onTap: root.home.pickSource()
                    }
                    ZDCategoryTab {
                        id: homeTab
                        objectName: "zdHomeTab"
                        label: "باش بەت"
                        icon: "home"
                        selected: root.home.grid.homeView
                        autofocus: root.home.grid.homeView
                        onTap: root.home.goHome()
                    }
                }

                ListView {
                    id: categoryTabs
                    objectName: "zdCategoryTabs"
                    anchors.left: tabs.right
                    anchors.leftMargin: 12 * root.s
                    anchors.verticalCenter: parent.verticalCenter
                    width: (topRow.width - tabs.width - 40 * root.s) * 0.6
                    height: 50 * root.s
                    orientation: ListView.Horizontal
                    spacing: 12 * root.s
                    clip: true
                    keyNavigationEnabled: false
                    model: root.home.grid.categories
                    delegate: ZDCategoryTab {
                        id: tab
                        required property int index
                        required property string typeName
                        objectName: "zdCategory" + tab.index
                        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                        label: tab.typeName
                        selected: !root.home.grid.homeView && root.home.grid.selectedCategory === tab.index
                        autofocus: !root.home.grid.homeView && tab.index === 0
                        onTap: root.home.grid.onCategoryTap(tab.index)
                    }
                }

                ZDNoticeBar {
                    objectName: "zdNoticeBar"
                    anchors.left: categoryTabs.right
                    anchors.right: clock.left
                    anchors.rightMargin: 12 * root.s
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.home.feeds.noticeText
                    onTap: root.home.feeds.showNoticeDialog()
                }

                VText {
                    id: clock
                    objectName: "zdClock"
                    anchors.right: parent.right
                    anchors.rightMargin: 24 * root.s
                    anchors.verticalCenter: parent.verticalCenter
                    ltr: true
                    content: root.home.feeds.clockText
                    size: 22
                    font.bold: true
                    color: ZD.white
                }
            }

            // ---- Content -------------------------------------------------------------------
            Item {
                id: contentArea
                anchors.top: topRow.bottom
                anchors.bottom: parent.bottom
                width: ambient.width
                Binding { target: root.home.grid; property: "viewWidth"; value: contentArea.width }
                Binding { target: root.home.grid; property: "viewScale"; value: root.s }

                // The first load: a ring, so a slow source (its call may run until its
                // time-out) does not leave the page blank; below the hero and continue row when shown.
                Column {
                    objectName: "zdLoading"
                    visible: root.home.grid.firstLoad
                    anchors.horizontalCenter: parent.horizontalCenter
                    readonly property bool belowRows: homeColumn.visible && homeBody.height > 40 * root.s
                    y: belowRows ? Math.min(homeBody.height + 24 * root.s, parent.height - height - 24 * root.s)
                                 : (parent.height - height) / 2
                    spacing: 14 * root.s
                    Spinner {
                        objectName: "zdLoadingRing"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 56 * root.s
                        height: 56 * root.s
                        stroke: 4 * root.s
                        running: parent.visible
                    }
                    VText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        content: "مەزمۇن يۈكلىنىۋاتىدۇ…"
                        size: 18
                        color: ZD.textSecondary
                    }
                }

                // Empty or failed.
                Column {
                    objectName: "zdEmpty"
                    visible: root.emptyShown
                    anchors.centerIn: parent
                    // Below the continue row when that stays in the home view.
                    anchors.verticalCenterOffset: homeColumn.visible ? (continueRow.height + 22 * root.s) / 2 : 0
                    spacing: 14 * root.s
                    width: Math.min(parent.width - 80 * root.s, 700 * root.s)
                    VIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: root.home.grid.failed ? "cloud_off" : "inbox"
                        size: 64 * root.s
                        color: ZD.textSecondary
                    }
                    VText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        content: root.home.grid.failed ? "مەزمۇن يۈكلىنىش مەغلۇپ بولدى" : "مەزمۇن يوق"
                        size: 22
                        color: ZD.white
                    }
                    VText {
                        objectName: "zdErrorText"
                        visible: root.home.grid.failed
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        content: root.home.grid.errorText
                        size: 15
                        color: ZD.textSecondary
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    ZDCardFocus {
                        id: retry
                        objectName: "zdRetry"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: retryText.implicitWidth + 48 * root.s
                        height: 50 * root.s
                        hasBackground: true
                        background: ZD.menuBg
                        autofocus: true
                        onTap: root.home.retryLoad()
                        // The continue row above sits at the reading start, outside the centred
                        // button's beam: Up goes to it rather than past it to the top row.
                        Keys.onUpPressed: (event) => {
                            const card = continueCards.itemAtIndex(0)
                            if (homeColumn.visible && continueRow.visible && card)
                                card.forceActiveFocus(Qt.TabFocusReason)
                            else
                                event.accepted = false
                        }
                        VText {
                            id: retryText
                            anchors.centerIn: parent
                            content: "قايتا سىناڭ"
                            size: 17
                            color: ZD.white
                        }
                    }
                }

                // Home view: hero, continue row, heading and one grid row.
                // While the first page loads the hero and the continue row show already; with
                // no titles (none, or a failed load) the continue row stays above the empty state.
                Flickable {
                    id: homeColumn
                    objectName: "zdHomeView"
                    visible: root.home.grid.homeView && (!root.emptyShown || root.home.feeds.continueItems.count > 0)
                    anchors.fill: parent
                    contentHeight: homeBody.height
                    interactive: false
                    clip: true

                    Column {
                        id: homeBody
                        width: homeColumn.width
                        spacing: 14 * root.s
                        topPadding: 8 * root.s

                        HomeHero {
                            objectName: "zdHero"
                            visible: root.home.feeds.banners.count > 0 && !root.emptyShown
                            x: 60 * root.s
                            width: Math.max(0, parent.width - 120 * root.s)
                            height: visible ? root.home.feeds.heroHeightFor(root.s, root.height) : 0
                            feeds: root.home.feeds
                            s: root.s
                        }

                        // Continue watching.
                        Column {
                            id: continueRow
                            objectName: "zdContinueRow"
                            visible: root.home.feeds.continueItems.count > 0
                            x: 60 * root.s
                            width: parent.width - 120 * root.s
                            spacing: 10 * root.s
                            Row {
                                anchors.left: parent.left
                                spacing: 10 * root.s
                                Rectangle { width: 4 * root.s; height: 22 * root.s; radius: 2; color: ZD.accent }
                                VText { content: "داۋاملىق كۆرۈش"; size: 20; font.bold: true; color: ZD.white }
                            }
                            ListView {
                                id: continueCards
                                width: parent.width
                                height: 200 * root.s
                                orientation: ListView.Horizontal
                                spacing: 12 * root.s
                                clip: false
                                keyNavigationEnabled: false
                                model: root.home.feeds.continueItems
                                // Not while a reload's refocus waits: the card focused meanwhile
                                // (given back by the page that closed) shows another title now.
                                onFocusChanged: {
                                    if (root.continueRefocusRow >= 0)
                                        return
                                    if (!continueCards.focus)
                                        root.home.feeds.continueFocusRow = -1
                                    else if (continueCards.currentFocusRow() >= 0)
                                        root.home.feeds.continueFocusRow = continueCards.currentFocusRow()
                                }
                                function currentFocusRow() {
                                    for (let i = 0; i < continueCards.count; ++i) {
                                        const c = continueCards.itemAtIndex(i)
                                        if (c && c.focus)
                                            return i
                                    }
                                    return -1
                                }
                                delegate: ZDCardFocus {
                                    id: card
                                    required property int index
                                    required property string vodName
                                    required property string vodPic
                                    required property real progress
                                    required property string line
                                    objectName: "zdContinue" + card.index
                                    width: 230 * root.s
                                    height: 190 * root.s
                                    focusScale: 1.06
                                    onTap: root.home.feeds.openHistoryItem(card.index)
                                    // The row's focus as its scope keeps it, also while a page
                                    // opened from it covers the home.
                                    onFocusChanged: if (card.focus && continueCards.focus && root.continueRefocusRow < 0) root.home.feeds.continueFocusRow = card.index
                                    // Over the empty state, Down returns to its retry.
                                    Keys.onDownPressed: (event) => {
                                        if (root.emptyShown)
                                            retry.forceActiveFocus(Qt.TabFocusReason)
                                        else
                                            event.accepted = false
                                    }
                                    Column {
                                        anchors.fill: parent
                                        anchors.margins: 3 * root.s
                                        spacing: 6 * root.s
                                        Rectangle {
                                            width: parent.width
                                            height: 129 * root.s
                                            radius: 10
                                            color: ZD.menuBg
                                            clip: true
                                            Image {
                                                id: still
                                                anchors.fill: parent
                                                source: NetImage.source(card.vodPic, NetImage.AppUserAgent)
                                                sourceSize.width: ZD.posterDecodeWidth(460)
                                                fillMode: Image.PreserveAspectCrop
                                                verticalAlignment: Image.AlignTop
                                                asynchronous: true
                                                visible: status === Image.Ready
                                            }
                                            Rectangle {
                                                anchors.bottom: parent.bottom
                                                width: parent.width
                                                height: 5
                                                color: Qt.rgba(1, 1, 1, 0.16)
                                                Rectangle {
                                                    LayoutMirroring.enabled: false
                                                    width: parent.width * (card.progress > 0 ? Math.min(1, card.progress) : 0)
                                                    height: parent.height
                                                    color: ZD.accent
                                                }
                                            }
                                        }
                                        // Inset from the edges, where the focus border lies.
                                        VText {
                                            objectName: "zdContinueName"
                                            width: parent.width
                                            leftPadding: 8 * root.s
                                            rightPadding: 8 * root.s
                                            content: card.vodName
                                            isolate: true
                                            size: 15
                                            color: ZD.white
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                        }
                                        VText {
                                            objectName: "zdContinueLine"
                                            width: parent.width
                                            leftPadding: 8 * root.s
                                            rightPadding: 8 * root.s
                                            content: card.line
                                            size: 12
                                            color: ZD.textSecondary
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                        }
                                    }
                                }
                            }
                        }

                        // Recommended heading.
                        Item {
                            objectName: "zdRecommend"
                            visible: root.home.grid.videos.count > 0
                            x: 60 * root.s
                            width: parent.width - 120 * root.s
                            height: 44 * root.s
                            Row {
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 10 * root.s
                                Rectangle { width: 4 * root.s; height: 22 * root.s; radius: 2; color: ZD.accent }
                                VText { content: "تەۋسىيە قىلىنغان"; size: 20; font.bold: true; color: ZD.white }
                            }
                            ZDCardFocus {
                                objectName: "zdMore"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: moreRow.implicitWidth + 24 * root.s
                                height: 38 * root.s
                                onTap: root.home.grid.onCategoryTap(0)
                                Row {
                                    id: moreRow
                                    anchors.centerIn: parent
                                    spacing: 4 * root.s
                                    VText { anchors.verticalCenter: parent.verticalCenter; content: "تېخىمۇ كۆپ"; size: 15; color: ZD.textSecondary }
                                    VIcon { anchors.verticalCenter: parent.verticalCenter; name: "chevron_left"; size: 20 * root.s; color: ZD.textSecondary }
                                }
                            }
                        }

                        // One row of the grid.
                        Row {
                            objectName: "zdHomeRow"
                            anchors.left: parent.left
                            anchors.leftMargin: 60 * root.s
                            spacing: 10 * root.s
                            Repeater {
                                model: root.home.grid.homeRow
                                delegate: ZDVideoCard {
                                    id: rowCard
                                    required property int index
                                    required property string vodName
                                    required property string vodPic
                                    required property string startTag
                                    required property string endTag
                                    objectName: "zdRowCard" + rowCard.index
                                    width: 214 * root.s
                                    height: 280 * root.s
                                    posterUrl: rowCard.vodPic
                                    title: rowCard.vodName
                                    startTag: rowCard.startTag
                                    endTag: rowCard.endTag
                                    onTap: root.home.grid.openVideo(rowCard.index)
                                    onActiveFocusChanged: if (activeFocus) root.home.cardFocused(rowCard.index)
                                }
                            }
                        }
                    }
                }

                // Category view: the full grid, paged by scrolling and by focus.
                GridView {
                    id: fullGrid
                    objectName: "zdGrid"
                    visible: !root.home.grid.homeView && root.home.grid.videos.count > 0
                    anchors.fill: parent
                    anchors.leftMargin: 60 * root.s
                    anchors.rightMargin: 50 * root.s
                    anchors.topMargin: 10 * root.s
                    anchors.bottomMargin: 10 * root.s
                    cellWidth: 224 * root.s
                    cellHeight: 290 * root.s
                    clip: true
                    keyNavigationEnabled: false
                    model: root.home.grid.videos
                    onContentYChanged: root.home.place.gridOffset = contentY - originY
                    // The state asks for the next page at once while nothing can be scrolled.
                    onContentHeightChanged: if (visible) root.home.grid.reportGridExtent(contentHeight, height)
                    onHeightChanged: if (visible) root.home.grid.reportGridExtent(contentHeight, height)
                    onVisibleChanged: if (visible) root.home.grid.reportGridExtent(contentHeight, height)
                    onMovementEnded: root.home.grid.scrollEnded(contentHeight, height, contentY - originY)
                    NumberAnimation on contentY {
                        id: gridScroll
                        running: false
                        duration: 250
                        easing.type: Easing.OutCubic
                    }
                    delegate: Item {
                        id: cell
                        required property int index
                        required property string vodName
                        required property string vodPic
                        required property string startTag
                        required property string endTag
                        width: fullGrid.cellWidth
                        height: fullGrid.cellHeight
                        ZDVideoCard {
                            objectName: "zdCard" + cell.index
                            width: 214 * root.s
                            height: 280 * root.s
                            posterUrl: cell.vodPic
                            title: cell.vodName
                            startTag: cell.startTag
                            endTag: cell.endTag
                            onTap: root.home.grid.openVideo(cell.index)
                            onActiveFocusChanged: if (activeFocus) {
                                fullGrid.positionViewAtIndex(cell.index, GridView.Contain)
                                root.home.cardFocused(cell.index)
                            }
                        }
                    }
                }
            }
        }
    }
}
