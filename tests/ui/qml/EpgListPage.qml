import QtQuick
import QtQuick.Window
import Vorlu.Widgets

// One schedule list of a page-owned state, in either size; `shown` recreates the view (a
// layout switch).
Window {
    id: win
    width: 540
    height: 400
    visible: true
    color: ZD.bg
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    property EpgScheduleListState listState
    property bool large: false
    property bool shown: true
    readonly property Item list: loader.item ? loader.item.listView : null

    Loader {
        id: loader
        anchors.fill: parent
        active: win.shown
        sourceComponent: EpgScheduleList {
            state: win.listState
            large: win.large
        }
    }
}
