pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// One cell of a statistics row (give it an equal share of the row): the icon, the value and
// its label, centred; a ripple clipped to radius 12 and `tapped()` when `tappable`.
Item {
    id: root

    property string value
    property string label
    property string icon
    property color color: VorluColors.accent
    property bool tappable: false

    signal tapped()

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight + 12

    InkArea {
        objectName: "ink"
        enabled: root.tappable
        radius: 12
        onTapped: root.tapped()
    }
    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
        VIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.icon
            size: 20
            color: root.color
        }
        Item { width: 1; height: 6 }
        VorluText {
            objectName: "value"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            content: root.value
            size: 15
            font.weight: Font.Bold
            maximumLineCount: 1
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
        }
        Item { width: 1; height: 2 }
        VorluText {
            objectName: "label"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            content: root.label
            size: 10.5
            color: VorluColors.textSecondary
        }
    }
}
