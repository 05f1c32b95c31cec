pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// One row of the portrait channel list: its number among all channels, the name, the group
// (not on the current row), and LIVE or a play icon at the end.
Rectangle {
    id: row

    required property string name
    required property string group
    required property int number
    required property int position
    required property bool current
    signal tapped(int position)

    height: 54
    radius: 12
    color: row.current ? ZD.accentAt(0.16) : VorluColors.surface
    border.width: 1
    border.color: row.current ? ZD.accentAt(0.6) : VorluColors.hairline
    Behavior on color { ColorAnimation { duration: 160 } }
    Behavior on border.color { ColorAnimation { duration: 160 } }

    Rectangle {
        id: numberBox
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 30; height: 30; radius: 8
        color: row.current ? VorluColors.accent : "#1AFFFFFF"
        VorluText {
            anchors.centerIn: parent
            content: String(row.number)
            ltr: true
            size: 12
            font.bold: true
            color: row.current ? VorluColors.onAccent : VorluColors.textSecondary
        }
    }
    Column {
        anchors.left: numberBox.right
        anchors.leftMargin: 10
        anchors.right: trailing.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        VorluText {
            width: parent.width
            content: row.name
            isolate: true
            size: 14
            font.bold: row.current
            elide: Text.ElideRight
            maximumLineCount: 1
            color: row.current ? VorluColors.accent : VorluColors.text
        }
        VorluText {
            visible: row.group !== "" && !row.current
            width: parent.width
            content: row.group
            isolate: true
            size: 11
            elide: Text.ElideRight
            color: VorluColors.muted
        }
    }
    Item {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: row.current ? liveMark.implicitWidth : 22
        height: 22
        Row {
            id: liveMark
            visible: row.current
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5
            VorluLiveDot { anchors.verticalCenter: parent.verticalCenter }
            VorluText { content: "LIVE"; ltr: true; size: 10; font.bold: true; color: VorluColors.live; anchors.verticalCenter: parent.verticalCenter }
        }
        VIcon {
            visible: !row.current
            anchors.centerIn: parent
            name: "play_circle_filled"
            size: 22
            color: VorluColors.textSecondary
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: row.tapped(row.position)
    }
}
