import QtQuick

// The floor of bench_idle_home: a window of the client's clear colour with one line of text
// that moves 1.5 px every 60 ms on a layer of its own, as the home's notice marquee does.
Window {
    id: root
    width: 1280
    height: 720
    visible: true
    color: "#141415"

    Item {
        id: box
        anchors.centerIn: parent
        width: 600
        height: 40
        clip: true
        property real offset: 0
        Timer {
            interval: 60
            repeat: true
            running: true
            onTriggered: box.offset = box.offset + 1.5 >= line.implicitWidth + 40 ? 0 : box.offset + 1.5
        }
        Text {
            id: line
            anchors.verticalCenter: parent.verticalCenter
            x: -box.offset
            color: "white"
            font.pixelSize: 20
            text: "A notice line that is wider than its box, so that it keeps scrolling, step by step"
            layer.enabled: true
        }
    }
}
