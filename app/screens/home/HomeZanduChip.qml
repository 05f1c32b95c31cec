import QtQuick
import Vorlu.Widgets

// A chip of the Zandu filter panel on the focus frame: accent when chosen, accent at 45 % when
// focused, else a dark fill (120 ms); a tap, Enter or Select runs tap (the key is consumed).
FocusFrame {
    id: root

    property string label
    property string icon
    property bool selected: false
    property real s: 1
    signal tap()
    onActivated: root.tap()

    implicitWidth: row.implicitWidth + 32 * root.s
    implicitHeight: 44 * root.s

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.selected ? ZD.accent : root.activeFocus ? Qt.rgba(ZD.accent.r, ZD.accent.g, ZD.accent.b, 0.45) : Qt.rgba(1, 1, 1, 0.07)
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6 * root.s
        VIcon {
            visible: root.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: 18 * root.s
            color: root.selected ? "#000000" : ZD.white
        }
        VText {
            anchors.verticalCenter: parent.verticalCenter
            content: root.label
            isolate: true
            size: 15
            color: root.selected ? "#000000" : ZD.white
            wrapMode: Text.NoWrap
            maximumLineCount: 1
        }
    }
}
