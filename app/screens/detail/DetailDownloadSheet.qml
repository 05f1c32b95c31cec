pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vorlu.Nav
import Vorlu.Widgets
import Vorlu.Screens

// The download sheet: the episodes of the selected play line, the current one in the accent;
// a row closes the sheet with its index. Back, a tap outside and the close button close it
// with nothing.
Drawer {
    id: root
    objectName: "detailDownloadSheet"

    required property DetailScreenState detail

    edge: Qt.BottomEdge
    width: parent ? parent.width : 540
    height: column.implicitHeight + 32
    padding: 0
    dim: true
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }

    background: Item {
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + 16
            radius: 16
            color: "#151A22"
        }
    }

    contentItem: FocusScope {
        focus: true
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        Column {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 8

            Item {
                width: parent.width
                height: 40
                VText {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    content: "چۈشۈرمەكچى بولغان قىسىم"
                    size: 18
                    font.bold: true
                    color: "white"
                }
                VButton {
                    objectName: "downloadClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "close"
                    textColor: "#8B95A5"
                    onActivated: Navigator.close(root)
                }
            }

            ListView {
                id: list
                objectName: "downloadList"
                width: parent.width
                height: Math.min(contentHeight, 300)
                clip: true
                keyNavigationEnabled: false
                model: root.detail.episodes
                delegate: FocusFrame {
                    id: row
                    required property int index
                    required property string name
                    readonly property bool current: index === root.detail.playback.currentEpisode
                    objectName: "downloadRow" + index
                    width: ListView.view.width
                    height: 48
                    onActivated: Navigator.close(root, row.index)
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: row.activeFocus ? ZD.accentAt(0.12) : "transparent"
                    }
                    VText {
                        anchors.left: parent.left
                        anchors.leftMargin: 4
                        anchors.right: icon.left
                        anchors.verticalCenter: parent.verticalCenter
                        content: row.name
                        isolate: true
                        size: 15
                        elide: Text.ElideRight
                        color: row.current ? ZD.accent : "#C8D0DA"
                    }
                    VIcon {
                        id: icon
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        name: "download"
                        size: 22
                        color: row.current ? ZD.accent : "#8B95A5"
                    }
                }
            }
        }
    }
}
