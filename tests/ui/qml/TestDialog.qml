import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Widgets

Popup {
    id: root
    property string log
    property int okCount: 0
    x: 300
    y: 200
    width: 500
    height: 200
    contentItem: FocusScope {
        Keys.onPressed: (event) => {
            root.log += event.key === Qt.Key_Up ? "U" : event.key === Qt.Key_Down ? "D"
                      : event.key === Qt.Key_Left ? "L" : event.key === Qt.Key_Right ? "R" : "?"
            event.accepted = true
        }
        Row {
            spacing: 20
            VButton {
                objectName: "first"
                focus: true
                label: "one"
                onActivated: root.okCount++
            }
            VButton {
                objectName: "second"
                label: "two"
            }
        }
    }
}
