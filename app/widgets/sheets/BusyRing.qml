import QtQuick
import Vorlu.Widgets

// A small turning ring in the accent colour (stroke 2): work in progress in the searches.
Item {
    id: root
    objectName: "busyRing"

    property color color: ZD.accent
    property real stroke: 2

    implicitWidth: 16
    implicitHeight: 16

    Canvas {
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = root.stroke
            ctx.strokeStyle = root.color
            ctx.lineCap = "round"
            ctx.beginPath()
            const r = Math.min(width, height) / 2 - root.stroke / 2
            ctx.arc(width / 2, height / 2, r, 0, Math.PI * 1.5)
            ctx.stroke()
        }
    }
    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 1000
        loops: Animation.Infinite
        running: root.visible
    }
}
