pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Vorlu.Widgets

// The kit's one shadow behind a rounded box: the colour at `shadowOpacity`, moved `offsetY`
// down, blurred `blur`, no spread. Place it first inside the box's item; it fills its parent.
// (Drawn by the OpenGL scene graph only.)
RectangularGlow {
    id: root

    property color shadowColor: VorluColors.accent
    property real shadowOpacity: 1
    property real offsetY: 0
    property real blur: 0
    property real boxRadius: 0

    anchors.fill: parent
    anchors.topMargin: root.offsetY
    anchors.bottomMargin: -root.offsetY
    glowRadius: root.blur
    spread: 0
    cornerRadius: root.boxRadius + root.glowRadius
    color: VorluColors.alpha(root.shadowColor, root.shadowOpacity)
}
