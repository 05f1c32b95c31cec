pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// A row of the catch-up dialog: "HH:mm-HH:mm", the title and a play icon; Return or Select
// and a tap run the action; tinted and framed in the accent colour while focused.
Rectangle {
    id: row

    property var program
    signal activated()

    height: 56
    radius: 8
    activeFocusOnTab: true
    color: row.activeFocus ? ZD.accentAt(0.16) : "transparent"
    border.width: row.activeFocus ? 2 : 0
    border.color: ZD.accent
    Behavior on color { ColorAnimation { duration: 120 } }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Select) {
            event.accepted = true
            row.activated()
        }
    }

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14
        Item {
            width: 110
            height: 24
            anchors.verticalCenter: parent.verticalCenter
            VText {
                anchors.verticalCenter: parent.verticalCenter
                content: row.program ? row.program.startText + "-" + row.program.endText : ""
                ltr: true
                size: 15
                color: ZD.textSecondary
            }
        }
        VText {
            anchors.verticalCenter: parent.verticalCenter
            width: 480
            content: row.program ? row.program.title : ""
            isolate: true
            size: 16
            font.bold: row.activeFocus
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        VIcon { anchors.verticalCenter: parent.verticalCenter; name: "play_circle_filled"; size: 24; color: ZD.accentInk }
    }
    MouseArea { anchors.fill: parent; onClicked: row.activated() }
}
