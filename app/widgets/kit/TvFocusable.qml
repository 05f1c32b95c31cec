pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Vorlu.Widgets

// A frame around any content that can take focus. Focused, it shows its border inside its
// edge (the size stays), a glow of the accent at 50 % and grows by focusScale about its
// top-left corner, over 150 ms ease-out; the content is clipped to the rounded corners.
// Return or Select (once per press) and a tap run `tap`; numpad Enter and other keys go on.
FocusFrame {
    id: root

    default property alias content: inner.data
    property real focusScale: 1.05
    property real borderWidth: 2
    property color borderColor: ZD.accent
    property real radius: 8
    // Space between the border and the content.
    property real spacing: 0
    readonly property bool focused: root.activeFocus
    readonly property var easeOut: [0, 0, 0.58, 1, 1, 1]

    signal tap()
    onActivated: root.tap()

    implicitWidth: inner.childrenRect.width + 2 * (root.borderWidth + root.spacing)
    implicitHeight: inner.childrenRect.height + 2 * (root.borderWidth + root.spacing)

    // Chosen as it takes the focus (once its list has scrolled it in): the top-left corner
    // when the grown frame fits there, else a point that keeps it inside the window and the
    // lists that clip it.
    property point growFrom: Qt.point(0, 0)
    function fitGrowth() {
        if (root.focused)
            root.growFrom = ZD.growOrigin(root, root.focusScale, Qt.point(0, 0))
    }
    onFocusedChanged: {
        Qt.callLater(root.fitGrowth)
        root.fittedAt = Qt.point(NaN, NaN)
        root.settling = root.focused
    }
    // A page that takes the focus back while its stack view still slides it in (or has not
    // begun to): fitted again on the drawn frames that show it moved, inside the window.
    property bool settling: false
    property point fittedAt: Qt.point(NaN, NaN)
    Connections {
        target: root.Window.window
        enabled: root.settling
        function onAfterAnimating() {
            const at = root.parent.mapToItem(null, root.x, root.y) // before its own growth
            const win = root.Window.window
            const inside = at.x >= 0 && at.y >= 0 && at.x + root.width <= win.width && at.y + root.height <= win.height
            if (inside && (at.x !== root.fittedAt.x || at.y !== root.fittedAt.y)) {
                root.fittedAt = at
                root.fitGrowth()
            }
        }

    }
    transform: Scale {
        origin.x: root.growFrom.x
        origin.y: root.growFrom.y
        xScale: root.focused ? root.focusScale : 1
        yScale: root.focused ? root.focusScale : 1
        Behavior on xScale { NumberAnimation { duration: 150; easing.type: Easing.Bezier; easing.bezierCurve: root.easeOut } }
        Behavior on yScale { NumberAnimation { duration: 150; easing.type: Easing.Bezier; easing.bezierCurve: root.easeOut } }
    }

    FocusGlow {
        objectName: "glow"
        color: ZD.accentAt(0.5)
        blur: 12
        spreadPx: 1
        boxRadius: root.radius
        easingType: Easing.Bezier
        easingCurve: root.easeOut
        opacity: root.focused ? 1 : 0
    }

    Item {
        id: clipBox
        anchors.fill: parent
        anchors.margins: root.borderWidth + root.spacing
        readonly property real innerRadius: Math.max(0, root.radius - root.borderWidth - root.spacing)
        // Effects need the OpenGL scene graph; the software one shows the content unclipped.
        layer.enabled: clipBox.innerRadius > 0 && GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: clipBox.width
                height: clipBox.height
                radius: clipBox.innerRadius
            }
        }
        Item {
            id: inner
            anchors.fill: parent
        }
    }

    Rectangle {
        objectName: "border"
        anchors.fill: parent
        radius: root.radius
        color: "transparent"
        border.width: root.borderWidth
        border.color: root.focused ? root.borderColor : "transparent"
        Behavior on border.color { ColorAnimation { duration: 150; easing.type: Easing.Bezier; easing.bezierCurve: root.easeOut } }
    }
}
