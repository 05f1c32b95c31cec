pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// A right-to-left page that focuses nothing by itself (its anchors name the reading start
// "left", mirrored to the right): a top row of three frames, a long horizontal row and a short
// one, a panel of two frames, and a frame at the bottom. The test removes rows, hides frames
// and switches the body's layout.
FocusScope {
    id: root
    width: 1280
    height: 720
    property bool wide: true
    property alias rows: rowModel
    property bool panelShown: true
    property bool bShown: true
    property bool aShown: true

    component Box: FocusFrame {
        width: 120
        height: 60
        Rectangle { anchors.fill: parent; color: parent.activeFocus ? "#3EC6E8" : "#1A212C" }
    }

    ListModel {
        id: rowModel
        Component.onCompleted: {
            for (let i = 0; i < 12; ++i)
                append({ n: i })
        }
    }

    ComponentHost {
        anchors.fill: parent
        focus: true
        sourceComponent: root.wide ? wideBody : narrowBody
    }

    Component {
        id: wideBody
        Item {
            Row {
                objectName: "topRow"
                anchors.top: parent.top
                anchors.topMargin: 20
                anchors.left: parent.left
                anchors.leftMargin: 20
                spacing: 20
                Box { objectName: "top0" }
                Box { objectName: "top1" }
                Box { objectName: "top2" }
            }
            ListView {
                id: longRow
                objectName: "longRow"
                y: 120
                anchors.left: parent.left
                width: 700
                height: 60
                orientation: ListView.Horizontal
                spacing: 20
                clip: true
                keyNavigationEnabled: false
                model: rowModel
                delegate: Box {
                    required property int index
                    objectName: "long" + index
                }
            }
            ListView {
                objectName: "shortRow"
                y: 220
                anchors.left: parent.left
                width: 700
                height: 60
                orientation: ListView.Horizontal
                spacing: 20
                clip: true
                keyNavigationEnabled: false
                model: 2
                delegate: Box {
                    required property int index
                    objectName: "short" + index
                }
            }
            FocusScope {
                id: panel
                objectName: "panel"
                y: 320
                anchors.left: parent.left
                width: 400
                height: 60
                visible: root.panelShown
                Box { objectName: "panelA"; anchors.left: parent.left; visible: root.aShown }
                Box { objectName: "panelB"; anchors.right: parent.right; visible: root.bShown }
            }
            Box {
                objectName: "bottom"
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 20
                anchors.horizontalCenter: parent.horizontalCenter
            }
        }
    }

    Component {
        id: narrowBody
        Item {
            Box { objectName: "narrowFirst"; y: 40; anchors.left: parent.left }
            Box { objectName: "narrowSecond"; y: 140; anchors.left: parent.left }
        }
    }
}
