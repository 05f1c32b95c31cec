pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The next-episode banner in the overlay above every page, centred, letting every touch pass:
// in portrait (and over the full-screen page) 24 from the sides and 120 above the bottom; in
// the landscape detail page over the lower part of the preview, above its time line, so that
// it covers neither the title block nor the episode cards. It draws the detail state's caption
// and seconds, so the text follows the countdown.
Item {
    id: root
    objectName: "autoNextBanner"

    required property DetailScreenState detail

    readonly property Item spot: root.detail.isZandu && !root.detail.inFullscreen ? root.detail.zandu.bannerSpot : null
    // The preview's box in this item's coordinates (the sizes are read so that it follows the
    // window and the layout).
    readonly property rect spotRect: root.spot && root.spot.visible && root.spot.width > 0 && root.width > 0
                                     && root.height > 0 && root.spot.height > 0
                                     ? root.spot.mapToItem(root, 0, 0, root.spot.width, root.spot.height)
                                     : Qt.rect(0, 0, 0, 0)
    readonly property bool overPreview: root.spotRect.width > 0

    anchors.fill: parent
    enabled: false

    Rectangle {
        id: box
        objectName: "autoNextBox"
        x: root.overPreview ? root.spotRect.x + (root.spotRect.width - width) / 2 : (parent.width - width) / 2
        y: root.overPreview ? root.spotRect.y + root.spotRect.height - height - 64 * ZD.scale
                            : parent.height - height - 120
        width: root.overPreview ? Math.min(root.spotRect.width - 32 * ZD.scale, 640 * ZD.scale) : parent.width - 48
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
