pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// The mark of the focused control: a line along the control's rounded edge, inside its bounds,
// in the palette's primary ink (light on the dark palette, dark on the light one), so it shows
// on an accent fill and on a selected control as well as on the page. Only the focused state
// draws it; selected and filled controls never do.
Rectangle {
    id: root
    objectName: "focusRing"

    property bool shown: false
    // Never thinner than 2 px: a hairline on a small window would not read as a mark.
    property real lineWidth: 2
    property int duration: 150

    anchors.fill: parent
    color: "transparent"
    border.width: Math.max(2, Math.round(root.lineWidth))
    border.color: ZD.white
    opacity: root.shown ? 1 : 0
    visible: root.opacity > 0
    Behavior on opacity { NumberAnimation { duration: root.duration; easing.type: Easing.OutCubic } }
}
