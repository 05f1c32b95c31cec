import QtQuick

// A window of the client's size and clear colour with one line of text.
Window {
    width: 1280
    height: 720
    visible: true
    color: "#141415"

    Text {
        anchors.centerIn: parent
        color: "white"
        text: "bare"
    }
}
