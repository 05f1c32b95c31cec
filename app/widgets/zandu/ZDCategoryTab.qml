pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// Zandu category tab: active when focused or selected (focused wins), 150 ms ease-out-cubic;
// only the focused tab wears the focus ring, so the focus never hides behind the selection.
FocusFrame {
    id: root

    property string label
    property string icon
    property bool selected: false
    readonly property bool focused: root.activeFocus
    readonly property bool active: root.focused || root.selected
    readonly property real s: ZD.scale

    signal tap()
    onActivated: root.tap()

    implicitHeight: 50 * root.s
    implicitWidth: row.implicitWidth + 44 * root.s + 10 * root.s

    Item {
        id: tab
        LayoutMirroring.enabled: false
        anchors.fill: parent
        anchors.rightMargin: 10 * root.s // the space on the tab's right side

        FocusGlow {
            objectName: "glow"
            color: root.focused ? ZD.accentAt(0.45) : ZD.accentAt(0.25)
            blur: (root.focused ? 14 : 8) * root.s
            spreadPx: 1 * root.s
            boxRadius: 20 * root.s
            opacity: root.active ? 1 : 0
        }
        // The selected and the focused fill cross-fade; focused, only its own fill shows.
        GradientBox {
            objectName: "selectedFill"
            anchors.fill: parent
            radius: 20 * root.s
            from: ZD.accentAt(0.70)
            to: ZD.accentAt(0.35)
            shown: root.selected && !root.focused
        }
        GradientBox {
            objectName: "fill"
            anchors.fill: parent
            radius: 20 * root.s
            from: ZD.accentAt(0.85)
            to: ZD.accentAt(0.50)
            shown: root.focused
        }
        Rectangle {
            objectName: "border"
            anchors.fill: parent
            radius: 20 * root.s
            color: "transparent"
            border.width: root.active ? 1.5 : 0
            border.color: root.focused ? ZD.accentAt(0.9) : ZD.accentAt(0.5)
            Behavior on border.color { ColorAnimation { duration: 150; easing.type: Easing.OutCubic } }
        }
        FocusRing {
            shown: root.focused
            radius: 20 * root.s
            lineWidth: 2 * root.s
        }
        Row {
            id: row
            LayoutMirroring.enabled: true
            anchors.centerIn: parent
            spacing: 5 * root.s
            VIcon {
                visible: root.icon !== ""
                name: root.icon
                size: 26
                color: root.active ? ZD.white : ZD.textSecondary
                anchors.verticalCenter: parent.verticalCenter
            }
            VText {
                objectName: "label"
                content: root.label
                isolate: true
                size: 26
                font.weight: root.active ? Font.Bold : Font.Normal
                color: root.active ? ZD.white : ZD.textSecondary
                anchors.verticalCenter: parent.verticalCenter
                Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutCubic } }
            }
        }
    }
}
