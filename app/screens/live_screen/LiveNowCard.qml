import QtQuick
import Vorlu.Widgets

// The programme card of the portrait live page (the guide's now card over the page's guide).
Item {
    id: card

    property QtObject page
    signal tapped()

    implicitHeight: 64
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: VorluColors.surface
        border.color: VorluColors.hairline
        VorluText {
            anchors.centerIn: parent
            content: "پروگرامما تىزىملىكى"
            size: 13
            color: VorluColors.textSecondary
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: card.tapped()
    }
}
