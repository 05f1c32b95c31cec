import QtQuick

// A page standing in for a title's detail page: it takes the detail page's properties.
FocusScope {
    objectName: "titlePage"
    property var vod
    property int initialEpisode
    property var startPositionMs
    Rectangle {
        anchors.fill: parent
        color: "#0D1015"
    }
}
