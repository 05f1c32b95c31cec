pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The history page: one state, drawn by the layout that the window's shape asks for.
FocusScope {
    id: root
    objectName: "historyScreen"

    readonly property bool zandu: ZD.isZanduModeFor(width, height)
    property alias state: pageState

    HistoryScreenState {
        id: pageState
    }

    ComponentHost {
        anchors.fill: parent
        focus: true
        sourceComponent: root.zandu ? zanduLayout : meravLayout
    }
    Component {
        id: meravLayout
        LibraryMerav {
            page: pageState
            history: true
        }
    }
    Component {
        id: zanduLayout
        LibraryZandu {
            page: pageState
            history: true
            focus: true
        }
    }
}
