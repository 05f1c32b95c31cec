pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects

// One soft shadow around a rounded box: colour, blur and spread as the focus frames give them.
// (Drawn by the OpenGL scene graph only; the software renderer shows nothing.)
RectangularGlow {
    id: root
    property real blur: 12
    property real spreadPx: 1
    property real boxRadius: 0
    property int duration: 150
    property int easingType: Easing.OutCubic
    property var easingCurve: []
    anchors.fill: parent
    anchors.margins: -root.spreadPx
    glowRadius: root.blur / 2
    spread: 0.2
    cornerRadius: root.boxRadius + root.spreadPx + root.glowRadius
    Behavior on opacity { NumberAnimation { duration: root.duration; easing.type: root.easingType; easing.bezierCurve: root.easingCurve } }
    Behavior on color { ColorAnimation { duration: root.duration; easing.type: root.easingType; easing.bezierCurve: root.easingCurve } }
}
