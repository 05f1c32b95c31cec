pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// Zandu card frame: focused it grows by focusScale from its top-left corner (or from the point
// that keeps the grown frame inside the window and its clipping lists), fills with the accent
// at 20 %, shows a 3·s accent border, a glow and the focus ring (150 ms, ease-out-cubic).
FocusFrame {
    id: root

    default property alias content: inner.data
    property real radius: 12
    property color background: "transparent"
    property bool hasBackground: false
    property real focusScale: 1.05
    // The point the focused frame grows from, in the frame's own coordinates (top-left unless
    // the caller's layout has room only on both sides, e.g. a row as wide as its panel).
    property real scaleOriginX: 0
    property real scaleOriginY: 0
    property real margin: 0
    readonly property bool focused: root.activeFocus
    readonly property real s: ZD.scale

    signal tap()
    onActivated: root.tap()

    implicitWidth: inner.childrenRect.width + 2 * root.margin
    implicitHeight: inner.childrenRect.height + 2 * root.margin

    Item {
        id: frame
        anchors.fill: parent
        anchors.margins: root.margin
        // Where it grows from, chosen as it takes the focus (once its list has scrolled it in):
        // the caller's corner when the grown frame fits there, else a point that keeps it
        // inside the window and the lists that clip it.
        property point growFrom: Qt.point(root.scaleOriginX, root.scaleOriginY)
        function fitGrowth() {
            if (root.focused)
                frame.growFrom = ZD.growOrigin(frame, root.focusScale, Qt.point(root.scaleOriginX, root.scaleOriginY))
        }
        Connections {
            target: root
            function onFocusedChanged() {
                Qt.callLater(frame.fitGrowth)
                frame.fittedAt = Qt.point(NaN, NaN)
                frame.settling = root.focused
            }
        }
        // A page that takes the focus back while its stack view still slides it in (or has
        // not begun to): fitted again on the drawn frames that show it moved, inside the window.
        property bool settling: false
        property point fittedAt: Qt.point(NaN, NaN)
        Connections {
            target: frame.Window.window
            enabled: frame.settling
            function onAfterAnimating() {
                const at = frame.parent.mapToItem(null, frame.x, frame.y) // before its own growth
                const win = frame.Window.window
                const inside = at.x >= 0 && at.y >= 0 && at.x + frame.width <= win.width && at.y + frame.height <= win.height
                if (inside && (at.x !== frame.fittedAt.x || at.y !== frame.fittedAt.y)) {
                    frame.fittedAt = at
                    frame.fitGrowth()
                }
            }

        }
        transform: Scale {
            origin.x: frame.growFrom.x
            origin.y: frame.growFrom.y
            xScale: root.focused ? root.focusScale : 1
            yScale: root.focused ? root.focusScale : 1
            Behavior on xScale { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
            Behavior on yScale { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        }

        FocusGlow {
            objectName: "glow"
            color: ZD.accentAt(0.45)
            blur: (ZD.lowMemoryTier ? 10 : 18) * root.s
            spreadPx: 1 * root.s
            boxRadius: root.radius + 2
            opacity: root.focused ? 1 : 0
        }
        Rectangle {
            objectName: "fill"
            anchors.fill: parent
            radius: root.radius + 2
            color: root.focused ? ZD.accentFill : (root.hasBackground ? root.background : ZD.cardNormal)
            border.width: 3 * root.s
            border.color: root.focused ? ZD.accent : "transparent"
            Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutCubic } }
            Behavior on border.color { ColorAnimation { duration: 150; easing.type: Easing.OutCubic } }
        }
        FocusRing {
            shown: root.focused
            radius: root.radius + 2
            lineWidth: 2 * root.s
        }
        Item {
            id: inner
            anchors.fill: parent
        }
    }
}
