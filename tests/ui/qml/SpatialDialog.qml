import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Widgets

Popup {
    id: root
    x: 400
    y: 250
    width: 480
    height: 160
    contentItem: FocusScope {
        Row {
            spacing: 40
            anchors.centerIn: parent
            VButton { objectName: "popupA"; focus: true; label: "A" }
            VButton { objectName: "popupB"; label: "B" }
        }
    }
}
