pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// A row of the Zandu sidebar: selected rows take the accent gradient and dark ink; a focused
// row that is not selected shows an accent border and glow (150 ms, ease-out-cubic). Every
// focused row wears the focus ring, so the focused selected row differs from its resting look.
FocusFrame {
    id: root

    property string icon
    property string label
    property bool selected: false
    readonly property bool focused: root.activeFocus
    readonly property real s: ZD.scale

    signal tap()
    onActivated: root.tap()

    implicitHeight: 48 * root.s
    implicitWidth: 220 * root.s

    FocusGlow {
        objectName: "glow"
        color: root.selected || !root.focused ? ZD.accentAt(0.45) : ZD.accentAt(0.30)
        blur: 14 * root.s
        spreadPx: 1 * root.s
        boxRadius: 14 * root.s
        opacity: root.focused ? 1 : 0
    }
    GradientBox {
        objectName: "fill"
        anchors.fill: parent
        radius: 14 * root.s
        from: ZD.accent
        to: ZD.sideGradientEnd
        shown: root.selected
    }
    Rectangle {
        objectName: "border"
        anchors.fill: parent
        radius: 14 * root.s
        color: "transparent"
        border.width: 1.5
        border.color: root.focused && !root.selected ? ZD.accentAt(0.8) : "transparent"
        Behavior on border.color { ColorAnimation { duration: 150; easing.type: Easing.OutCubic } }
    }
    FocusRing {
        shown: root.focused
        radius: 14 * root.s
        lineWidth: 2 * root.s
    }
    Row {
        anchors.fill: parent
        anchors.leftMargin: 14 * root.s
        anchors.rightMargin: 14 * root.s
        spacing: 10 * root.s
        VIcon {
            id: icon
            name: root.icon
            size: 24 * root.s
            color: root.selected ? ZD.sideInk : root.focused ? ZD.accent : ZD.textSecondary
            anchors.verticalCenter: parent.verticalCenter
        }
        VText {
            objectName: "label"
            width: parent.width - icon.width - parent.spacing
            content: root.label
            size: 24
            elide: Text.ElideRight
            maximumLineCount: 1
            font.weight: root.selected || root.focused ? Font.Bold : Font.Normal
            color: root.selected ? ZD.sideInk : root.focused ? ZD.white : ZD.textSecondary
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
