pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The next-episode banner in the overlay above every page, centred, letting every touch pass:
// in portrait 24 from the sides and 120 above the bottom; in landscape at most 640 wide just
// below the top bar, clear of the episode cards (they fill the lower part of the page). It
// draws the detail state's caption and seconds, so the text follows the countdown.
Item {
    id: root
    objectName: "autoNextBanner"

    required property DetailScreenState detail

    readonly property bool landscape: root.detail.isZandu

    anchors.fill: parent
    enabled: false

    Rectangle {
        id: box
        objectName: "autoNextBox"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: root.landscape ? undefined : parent.bottom
        anchors.bottomMargin: 120
        anchors.top: root.landscape ? parent.top : undefined
        anchors.topMargin: (86 + 12) * ZD.scale
        width: root.landscape ? Math.min(parent.width - 48, 640 * ZD.scale) : parent.width - 48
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
                    content: root.detail.autoNextCaption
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
