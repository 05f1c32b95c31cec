import QtQuick
import QtQuick.Window
import Vorlu.Widgets

// The now card over a schedule list, as a live page stacks them.
Window {
    id: win
    width: 540
    height: 960
    visible: true
    color: ZD.bg
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    property var nowInfo
    property EpgScheduleListState listState
    property bool large: false

    Column {
        anchors.fill: parent
        anchors.topMargin: 20
        EpgNowCard {
            width: Math.min(parent.width, 520)
            info: win.nowInfo
        }
        Item { width: 1; height: 12 }
        EpgScheduleList {
            width: parent.width
            height: win.height - y - 20
            state: win.listState
            large: win.large
        }
    }
}
