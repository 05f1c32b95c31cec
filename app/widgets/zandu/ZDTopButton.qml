pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// A button of the Zandu top bar: icon and label in ZD.white on a button frame (radius 5,
// 6·s × 2·s inside, 20·s on its left side only, no background).
ZDButtonFocus {
    id: root

    property string icon
    property bool outlined: false
    property string label
    readonly property real s: ZD.scale

    radius: 5
    horizontalPadding: 6 * root.s
    verticalPadding: 2 * root.s
    leftMargin: 20 * root.s

    Row {
        height: 32 * root.s
        spacing: 5 * root.s
        VIcon {
            name: root.icon
            outlined: root.outlined
            size: 24 * root.s
            color: ZD.white
            anchors.verticalCenter: parent.verticalCenter
        }
        VText {
            content: root.label
            size: 28
            color: ZD.white
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
