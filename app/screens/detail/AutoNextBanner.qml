import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The next-episode banner in the overlay above every page: 24 from the sides and 120 above
// the bottom, centred, letting every touch pass. It draws the detail state's title, label and
// seconds, so the text follows the countdown.
Item {
    id: root
    objectName: "autoNextBanner"

    required property DetailScreenState detail

    anchors.fill: parent
    enabled: false

    Rectangle {
        id: box
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.bottomMargin: 120
        height: column.implicitHeight + 24
        radius: 14
        color: Qt.rgba(0, 0, 0, 0.72)
        border.width: 1
        border.color: ZD.accentAt(0.7)

        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 6
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                VIcon {
                    name: "skip_next"
                    size: 20
                    color: ZD.accent
                    anchors.verticalCenter: parent.verticalCenter
                }
                VText {
                    objectName: "autoNextEpisode"
                    width: Math.min(implicitWidth, column.width - 28)
                    content: "«" + root.detail.autoNextTitle + "» " + root.detail.autoNextLabel
                    size: 14
                    color: "white"
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            VText {
                objectName: "autoNextSeconds"
                anchors.horizontalCenter: parent.horizontalCenter
                content: root.detail.autoNextSeconds + " سېكۇنتتىن كېيىن قويۇلىدۇ"
                size: 15
                font.bold: true
                color: ZD.accent
            }
        }
    }
}
