pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The detail page of one title: one state for both layouts, the layout picked by the window's
// shape; a switch keeps the state and its player.
FocusScope {
    id: root
    objectName: "detailScreen"

    required property var vod
    property int initialEpisode: 0
    property real startPositionMs: 0

    DetailScreenState {
        id: pageState
        initialVod: root.vod
        initialEpisode: root.initialEpisode
        startPositionMs: root.startPositionMs
    }

    ComponentHost {
        anchors.fill: parent
        focus: true
        sourceComponent: ZD.zanduMode ? zanduView : meravView
    }

    Component {
        id: meravView
        DetailMerav { detail: pageState }
    }
    Component {
        id: zanduView
        DetailZandu { detail: pageState }
    }
}
