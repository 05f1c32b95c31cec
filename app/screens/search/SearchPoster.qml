pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// A hit's poster, decoded at posterDecodeWidth(420): a grey box while it loads, a dark box with
// the film icon when it fails or has no address; optional tags at the top left (the source, in
// the accent colour) and the bottom right (the remarks).
Item {
    id: root

    property string url
    property string startTag
    property string endTag
    property color loadingColor: "#2A2D34"
    property color failedColor: "#1A1C21"
    property real radius: 8
    property real s: 1

    // Tags sit at physical corners.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    clip: true

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.loadingColor
        visible: image.status === Image.Loading
    }
    Rectangle {
        objectName: "posterFailed"
        anchors.fill: parent
        radius: root.radius
        color: root.failedColor
        visible: root.url === "" || image.status === Image.Error
        VIcon {
            anchors.centerIn: parent
            name: "movie"
            size: 28 * root.s
            color: Qt.rgba(1, 1, 1, 0.24)
        }
    }
    Image {
        id: image
        objectName: "poster"
        anchors.fill: parent
        source: NetImage.source(root.url)
        sourceSize.width: ZD.posterDecodeWidth(420)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: image.status === Image.Ready
    }
    Rectangle {
        objectName: "sourceTag"
        visible: root.startTag !== ""
        x: 4 * root.s
        y: 4 * root.s
        width: Math.min(startText.implicitWidth + 10 * root.s, root.width - 8 * root.s)
        height: startText.implicitHeight + 2 * root.s
        radius: 4 * root.s
        color: Qt.rgba(0, 0, 0, 0.62)
        VText {
            id: startText
            x: 5 * root.s
            width: parent.width - 10 * root.s
            anchors.verticalCenter: parent.verticalCenter
            content: root.startTag
            isolate: true
            size: 10
            color: ZD.accent
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    Rectangle {
        objectName: "remarksTag"
        visible: root.endTag !== ""
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 4 * root.s
        width: Math.min(endText.implicitWidth + 8 * root.s, root.width / 2)
        height: endText.implicitHeight + 2 * root.s
        radius: 4 * root.s
        color: Qt.rgba(0, 0, 0, 0.62)
        VText {
            id: endText
            x: 4 * root.s
            width: parent.width - 8 * root.s
            anchors.verticalCenter: parent.verticalCenter
            content: root.endTag
            isolate: true
            size: 10
            color: Qt.rgba(1, 1, 1, 0.8)
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
