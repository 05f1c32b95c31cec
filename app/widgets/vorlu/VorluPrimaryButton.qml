pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// The main call to action: an accent gradient with the icon and label. Enabled exactly when
// `tappable`: then fully opaque with the glow; otherwise at 45 % without glow, ignoring taps.
Item {
    id: root

    property string label
    property string icon
    property bool tappable: false
    property color foreground: VorluColors.onAccent

    signal tapped()

    implicitWidth: row.implicitWidth + 32
    // The callers set `height`.
    implicitHeight: 48
    opacity: root.tappable ? 1 : 0.45

    VorluGlow {
        objectName: "glow"
        visible: root.tappable
        shadowColor: VorluColors.accent
        shadowOpacity: 0.28
        blur: 18
        offsetY: 6
        boxRadius: 14
    }
    Rectangle {
        objectName: "fill"
        anchors.fill: parent
        radius: 14
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: VorluColors.accent }
            GradientStop { position: 1; color: VorluColors.accentDeep }
        }
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        VIcon {
            visible: root.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: 20
            color: root.foreground
        }
        VorluText {
            anchors.verticalCenter: parent.verticalCenter
            content: root.label
            size: 15
            font.weight: Font.Bold
            color: root.foreground
            maximumLineCount: 1
            wrapMode: Text.NoWrap
        }
    }
    MouseArea {
        objectName: "tapArea"
        anchors.fill: parent
        enabled: root.tappable
        onClicked: root.tapped()
    }
}
