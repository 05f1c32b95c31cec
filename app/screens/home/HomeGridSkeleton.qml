pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Screens

// Nine pulsing placeholder cells in the grid's own arrangement, shown while the first list
// loads with nothing to show: white blocks and bars at the pulse's opacity. The pulse (0.35 to
// 0.75 and back, 1200 ms each way) moves in 60 ms steps, and only while the skeleton is shown.
Grid {
    id: root
    objectName: "gridSkeleton"

    property real cellWidth: 100
    readonly property real value: pulse.value

    columns: 3
    spacing: 8

    HomeStepper {
        id: pulse
        durationMs: 2400
        stepMs: 60
        from: 0.35
        to: 0.75
        bounce: true
        running: root.visible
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
                objectName: "skeletonBlock"
                color: "white"
                opacity: root.value
            }
            Rectangle {
                width: parent.width * (cell.index % 2 === 0 ? 0.8 : 0.55)
                height: 10
                radius: 5
                anchors.horizontalCenter: parent.horizontalCenter
                objectName: "skeletonBar"
                color: "white"
                opacity: root.value
            }
        }
    }
}
