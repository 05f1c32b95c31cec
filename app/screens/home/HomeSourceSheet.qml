pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Providers
import Vorlu.Widgets
import Vorlu.Screens

// The source sheet: the sources as read when it opened, two columns of cards, the selected one
// marked; light or dark after the theme. A tap selects the source, closes and reloads.
Popup {
    id: root
    objectName: "sourceSheet"

    property HomeScreenState home
    property var rows: []
    readonly property bool dark: AppTheme.dark
    readonly property color sheetColor: root.dark ? "#151A22" : "#F4F6F9"
    readonly property color inkColor: root.dark ? "#E8EDF2" : "#141A22"
    readonly property color greyColor: root.dark ? "#8B95A5" : "#6A7380"

    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 540
    height: Math.min(frame.implicitHeight, (parent ? parent.height : 960) * 0.72)
    padding: 0
    background: null

    Component.onCompleted: root.rows = root.home ? root.home.sourceRows() : []

    contentItem: Item {
        id: frame
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: head.height + body.implicitHeight + 24
        clip: true

        Rectangle {
            anchors.fill: parent
            anchors.bottomMargin: -24
            radius: 24
            color: root.sheetColor
        }

        Column {
            id: head
            width: parent.width
            Item { width: 1; height: 10 }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40; height: 4; radius: 2
                color: root.dark ? Qt.rgba(1, 1, 1, 0.2) : Qt.rgba(0, 0, 0, 0.2)
            }
            Item {
                width: parent.width
                height: 64
                Column {
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    VText { content: "مەنبە تاللاش"; size: 17; font.bold: true; color: root.inkColor }
                    VText {
                        objectName: "sourceCount"
                        content: root.rows.length + " مەنبە"
                        size: 12
                        color: root.greyColor
                    }
                }
                Rectangle {
                    objectName: "sourceClose"
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 34; height: 34; radius: 17
                    color: root.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)
                    VIcon { anchors.centerIn: parent; name: "close"; size: 18; color: root.inkColor }
                    InkArea { anchors.fill: parent; radius: 17; onTapped: Navigator.close(root) }
                }
            }
        }

        Item {
            id: body
            anchors.top: head.bottom
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            width: parent.width
            implicitHeight: root.rows.length === 0 ? 160 : grid.contentHeight

            Column {
                objectName: "sourceEmpty"
                visible: root.rows.length === 0
                anchors.centerIn: parent
                spacing: 10
                VIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "cloud_off"; size: 40; color: root.greyColor }
                VText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    content: "مەنبە يوق. تور ۋە ئارقا سەھنىنى تەكشۈرۈڭ"
                    size: 14
                    color: root.greyColor
                }
            }

            GridView {
                id: grid
                objectName: "sourceGrid"
                visible: root.rows.length > 0
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                cellWidth: width / 2
                cellHeight: (cellWidth - 10) / 2.55 + 10
                model: root.rows
                delegate: Item {
                    id: cell
                    required property var modelData
                    required property int index
                    width: grid.cellWidth
                    height: grid.cellHeight
                    HomeSourceCard {
                        objectName: "sourceCard" + cell.index
                        x: 5; y: 5
                        width: cell.width - 10
                        height: cell.height - 10
                        name: cell.modelData.name
                        position: cell.index
                        selected: cell.modelData.selected
                        dark: root.dark
                        onTapped: {
                            const home = root.home
                            const row = cell.index
                            Navigator.close(root)
                            home.chooseSource(row)
                        }
                    }
                }
            }
        }
    }
}
