pragma ComponentBehavior: Bound
import QtQuick

// Nine pulsing placeholder cells in the grid's own arrangement, shown while the first list
// loads with nothing to show.
Grid {
    id: root
    objectName: "gridSkeleton"

    property real cellWidth: 100
    property real value: 0.35

    columns: 3
    spacing: 8

    SequentialAnimation on value {
        loops: Animation.Infinite
        NumberAnimation { from: 0.35; to: 0.75; duration: 1200 }
        NumberAnimation { from: 0.75; to: 0.35; duration: 1200 }
    }

    Repeater {
        model: 9
        delegate: Column {
            id: cell
            required property int index
            width: root.cellWidth
            height: root.cellWidth / 0.62
            spacing: 6
            Rectangle {
                width: parent.width
                height: parent.height - 20
                radius: 10
                color: Qt.rgba(1, 1, 1, 0.1)
                opacity: root.value
            }
            Rectangle {
                width: parent.width * (cell.index % 2 === 0 ? 0.8 : 0.55)
                height: 10
                radius: 5
                anchors.horizontalCenter: parent.horizontalCenter
                color: Qt.rgba(1, 1, 1, 0.1)
                opacity: root.value
            }
        }
    }
}
