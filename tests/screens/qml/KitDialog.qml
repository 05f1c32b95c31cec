import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Widgets

Popup {
    x: 300
    y: 200
    width: 400
    height: 200
    Item {
        anchors.fill: parent
        Item {
            objectName: "dialogInner"
            readonly property var ctx: ScreenContext.context
        }
    }
}
