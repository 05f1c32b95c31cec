import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Widgets
import VorluKitTest

Popup {
    x: 300
    y: 200
    width: 400
    height: 200
    KeysState {
        objectName: "sheetState"
    }
    Item {
        anchors.fill: parent
        Item {
            objectName: "dialogInner"
            readonly property var ctx: ScreenContext.context
        }
    }
}
