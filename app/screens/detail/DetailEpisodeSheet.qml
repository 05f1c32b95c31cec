pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Vorlu.Nav
import Vorlu.Widgets
import Vorlu.Screens

// The sheet of all episodes: at most 0.68 of the height over a dim barrier, a grid of five
// columns; a tile closes the sheet with its index.
Drawer {
    id: root
    objectName: "detailEpisodeSheet"

    required property DetailScreenState detail

    edge: Qt.BottomEdge
    width: parent ? parent.width : 540
    height: Math.min(shell.implicitHeight, (parent ? parent.height : 960) * 0.68)
    padding: 0
    dim: true
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }
    background: Item {}

    contentItem: FocusScope {
        focus: true
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        VorluSheetShell {
            id: shell
            anchors.fill: parent
            icon: "playlist_play"
            title: "قىسىملار · " + root.detail.episodeCount

            Flickable {
                id: flick
                objectName: "episodeSheetGrid"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: grid.height
                implicitHeight: grid.height
                contentHeight: grid.height
                clip: true
                Grid {
                    id: grid
                    readonly property real tileWidth: (flick.width - 4 * 8) / 5
                    width: flick.width
                    columns: 5
                    spacing: 8
                    Repeater {
                        model: root.detail.episodes
                        delegate: DetailEpisodeTile {
                            required property int index
                            required property string tileLabel
                            objectName: "sheetTile" + index
                            width: grid.tileWidth
                            height: grid.tileWidth / 1.85
                            label: tileLabel
                            current: index === root.detail.playback.currentEpisode
                            onTap: Navigator.close(root, index)
                        }
                    }
                }
            }
        }
    }
}
