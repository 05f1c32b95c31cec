pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// The kit's rounded card. Fill: `gradient` when given (then `color` is not painted), else
// `color` when given, else the default dark gradient from the top-left to the bottom-right.
// `tappable`: a ripple clipped to the radius and `tapped()`; otherwise taps pass it by.
Item {
    id: root

    default property alias content: holder.data
    property real padding: 16
    property bool tappable: false
    property Gradient gradient: null
    // A colour, or undefined for none.
    property var color
    property real radius: 18
    property color borderColor: VorluColors.hairline

    signal tapped()

    implicitWidth: holder.childrenRect.width + 2 * root.padding
    implicitHeight: holder.childrenRect.height + 2 * root.padding

    readonly property string fill: root.gradient ? "gradient" : (root.color !== undefined ? "color" : "default")

    GradientBox {
        objectName: "defaultFill"
        anchors.fill: parent
        visible: root.fill === "default"
        radius: root.radius
        from: "#FF19212D"
        to: "#FF11161E"
    }
    Rectangle {
        objectName: "fill"
        anchors.fill: parent
        visible: root.fill !== "default"
        radius: root.radius
        color: root.fill === "color" ? root.color : "transparent"
        gradient: root.gradient
    }
    InkArea {
        objectName: "ink"
        enabled: root.tappable
        radius: root.radius
        splashColor: VorluColors.alpha(VorluColors.accent, 0.08)
        highlightColor: VorluColors.alpha(VorluColors.accent, 0.05)
        onTapped: root.tapped()
    }
    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: root.padding
    }
    Rectangle {
        objectName: "border"
        anchors.fill: parent
        radius: root.radius
        color: "transparent"
        border.width: 1
        border.color: root.borderColor
    }
}
