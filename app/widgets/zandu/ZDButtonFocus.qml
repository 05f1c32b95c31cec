pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// Zandu button frame: focused it shows the accent gradient, border and glow (120 ms, linear)
// and the focus ring, which a resting background never has.
// Without an action it still takes the focus and swallows Enter and Select. `padding` lies
// inside the decoration (separately per axis), `margin` and `leftMargin` outside it; leftMargin
// is on the left side only, in either reading direction.
FocusFrame {
    id: root

    default property alias content: inner.data
    property real radius: 12
    property color background: "transparent"
    property real padding: 0
    property real horizontalPadding: root.padding
    property real verticalPadding: root.padding
    property real margin: 0
    property real leftMargin: 0
    readonly property bool focused: root.activeFocus

    signal tap()
    onActivated: root.tap()

    implicitWidth: inner.childrenRect.width + 2 * root.horizontalPadding + 2 * root.margin + root.leftMargin
    implicitHeight: inner.childrenRect.height + 2 * root.verticalPadding + 2 * root.margin

    Item {
        id: frame
        objectName: "decoration"
        // x and width, not anchors: mirrored anchors would move the left margin to the right.
        x: root.margin + root.leftMargin
        y: root.margin
        width: root.width - 2 * root.margin - root.leftMargin
        height: root.height - 2 * root.margin

        FocusGlow {
            objectName: "glow"
            color: ZD.accentAt(0.45)
            blur: 12
            spreadPx: 1
            boxRadius: root.radius
            duration: 120
            easingType: Easing.Linear
            opacity: root.focused ? 1 : 0
        }
        Rectangle {
            anchors.fill: parent
            radius: root.radius
            color: root.background
        }
        GradientBox {
            objectName: "fill"
            anchors.fill: parent
            radius: root.radius
            duration: 120
            easingType: Easing.Linear
            from: ZD.accentAt(0.85)
            to: ZD.accentAt(0.45)
            shown: root.focused
        }
        Rectangle {
            objectName: "border"
            anchors.fill: parent
            radius: root.radius
            color: "transparent"
            border.width: 2
            border.color: root.focused ? ZD.accent : "transparent"
            Behavior on border.color { ColorAnimation { duration: 120 } }
        }
        FocusRing {
            shown: root.focused
            radius: root.radius
            lineWidth: 2 * ZD.scale
            duration: 120
        }
        Item {
            id: inner
            anchors.fill: parent
            anchors.leftMargin: root.horizontalPadding
            anchors.rightMargin: root.horizontalPadding
            anchors.topMargin: root.verticalPadding
            anchors.bottomMargin: root.verticalPadding
        }
    }
}
