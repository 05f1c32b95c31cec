pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Vorlu.Widgets

// An indeterminate progress ring: a three-quarter arc of `stroke` width turning once a second
// while `running` (and visible).
Item {
    id: root

    property color color: ZD.accent
    property real stroke: 2.5
    property bool running: true

    implicitWidth: 36
    implicitHeight: 36

    Shape {
        id: ring
        anchors.fill: parent
        ShapePath {
            strokeColor: root.color
            strokeWidth: root.stroke
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: Math.max(0, (Math.min(ring.width, ring.height) - root.stroke) / 2)
                radiusY: radiusX
                startAngle: -90
                sweepAngle: 270
            }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: root.running && root.visible
        }
    }
}
