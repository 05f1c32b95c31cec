pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The home page, root of the run: one state, drawn by the layout that the window's shape asks
// for on every change of it; the state keeps everything across a switch.
FocusScope {
    id: root
    objectName: "homeScreen"

    readonly property bool zandu: ZD.isZanduModeFor(width, height)
    property alias state: homeState

    HomeScreenState {
        id: homeState
        zandu: root.zandu
    }

    ComponentHost {
        id: layout
        objectName: "homeLayout"
        anchors.fill: parent
        focus: true
        sourceComponent: root.zandu ? zanduLayout : meravLayout
    }

    Component {
        id: meravLayout
        HomeMerav {
            home: homeState
        }
    }

    Component {
        id: zanduLayout
        HomeZandu {
            home: homeState
            focus: true
        }
    }
}
