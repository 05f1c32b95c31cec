pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Vorlu.Widgets

// The tap surface of the kit: a highlight while pressed and a ripple from the press point,
// both clipped to `radius`; `tapped()` on a click. Pointer only: never takes the focus. It
// fills its parent; disabled it neither draws nor takes taps.
Item {
    id: root

    property real radius: 0
    property color splashColor: VorluColors.alpha(VorluColors.accent, 0.08)
    property color highlightColor: VorluColors.alpha(VorluColors.accent, 0.05)
    readonly property bool pressed: area.pressed

    signal tapped()

    anchors.fill: parent
    visible: root.enabled

    MouseArea {
        id: area
        anchors.fill: parent
        onPressed: (mouse) => {
            splash.cx = mouse.x
            splash.cy = mouse.y
            fade.stop()
            splash.opacity = 1
            grow.restart()
        }
        onReleased: fade.restart()
        onCanceled: fade.restart()
        onClicked: root.tapped()
    }

    Rectangle {
        id: maskShape
        width: root.width
        height: root.height
        radius: root.radius
        visible: false
    }

    Item {
        id: surface
        anchors.fill: parent
        clip: root.radius <= 0
        layer.enabled: root.radius > 0 && (area.pressed || grow.running || fade.running)
        layer.effect: OpacityMask { maskSource: maskShape }

        Rectangle {
            objectName: "highlight"
            anchors.fill: parent
            color: root.highlightColor
            opacity: area.pressed ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
        }
        Rectangle {
            id: splash
            objectName: "splash"
            property real cx: 0
            property real cy: 0
            property real reach: 0
            // The farthest corner from the press point.
            readonly property real full: Math.sqrt(Math.pow(Math.max(splash.cx, root.width - splash.cx), 2)
                                                   + Math.pow(Math.max(splash.cy, root.height - splash.cy), 2))
            x: splash.cx - splash.reach
            y: splash.cy - splash.reach
            width: 2 * splash.reach
            height: 2 * splash.reach
            radius: splash.reach
            color: root.splashColor
            opacity: 0
        }
    }

    NumberAnimation {
        id: grow
        target: splash
        property: "reach"
        from: 0
        to: splash.full
        duration: 300
        easing.type: Easing.OutCubic
    }
    NumberAnimation {
        id: fade
        target: splash
        property: "opacity"
        to: 0
        duration: 250
    }
}
