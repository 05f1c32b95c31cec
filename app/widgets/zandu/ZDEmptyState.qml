pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Qt5Compat.GraphicalEffects as Effects
import Vorlu.Widgets

// The placeholder of an empty Zandu list: an accent circle with the icon, a title and a
// subtitle, centred in the space given, at fixed sizes. Its texts are the page's muted and faint
// text: white-based on a dark page, black-based on a light one.
Item {
    id: root

    property string icon
    property string title
    property string subtitle
    // Whether the page under it is dark: a page of fixed dark colours says so in either theme.
    property bool darkPage: ZD.dark

    // Fixed sizes: not scaled with the page.
    TextScale.factor: 1
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 0

        Item {
            objectName: "circle"
            width: 96
            height: 96
            anchors.horizontalCenter: parent.horizontalCenter

            Effects.RectangularGlow {
                anchors.fill: parent
                glowRadius: 24 / 2
                spread: 0
                cornerRadius: 48 + glowRadius
                color: ZD.accentAt(0x26 / 255)
            }
            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeWidth: -1
                    fillGradient: RadialGradient {
                        centerX: 48; centerY: 48; centerRadius: 48
                        focalX: 48; focalY: 48
                        GradientStop { position: 0; color: ZD.accentAt(0x2E / 255) }
                        GradientStop { position: 1; color: ZD.accentAt(0x0A / 255) }
                    }
                    PathAngleArc { centerX: 48; centerY: 48; radiusX: 48; radiusY: 48; startAngle: 0; sweepAngle: 360 }
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 48
                color: "transparent"
                border.width: 1.5
                border.color: ZD.accentAt(0x40 / 255)
            }
            VIcon {
                anchors.centerIn: parent
                name: root.icon
                size: 42
                color: ZD.emptyIconOn(root.darkPage)
            }
        }
        Item { width: 1; height: 18 }
        VText {
            objectName: "title"
            anchors.horizontalCenter: parent.horizontalCenter
            content: root.title
            size: 15
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            color: ZD.textMutedOn(root.darkPage)
        }
        Item { width: 1; height: 6 }
        VText {
            objectName: "subtitle"
            anchors.horizontalCenter: parent.horizontalCenter
            content: root.subtitle
            size: 12
            horizontalAlignment: Text.AlignHCenter
            color: ZD.textFaintOn(root.darkPage)
        }
    }
}
