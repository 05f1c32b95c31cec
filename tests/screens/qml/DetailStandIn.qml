import QtQuick
import Vorlu.Widgets

// A page standing in for the detail screen: its inline picture of the shared player.
Item {
    id: root
    objectName: "detailStandIn"
    property QtObject player
    MpvVideoItem {
        objectName: "detailVideo"
        width: root.width
        height: root.width * 9 / 16
        source: root.player
    }
}
