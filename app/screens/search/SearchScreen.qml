pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The search page: one state drawn by the Merav or the Zandu view, picked by the page's shape
// at every change (the state, its text and its results survive a switch).
FocusScope {
    id: root
    objectName: "searchScreen"

    // The keyword of a searchable banner, or null.
    property var initialKeyword: null
    readonly property bool zandu: ZD.isZanduModeFor(root.width, root.height)

    SearchScreenState {
        id: searchState
        objectName: "searchState"
        initialKeyword: root.initialKeyword
    }

    Rectangle {
        anchors.fill: parent
        color: ZD.bg
    }

    ComponentHost {
        id: view
        objectName: "searchView"
        anchors.fill: parent
        focus: true
        sourceComponent: root.zandu ? zanduView : meravView
    }

    Component {
        id: meravView
        SearchMerav {
            search: searchState
        }
    }
    Component {
        id: zanduView
        SearchZandu {
            search: searchState
        }
    }
}
