pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// A pill-shaped choice on the focus frame: the accent when chosen, the accent at 45 % when
// focused, else a faint fill of the palette's ink (120 ms); the focused chip also wears the
// focus ring, so a chosen chip shows whether it holds the focus. A tap, Enter or Select runs
// tap (the key is consumed).
FocusFrame {
    id: root

    property string label
    property string icon
    property bool selected: false
    property real s: ZD.scale
    readonly property bool focused: root.activeFocus
    signal tap()
    onActivated: root.tap()

    implicitWidth: row.implicitWidth + 32 * root.s
    implicitHeight: 44 * root.s

    Rectangle {
        objectName: "fill"
        anchors.fill: parent
        radius: height / 2
        color: root.selected ? ZD.accent
                             : root.focused ? ZD.accentAt(0.45) : Qt.rgba(ZD.white.r, ZD.white.g, ZD.white.b, 0.07)
        Behavior on color { ColorAnimation { duration: 120 } }
    }
    FocusRing {
        shown: root.focused
        radius: height / 2
        lineWidth: 2 * root.s
        duration: 120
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
            objectName: "label"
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
