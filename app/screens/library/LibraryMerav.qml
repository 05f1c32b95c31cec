pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Widgets
import Vorlu.Screens

// The portrait favourites or history page: an app bar with back and, with entries, "تازىلاش";
// then a spinner, the empty state, the favourites' poster grid or the history's rows. The
// delete buttons delete at once.
Item {
    id: root
    objectName: "libraryMerav"

    property QtObject page
    property bool history: false
    readonly property color inkColor: "#E8EDF2"
    readonly property color greyColor: "#8B95A5"

    Rectangle {
        anchors.fill: parent
        color: "#0B0F14"
    }

    Item {
        id: bar
        width: parent.width
        height: 56
        VorluIconButton {
            objectName: "libraryBack"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            tappable: true
            background: "transparent"
            icon: "arrow_forward"
            onTapped: Navigator.pop()
        }
        VText {
            anchors.left: parent.left
            anchors.leftMargin: 56
            anchors.verticalCenter: parent.verticalCenter
            content: root.history ? "كۆرۈش تارىخى" : "ساقلىغانلىرىم"
            size: 18
            font.bold: true
            color: root.inkColor
        }
        VButton {
            objectName: "libraryClear"
            visible: root.page.hasItems
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            label: "تازىلاش"
            textColor: ZD.accent
            onActivated: root.page.confirmClear()
        }
    }

    Item {
        id: body
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        BusyIndicator {
            anchors.centerIn: parent
            running: root.page.loading
            visible: running
        }
        ZDEmptyState {
            objectName: "libraryEmpty"
            anchors.centerIn: parent
            darkPage: true // the portrait library stays dark in either theme
            visible: !root.page.loading && !root.page.hasItems
            icon: root.history ? "history" : "favorite_border"
            title: root.history ? "كۆرۈش تارىخى يوق" : "ساقلىغان يوق"
            subtitle: root.history ? "كىنو كۆرۈش باشلانسا ساقلىنىدۇ" : "ياقتۇرغان كىنولارنى ساقلاڭ"
        }

        // Favourites: three columns of poster cards.
        GridView {
            id: grid
            objectName: "favoriteGrid"
            visible: !root.history && !root.page.loading && root.page.hasItems
            anchors.fill: parent
            anchors.margins: 12
            readonly property real cell: (width + 10) / 3
            cellWidth: cell
            cellHeight: (cell - 10) / 0.62 + 10
            clip: true
            model: root.history ? null : root.page.items
            delegate: Item {
                id: fav
                required property int index
                required property string vodName
                required property string vodPic
                objectName: "favorite" + fav.index
                width: grid.cellWidth
                height: grid.cellHeight
                Rectangle {
                    id: card
                    width: parent.width - 10
                    height: parent.height - 10
                    radius: 12
                    color: "#161C24"
                    clip: true
                    Rectangle {
                        id: poster
                        width: parent.width
                        height: parent.height - nameText.height - 12
                        color: "#1A212B"
                        VIcon {
                            anchors.centerIn: parent
                            visible: picture.status !== Image.Ready
                            name: "movie"
                            size: 30
                            color: "#4A5360"
                        }
                        Image {
                            id: picture
                            anchors.fill: parent
                            source: NetImage.source(fav.vodPic)
                            sourceSize.width: ZD.posterDecodeWidth(460)
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            visible: status === Image.Ready
                        }
                    }
                    VText {
                        id: nameText
                        anchors.top: poster.bottom
                        anchors.topMargin: 6
                        x: 6
                        width: parent.width - 12
                        content: fav.vodName
                        isolate: true
                        size: 12
                        color: root.inkColor
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    InkArea {
                        anchors.fill: parent
                        radius: 12
                        onTapped: root.page.openAt(fav.index)
                    }
                    // The close button in the card's physical top-right corner.
                    Rectangle {
                        objectName: "favoriteRemove" + fav.index
                        LayoutMirroring.enabled: false
                        x: card.width - width - 6
                        y: 6
                        width: 26; height: 26; radius: 13
                        color: Qt.rgba(0, 0, 0, 0.6)
                        VIcon { anchors.centerIn: parent; name: "close"; size: 16; color: "#FFFFFF" }
                        TapHandler { onTapped: root.page.removeAt(fav.index) }
                    }
                }
            }
        }

        // History: rows of poster, name, episode, watch time and a close icon.
        ListView {
            id: rows
            objectName: "historyList"
            visible: root.history && !root.page.loading && root.page.hasItems
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10
            clip: true
            model: root.history ? root.page.items : null
            delegate: Rectangle {
                id: row
                required property int index
                required property string vodName
                required property string vodPic
                required property string episodeTitle
                required property string watchTime
                objectName: "history" + row.index
                width: rows.width
                height: 96
                radius: 12
                color: "#161C24"
                InkArea {
                    anchors.fill: parent
                    radius: 12
                    onTapped: root.page.openAt(row.index)
                }
                Rectangle {
                    id: thumb
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 60; height: 80; radius: 8
                    color: "#1A212B"
                    clip: true
                    VIcon { anchors.centerIn: parent; visible: still.status !== Image.Ready; name: "movie"; size: 24; color: "#4A5360" }
                    Image {
                        id: still
                        anchors.fill: parent
                        source: NetImage.source(row.vodPic)
                        sourceSize.width: ZD.posterDecodeWidth(120)
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        visible: status === Image.Ready
                    }
                }
                Column {
                    anchors.left: thumb.right
                    anchors.leftMargin: 12
                    anchors.right: remove.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    VText { width: parent.width; content: row.vodName; isolate: true; size: 14; font.bold: true; color: root.inkColor; elide: Text.ElideRight; maximumLineCount: 1 }
                    VText { width: parent.width; content: row.episodeTitle; isolate: true; size: 12; color: root.greyColor; elide: Text.ElideRight; maximumLineCount: 1 }
                    // The watch time as a left-to-right island inside the right-to-left row.
                    VText { objectName: "watchTime"; ltr: true; content: row.watchTime; size: 11; color: root.greyColor }
                }
                VorluIconButton {
                    id: remove
                    objectName: "historyRemove" + row.index
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    tappable: true
                    background: "transparent"
                    icon: "close"
                    onTapped: root.page.removeAt(row.index)
                }
            }
        }
    }
}
