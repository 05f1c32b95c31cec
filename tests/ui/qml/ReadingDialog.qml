import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Widgets

// A dialog with a short list of buttons, then text taller than its view, then one button:
// the text is what Up and Down read.
Popup {
    id: root
    x: 300
    y: 60
    width: 480
    height: 560
    contentItem: FocusScope {
        Column {
            spacing: 12
            ListView {
                objectName: "rows"
                width: 440
                height: 60
                clip: true
                model: 3
                delegate: VButton { required property int index; objectName: "row" + index; label: "row " + index }
            }
            Flickable {
                objectName: "text"
                width: 440
                height: 300
                clip: true
                contentHeight: body.implicitHeight
                Column {
                    id: body
                    Repeater {
                        model: 40
                        Text { required property int index; text: "line " + index; height: 30 }
                    }
                }
            }
            VButton { objectName: "ok"; focus: true; label: "OK" }
        }
    }
}
