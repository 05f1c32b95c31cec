pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// A selectable chip. Selected: a left-to-right gradient of `color`, a border, the glow and
// dark bold text; not selected: the raised surface with a hairline and secondary text. The
// look follows `selected` over 160 ms; the whole chip takes the tap.
Item {
    id: root

    property string label
    property bool selected: false
    property color color: VorluColors.accent
    property real paddingH: 14
    property real paddingV: 6
    property real fontSize: 11.5

    signal tapped()

    implicitWidth: text.implicitWidth + 2 * root.paddingH
    implicitHeight: text.implicitHeight + 2 * root.paddingV

    property color fromColor: root.selected ? root.color : VorluColors.surface
    property color toColor: root.selected ? VorluColors.alpha(root.color, 0.72) : VorluColors.surface
    property color edgeColor: root.selected ? VorluColors.alpha(root.color, 0.9) : VorluColors.hairline
    Behavior on fromColor { ColorAnimation { duration: 160 } }
    Behavior on toColor { ColorAnimation { duration: 160 } }
    Behavior on edgeColor { ColorAnimation { duration: 160 } }

    VorluGlow {
        objectName: "glow"
        shadowColor: root.color
        shadowOpacity: 0.22
        blur: 12
        offsetY: 3
        boxRadius: Math.min(30, root.height / 2)
        opacity: root.selected ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 160 } }
    }
    Rectangle {
        objectName: "fill"
        anchors.fill: parent
        radius: Math.min(30, root.height / 2)
        border.width: 1
        border.color: root.edgeColor
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: root.fromColor }
            GradientStop { position: 1; color: root.toColor }
        }
    }
    VorluText {
        id: text
        objectName: "label"
        anchors.centerIn: parent
        content: root.label
        isolate: true
        size: root.fontSize
        font.weight: root.selected ? Font.Bold : Font.Medium
        color: root.selected ? "#DE000000" : VorluColors.textSecondary
        maximumLineCount: 1
        wrapMode: Text.NoWrap
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.tapped()
    }
}
