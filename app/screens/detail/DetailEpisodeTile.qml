pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// One episode tile of the grid and the episode sheet: the current one filled with the accent
// gradient and a glow, bold dark text; the others dark with grey text; the change animates
// over 140 ms. On a TV it is a focus frame growing by 1.05.
TvFocusable {
    id: root

    property string label
    property bool current: false

    focusScale: ZD.isTv ? 1.05 : 1
    borderWidth: ZD.isTv ? 2 : 0
    activeFocusOnTab: ZD.isTv
    radius: 10

    VorluGlow {
        shadowColor: VorluColors.accent
        shadowOpacity: root.current ? 0.35 : 0
        blur: 10
        offsetY: 2
        boxRadius: root.radius
        Behavior on shadowOpacity { NumberAnimation { duration: 140 } }
    }
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: VorluColors.surface
        border.width: 1
        border.color: VorluColors.hairline
    }
    GradientBox {
        anchors.fill: parent
        radius: root.radius
        from: VorluColors.accent
        to: VorluColors.accentDeep
        shown: root.current
        duration: 140
        easingType: Easing.Linear
    }
    VText {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        content: root.label
        isolate: true
        size: 12.5
        font.bold: root.current
        color: root.current ? VorluColors.onAccent : VorluColors.textSecondary
        elide: Text.ElideRight
        maximumLineCount: 1
        Behavior on color { ColorAnimation { duration: 140 } }
    }
}
