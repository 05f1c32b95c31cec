import QtQuick
import Vorlu.Widgets

FocusScope {
    id: root
    property string label: "page"
    property int activations: 0
    width: 1280
    height: 720
    Rectangle { anchors.fill: parent; color: "#0D1015" }
    VButton {
        id: button
        objectName: "button"
        focus: true
        label: root.label
        onActivated: root.activations++
    }
    TextInput {
        objectName: "edit"
        y: 100
        width: 200
        height: 30
        text: "abc"
    }
    TextInput {
        objectName: "readonly"
        y: 150
        width: 200
        height: 30
        readOnly: true
        text: "fixed"
    }
}
