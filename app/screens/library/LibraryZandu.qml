pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Widgets
import Vorlu.Screens

// The landscape favourites or history page: the Zandu top bar (back, search, mine; the clear
// button while there are entries), a divider, then a spinner, the empty text or the poster
// grid. A long press on a card asks to delete it; the remote can only clear all.
FocusScope {
    id: root
    objectName: "libraryZandu"

    property QtObject page
    property bool history: false
    readonly property real s: ZD.scale

    Rectangle {
        anchors.fill: parent
        color: ZD.bg
    }

    ZDScaled {
        anchors.fill: parent

        Column {
            anchors.fill: parent

            ZDPageTopBar {
                id: topBar
                objectName: "libraryTopBar"
                width: parent.width
                title: root.page.sourceTitle
                onBack: Navigator.pop()
                onSearch: root.page.openSearch()
                onMine: root.page.openProfile()
                ZDCardFocus {
                    objectName: "libraryClear"
                    visible: root.page.hasItems
                    radius: 12
                    focusScale: 1.06
                    width: clearText.implicitWidth + 32 * root.s
                    height: 50 * root.s
                    onTap: root.page.confirmClear()
                    VText {
                        id: clearText
                        anchors.centerIn: parent
                        content: root.history ? "خاتىرىنى يۇيۇش" : "ساقلانمىنى يۇيۇش"
                        size: 24
                        color: ZD.white
                    }
                }
            }
            ZDDivider {
                width: parent.width
            }

            Item {
                id: body
                width: parent.width
                height: parent.height - topBar.height - 1
                BusyIndicator {
                    anchors.centerIn: parent
                    running: root.page.loading
                    visible: running
                }
                VText {
                    objectName: "libraryEmpty"
                    anchors.centerIn: parent
                    visible: !root.page.loading && !root.page.hasItems
                    content: root.history ? "كۆرۈش تارىخى يوق" : "ساقلىغان يوق"
                    size: 26
                    color: ZD.textSecondary
                }
                GridView {
                    id: grid
                    objectName: "libraryGrid"
                    visible: !root.page.loading && root.page.hasItems
                    anchors.fill: parent
                    anchors.leftMargin: 60 * root.s
                    anchors.rightMargin: 50 * root.s
                    anchors.topMargin: 10 * root.s
                    anchors.bottomMargin: 10 * root.s
                    cellWidth: 224 * root.s
                    cellHeight: 290 * root.s
                    clip: true
                    keyNavigationEnabled: false
                    model: root.page.items
                    delegate: Item {
                        id: cell
                        required property int index
                        required property string vodName
                        required property string vodPic
                        property string episodeTitle: ""
                        Component.onCompleted: if (root.history) cell.episodeTitle = root.page.items.get(cell.index, "episodeTitle") || ""
                        width: grid.cellWidth
                        height: grid.cellHeight
                        ZDVideoCard {
                            id: card
                            objectName: "libraryCard" + cell.index
                            width: 214 * root.s
                            height: 280 * root.s
                            posterUrl: cell.vodPic
                            title: cell.vodName
                            onTap: root.page.openAt(cell.index)
                            onActiveFocusChanged: if (activeFocus) grid.positionViewAtIndex(cell.index, GridView.Contain)
                            TapHandler {
                                objectName: "libraryLongPress"
                                onLongPressed: root.page.confirmDelete(cell.index)
                            }
                        }
                        // The episode label, over the title band (36·s above the card's bottom, and
                        // clear of the title line where that stands higher); it takes no pointer input.
                        Rectangle {
                            objectName: "libraryEpisode"
                            visible: root.history && cell.episodeTitle !== ""
                            x: 8 * root.s
                            width: card.width - 16 * root.s
                            y: Math.min(card.height - 36 * root.s, card.titleLineTop - 4 * root.s) - height
                            height: 30 * root.s
                            radius: 8 * root.s
                            color: Qt.rgba(0, 0, 0, 0.6)
                            VText {
                                anchors.centerIn: parent
                                width: Math.min(implicitWidth, parent.width - 12 * root.s)
                                content: cell.episodeTitle
                                isolate: true
                                size: 20
                                color: ZD.textOnScrim
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                }
            }
        }
    }
}
