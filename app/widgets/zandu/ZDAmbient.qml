pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Vorlu.Widgets

// The Zandu page background: the tile pattern, then the child over a radial accent glow
// centred 5 % of the height above the top edge.
Item {
    id: root

    default property alias content: holder.data

    // The pattern and the glow never move: one cached texture, so a frame that redraws the
    // page draws them as one picture rather than the tiles and the gradient each time.
    Item {
        objectName: "backdrop"
        anchors.fill: parent
        layer.enabled: true

        ZDGeoPattern {
            objectName: "pattern"
            anchors.fill: parent
        }

        Shape {
            objectName: "glow"
            anchors.fill: parent
            ShapePath {
                strokeWidth: -1
                fillGradient: RadialGradient {
                    centerX: root.width / 2
                    centerY: -0.05 * root.height
                    centerRadius: 1.5 * Math.min(root.width, root.height)
                    focalX: centerX
                    focalY: centerY
                    GradientStop { position: 0; color: ZD.accentAt(0x12 / 255) }
                    GradientStop { position: 0.55; color: ZD.accentAt(0) }
                }
                startX: 0; startY: 0
                PathLine { x: root.width; y: 0 }
                PathLine { x: root.width; y: root.height }
                PathLine { x: 0; y: root.height }
                PathLine { x: 0; y: 0 }
            }
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
