pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import VorluKitTest

// A page whose state owns its keys, drawn by one of two views (the layout switch).
FocusScope {
    id: root
    property string label: "page"
    property bool zandu: true
    width: 1280
    height: 720

    KeysState {
        id: state
        objectName: "state"
        name: root.label
    }

    ComponentHost {
        objectName: "view"
        anchors.fill: parent
        sourceComponent: root.zandu ? zanduView : meravView
    }

    Component {
        id: zanduView
        Item {
            objectName: "zanduView"
            Item {
                Item {
                    objectName: "deep"
                    readonly property var ctx: ScreenContext.context
                }
            }
        }
    }
    Component {
        id: meravView
        Item {
            objectName: "meravView"
            readonly property var ctx: ScreenContext.context
        }
    }
}
