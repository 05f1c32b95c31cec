import QtQuick
import Vorlu.Widgets
import Vorlu.Nav

// A right-to-left page: a header button, a 4-column grid and a tall list beside it.
FocusScope {
    id: root
    width: 1280
    height: 720
    property int headerActivations: 0

    VButton {
        id: header
        objectName: "header"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 10
        label: "header"
        onActivated: {
            root.headerActivations++
            Navigator.open(Qt.resolvedUrl("SpatialDialog.qml"), {}, {"kind": "dialog"})
        }
    }

    GridView {
        id: grid
        objectName: "grid"
        anchors.top: header.bottom
        anchors.topMargin: 20
        anchors.right: parent.right
        width: 4 * 150
        height: 2 * 110
        cellWidth: 150
        cellHeight: 110
        interactive: false
        keyNavigationEnabled: false
        focus: true
        model: 8
        delegate: FocusFrame {
            required property int index
            objectName: "cell" + index
            width: 130
            height: 90
            focus: index === 0
            Rectangle { anchors.fill: parent; color: parent.activeFocus ? "#3EC6E8" : "#1A212C" }
        }
    }

    ListView {
        id: list
        objectName: "list"
        anchors.top: header.bottom
        anchors.topMargin: 20
        anchors.left: parent.left
        anchors.leftMargin: 20
        width: 300
        height: 300
        clip: true
        keyNavigationEnabled: false
        cacheBuffer: 0
        model: 40
        delegate: FocusFrame {
            required property int index
            objectName: "row" + index
            width: 300
            height: 60
            Rectangle { anchors.fill: parent; anchors.margins: 4; color: parent.activeFocus ? "#3EC6E8" : "#1A212C" }
        }
    }
}
