import QtQuick
import QtQuick.Shapes

// A rounded box filled with a top-left to bottom-right gradient (Rectangle gradients are only
// vertical or horizontal).
Shape {
    id: root

    property real radius: 0
    property color from: "transparent"
    property color to: "transparent"
    property int duration: 150
    property int easingType: Easing.OutCubic

    Behavior on from { ColorAnimation { duration: root.duration; easing.type: root.easingType } }
    Behavior on to { ColorAnimation { duration: root.duration; easing.type: root.easingType } }

    readonly property real r: Math.min(root.radius, width / 2, height / 2)

    ShapePath {
        strokeWidth: -1
        fillGradient: LinearGradient {
            x1: 0; y1: 0
            x2: root.width; y2: root.height
            GradientStop { position: 0; color: root.from }
            GradientStop { position: 1; color: root.to }
        }
        startX: root.r; startY: 0
        PathLine { x: root.width - root.r; y: 0 }
        PathArc { x: root.width; y: root.r; radiusX: root.r; radiusY: root.r }
        PathLine { x: root.width; y: root.height - root.r }
        PathArc { x: root.width - root.r; y: root.height; radiusX: root.r; radiusY: root.r }
        PathLine { x: root.r; y: root.height }
        PathArc { x: 0; y: root.height - root.r; radiusX: root.r; radiusY: root.r }
        PathLine { x: 0; y: root.r }
        PathArc { x: root.r; y: 0; radiusX: root.r; radiusY: root.r }
    }
}
