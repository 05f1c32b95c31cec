pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Widgets
import Vorlu.Screens

// The fallback search dialog: a header with the keyword, the live status and the close button
// (focused at open), then the related results as a poster grid (5 columns in landscape, 3
// otherwise) with the more button, or the empty state. A pick closes it with that title. Opened
// by showSourceFallbackSheet on the navigator; the search itself is SourceFallbackSearch.
Dialog {
    id: root
    objectName: "sourceFallbackSheet"

    property string keyword
    property string currentSourceApi
    property string currentSourceName
    property ScreenContext context

    readonly property real areaWidth: parent ? parent.width : 1280
    readonly property real areaHeight: parent ? parent.height : 720
    readonly property bool landscape: ZD.isZanduModeFor(root.areaWidth, root.areaHeight)
    readonly property real sideInset: root.landscape ? 48 : 12
    readonly property real endInset: root.landscape ? 24 : 40
    readonly property int columns: root.landscape ? 5 : 3
    readonly property bool hasResults: search.results.count > 0

    // Down from the header enters the grid at the first other source's card, not at the card
    // nearest the close button (which may be the failed source's own).
    function enterGrid() {
        const index = search.results.firstOtherIndex()
        if (index < 0)
            return false
        grid.positionViewAtIndex(index, GridView.Contain)
        const cell = grid.itemAtIndex(index)
        if (!cell)
            return false
        cell.focusCard.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    function pick(index) {
        const vod = search.results.vodAt(index)
        if (root.visible && vod)
            Navigator.close(root, vod)
    }

    width: Math.min(900, root.areaWidth - 2 * root.sideInset)
    height: Math.min(root.areaHeight - 2 * root.endInset, content.implicitHeight)
    x: (root.areaWidth - root.width) / 2
    y: (root.areaHeight - root.height) / 2
    padding: 0
    background: Rectangle {
        color: "#101114"
        radius: 14
    }

    onOpened: closeButton.forceActiveFocus()

    contentItem: FocusScope {
        id: content
        focus: true
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: header.height + divider.height + body.implicitHeight

        SourceFallbackSearch {
            id: search
            objectName: "fallbackSearch"
            keyword: root.keyword
            currentSourceApi: root.currentSourceApi
            currentSourceName: root.currentSourceName
        }

        Item {
            id: header
            objectName: "fallbackHeader"
            width: parent.width
            height: headerRow.implicitHeight + 14 + 12

            Row {
                id: headerRow
                // Physical sides: 18 at the left, 8 at the right.
                x: 18
                y: 14
                width: parent.width - 18 - 8
                spacing: 0

                VIcon {
                    name: "travel_explore"
                    size: 20
                    color: ZD.accent
                    anchors.verticalCenter: parent.verticalCenter
                }
                Item {
                    width: 10
                    height: 1
                }
                Column {
                    width: headerRow.width - 20 - 10 - closeButton.width
                           - (spinner.visible ? spinner.width + 10 : 0)
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    VText {
                        objectName: "fallbackTitle"
                        width: parent.width
                        content: search.titleText
                        size: 15
                        font.bold: true
                        color: "white"
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    VText {
                        objectName: "fallbackStatus"
                        width: parent.width
                        content: search.statusText
                        size: 12
                        color: Qt.rgba(1, 1, 1, 0.54)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                Item {
                    visible: spinner.visible
                    width: 10
                    height: 1
                }
                Spinner {
                    id: spinner
                    objectName: "fallbackSpinner"
                    visible: search.searching
                    width: 16
                    height: 16
                    stroke: 2
                    anchors.verticalCenter: parent.verticalCenter
                }
                FocusFrame {
                    id: closeButton
                    objectName: "fallbackClose"
                    width: 40
                    height: 40
                    anchors.verticalCenter: parent.verticalCenter
                    onActivated: Navigator.close(root)
                    Keys.onDownPressed: (event) => { event.accepted = root.enterGrid() }
                    Rectangle {
                        anchors.fill: parent
                        radius: 20
                        color: closeButton.pressed ? Qt.rgba(1, 1, 1, 0.12) : "transparent"
                        border.width: closeButton.activeFocus ? 2 : 0
                        border.color: ZD.accent
                    }
                    VIcon {
                        anchors.centerIn: parent
                        name: "close"
                        size: 22
                        color: Qt.rgba(1, 1, 1, 0.54)
                    }
                }
            }
        }

        Rectangle {
            id: divider
            anchors.top: header.bottom
            width: parent.width
            height: 1
            color: Qt.rgba(1, 1, 1, 0.12)
        }

        Item {
            id: body
            anchors.top: divider.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            implicitHeight: root.hasResults ? grid.contentHeight + 28 + (more.visible ? more.height + 8 : 0)
                                            : emptyBox.height

            GridView {
                id: grid
                objectName: "fallbackGrid"
                visible: root.hasResults
                x: 14
                y: 14
                width: parent.width - 28 + 10
                height: parent.height - 28 - (more.visible ? more.height + 8 : 0)
                readonly property real cardWidth: (parent.width - 28 - 10 * (root.columns - 1)) / root.columns
                readonly property real cardHeight: grid.cardWidth / 0.58
                cellWidth: grid.cardWidth + 10
                cellHeight: grid.cardHeight + 12
                clip: true
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                model: search.results
                delegate: Item {
                    id: cell
                    required property int index
                    required property string vodName
                    required property string vodPic
                    required property string remarks
                    required property string sourceName
                    required property bool exact
                    required property bool current
                    readonly property Item focusCard: card
                    width: grid.cellWidth
                    height: grid.cellHeight

                    TvFocusable {
                        id: card
                        objectName: "fallbackCard" + cell.index
                        width: grid.cardWidth
                        height: grid.cardHeight
                        focusScale: 1.04
                        borderWidth: 2
                        borderColor: ZD.accent
                        radius: 8
                        onTap: root.pick(cell.index)

                        Item {
                            anchors.fill: parent
                            Item {
                                id: posterArea
                                // Badges sit at physical corners.
                                LayoutMirroring.enabled: false
                                LayoutMirroring.childrenInherit: true
                                width: parent.width
                                height: parent.height - 5 - nameText.height

                                Rectangle {
                                    anchors.fill: parent
                                    radius: 8
                                    color: "#23252B"
                                    visible: poster.status === Image.Loading
                                }
                                Rectangle {
                                    objectName: "placeholder"
                                    anchors.fill: parent
                                    radius: 8
                                    color: "#1A1C21"
                                    visible: cell.vodPic === "" || poster.status === Image.Error
                                    VIcon {
                                        anchors.centerIn: parent
                                        name: "movie"
                                        size: 26
                                        color: Qt.rgba(1, 1, 1, 0.24)
                                    }
                                }
                                Image {
                                    id: poster
                                    anchors.fill: parent
                                    source: NetImage.source(cell.vodPic)
                                    sourceSize.width: ZD.posterDecodeWidth(360)
                                    fillMode: Image.PreserveAspectCrop
                                    asynchronous: true
                                    visible: poster.status === Image.Ready
                                }
                                Rectangle {
                                    objectName: "sourceBadge"
                                    x: 4
                                    y: 4
                                    width: Math.min(sourceText.implicitWidth + 10, parent.width - 8)
                                    height: sourceText.implicitHeight + 2
                                    radius: 4
                                    color: Qt.rgba(0, 0, 0, 0.62)
                                    VText {
                                        id: sourceText
                                        x: 5
                                        width: parent.width - 10
                                        anchors.verticalCenter: parent.verticalCenter
                                        content: cell.current ? "نۆۋەتتىكى مەنبە" : cell.sourceName
                                        isolate: true
                                        size: 9
                                        color: cell.current ? "#FFAB40" : ZD.accent
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                }
                                Rectangle {
                                    objectName: "remarksBadge"
                                    visible: cell.remarks !== ""
                                    anchors.right: parent.right
                                    anchors.bottom: parent.bottom
                                    anchors.margins: 4
                                    width: Math.min(remarksText.implicitWidth + 8, parent.width / 2)
                                    height: remarksText.implicitHeight + 2
                                    radius: 4
                                    color: Qt.rgba(0, 0, 0, 0.62)
                                    VText {
                                        id: remarksText
                                        x: 4
                                        width: parent.width - 8
                                        anchors.verticalCenter: parent.verticalCenter
                                        content: cell.remarks
                                        isolate: true
                                        size: 9
                                        color: Qt.rgba(1, 1, 1, 0.7)
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                }
                                Rectangle {
                                    objectName: "relatedBadge"
                                    visible: !cell.exact
                                    anchors.left: parent.left
                                    anchors.bottom: parent.bottom
                                    anchors.margins: 4
                                    width: relatedText.implicitWidth + 8
                                    height: relatedText.implicitHeight + 2
                                    radius: 4
                                    color: Qt.rgba(1, 0.596, 0, 0.75)
                                    VText {
                                        id: relatedText
                                        anchors.centerIn: parent
                                        content: "ئوخشاش"
                                        size: 9
                                        color: "white"
                                    }
                                }
                            }
                            // Inset from the card's edges, where the focus border lies.
                            VText {
                                id: nameText
                                objectName: "fallbackName"
                                anchors.bottom: parent.bottom
                                x: 6
                                width: parent.width - 12
                                height: Math.ceil(nameMetrics.height * 2)
                                content: cell.vodName
                                isolate: true
                                size: 12
                                color: "white"
                                wrapMode: Text.Wrap
                                elide: Text.ElideRight
                                maximumLineCount: 2
                                FontMetrics {
                                    id: nameMetrics
                                    font: nameText.font
                                }
                            }
                        }
                    }
                }
            }

            FocusFrame {
                id: more
                objectName: "fallbackMore"
                visible: root.hasResults && search.hasRemaining
                enabled: !search.searching
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                width: moreRow.implicitWidth + 24
                height: 36
                opacity: more.enabled ? 1 : 0.5
                onActivated: search.searchNextBatch()
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: more.pressed ? ZD.accentAt(0.18) : "transparent"
                    border.width: more.activeFocus ? 2 : 0
                    border.color: ZD.accent
                }
                Row {
                    id: moreRow
                    anchors.centerIn: parent
                    spacing: 4
                    VIcon {
                        name: "expand_more"
                        size: 18
                        color: ZD.accent
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    VText {
                        content: search.moreText
                        size: 12
                        color: ZD.accent
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            Item {
                id: emptyBox
                objectName: "fallbackEmpty"
                visible: !root.hasResults
                width: parent.width
                height: root.landscape ? 220 : 260

                VText {
                    objectName: "fallbackWaiting"
                    visible: search.searching
                    anchors.centerIn: parent
                    content: search.emptyText
                    size: 14
                    color: Qt.rgba(1, 1, 1, 0.38)
                }
                Column {
                    visible: !search.searching
                    anchors.centerIn: parent
                    spacing: 12
                    VIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "search_off"
                        size: 42
                        color: Qt.rgba(1, 1, 1, 0.24)
                    }
                    VText {
                        objectName: "fallbackEmptyText"
                        anchors.horizontalCenter: parent.horizontalCenter
                        content: search.emptyText
                        size: 14
                        color: Qt.rgba(1, 1, 1, 0.54)
                    }
                    VButton {
                        objectName: "fallbackEmptyAction"
                        anchors.horizontalCenter: parent.horizontalCenter
                        label: search.emptyActionText
                        icon: search.hasRemaining ? "search" : ""
                        size: 14
                        textColor: search.hasRemaining ? "black" : ZD.accent
                        background: search.hasRemaining ? ZD.accent : "transparent"
                        onActivated: search.emptyAction()
                    }
                }
            }
        }
    }
}
