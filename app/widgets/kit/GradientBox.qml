pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes

// A rounded box filled with a top-left to bottom-right gradient (Rectangle gradients are only
// vertical or horizontal). It fades in and out with `shown`, by opacity: the shapes module keeps
// a texture for every distinct set of stops it ever drew, so the stops must take few values and
// never animate. A control with several filled looks stacks one box per look and fades them.
Shape {
    id: root

    property real radius: 0
    property color from: "transparent"
    property color to: "transparent"
    property bool shown: true
    property int duration: 150
    property int easingType: Easing.OutCubic

    opacity: root.shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: root.duration; easing.type: root.easingType } }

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
