pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Vorlu.Widgets

// A pulsing dot: its value runs 0 ↔ 1 over 1100 ms, linearly, while the dot is shown (not
// when hidden or when its page is covered); the disc and its glow follow the value.
Item {
    id: root

    property real size: 6
    property color color: VorluColors.live
    property real value: 0
    readonly property real discOpacity: 0.35 + 0.65 * root.value

    implicitWidth: root.size
    implicitHeight: root.size

    SequentialAnimation on value {
        id: pulse
        objectName: "pulse"
        loops: Animation.Infinite
        running: root.visible
        NumberAnimation { from: 0; to: 1; duration: 1100; easing.type: Easing.Linear }
        NumberAnimation { from: 1; to: 0; duration: 1100; easing.type: Easing.Linear }
    }

    RectangularGlow {
        objectName: "glow"
        anchors.fill: parent
        anchors.margins: -1
        glowRadius: 6
        spread: 0
        cornerRadius: root.size / 2 + 1 + glowRadius
        color: VorluColors.alpha(root.color, root.discOpacity * 0.45)
    }
    Rectangle {
        objectName: "disc"
        anchors.fill: parent
        radius: width / 2
        color: VorluColors.alpha(root.color, root.discOpacity)
    }
}
