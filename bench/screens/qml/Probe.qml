import QtQuick

// A small spinning square that keeps the scene drawing every frame.
Item {
    anchors.fill: parent
    Rectangle {
        x: 8
        y: parent.height - 24
        width: 16
        height: 16
        color: "#3EC6E8"
        RotationAnimation on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}
