pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The favorites page: one state, drawn by the layout that the window's shape asks for.
FocusScope {
    id: root
    objectName: "favoritesScreen"

    readonly property bool zandu: ZD.isZanduModeFor(width, height)
    property alias state: pageState

    FavoriteScreenState {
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
            history: false
        }
    }
    Component {
        id: zanduLayout
        LibraryZandu {
            page: pageState
            history: false
            focus: true
        }
    }
}
