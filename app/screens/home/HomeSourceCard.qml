pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// One source of the source sheet: the selected one on an accent gradient with a cloud badge
// and a check; the others with their position. Shrinks a little while pressed.
Item {
    id: root

    property string name
    property int position: 0
    property bool selected: false
    property bool dark: true
    signal tapped()

    scale: ink.pressed ? 0.96 : 1
    Behavior on scale { NumberAnimation { duration: 120 } }

    Rectangle {
        anchors.fill: parent
        radius: 14
        border.width: root.selected ? 1.6 : 1
        border.color: root.selected ? ZD.accent : (root.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.08))
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: root.selected ? ZD.accentAt(0.28) : (root.dark ? Qt.rgba(1, 1, 1, 0.04) : Qt.rgba(0, 0, 0, 0.03)) }
            GradientStop { position: 1; color: root.selected ? ZD.accentAt(0.10) : (root.dark ? Qt.rgba(1, 1, 1, 0.04) : Qt.rgba(0, 0, 0, 0.03)) }
        }
    }

    Rectangle {
        id: badge
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 30; height: 30; radius: 15
        color: root.selected ? ZD.accent : (root.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06))
        VIcon { anchors.centerIn: parent; visible: root.selected; name: "cloud"; size: 16; color: "#000000" }
        VText {
            anchors.centerIn: parent
            visible: !root.selected
            content: String(root.position + 1)
            size: 12
            color: root.dark ? "#C8D0DA" : "#3A4350"
        }
    }

    Column {
        anchors.left: badge.right
        anchors.leftMargin: 8
        anchors.right: check.visible ? check.left : parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        VText {
            width: parent.width
            content: root.name
            isolate: true
            size: 13
            font.weight: root.selected ? Font.Bold : Font.Medium
            color: root.dark ? "#E8EDF2" : "#141A22"
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        VText {
            width: parent.width
            content: root.selected ? "ئىشلىتىلىۋاتىدۇ" : "تېگىپ تاللاڭ"
            size: 11
            color: root.selected ? ZD.accent : "#8B95A5"
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    VIcon {
        id: check
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        visible: root.selected
        name: "check_circle"
        size: 18
        color: ZD.accent
    }

    InkArea {
        id: ink
        anchors.fill: parent
        radius: 14
        onTapped: root.tapped()
    }
}
