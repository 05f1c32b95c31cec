pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Vorlu.Widgets

// The end of the Zandu top bar: the local time (from the page context's clock, moving on at
// every turn of the minute; a left-to-right island), a thin divider and the page title in the
// accent gradient (the accent ink on the light set).
Row {
    id: root

    property string title
    readonly property real s: ZD.scale

    spacing: 10 * root.s

    ZDClockText {
        id: clockText
        item: root
    }

    VText {
        objectName: "clock"
        LayoutMirroring.enabled: false
        ltr: true
        content: clockText.text
        size: 24
        color: Qt.rgba(ZD.white.r, ZD.white.g, ZD.white.b, 0.65)
        anchors.verticalCenter: parent.verticalCenter
    }
    Rectangle {
        width: 1
        height: 18 * root.s
        color: "#33FFFFFF"
        anchors.verticalCenter: parent.verticalCenter
    }
    VText {
        objectName: "title"
        content: root.title
        size: 28
        font.weight: Font.Bold
        font.letterSpacing: 0.5
        color: ZD.accentInk // readable where effects do not draw
        anchors.verticalCenter: parent.verticalCenter
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: LinearGradient {
            start: Qt.point(0, 0)
            end: Qt.point(width, height)
            gradient: Gradient {
                GradientStop { position: 0; color: ZD.accentInk }
                GradientStop { position: 1; color: ZD.accentInkAt(0.7) }
            }
        }
    }
}
