import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// Catch-up's page until the full-screen player page is part of the application: the player's
// picture with the title; Back closes it.
FocusScope {
    id: root
    objectName: "replayPlayerPage"

    property QtObject player
    property string titleText
    property string url

    Rectangle {
        anchors.fill: parent
        color: "black"
    }
    LiveVideo {
        objectName: "replayVideo"
        anchors.fill: parent
        LayoutMirroring.enabled: false
        source: root.player
    }
    VText {
        anchors.top: parent.top
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        content: root.titleText
        size: 18
        font.bold: true
    }
}
