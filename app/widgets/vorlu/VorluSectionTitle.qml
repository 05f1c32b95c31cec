pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vorlu.Widgets

// A section header: an accent bar, the icon, the title and an optional badge at the end.
Item {
    id: root

    property string title
    property string icon
    // Usually a VorluBadge.
    property Component badge: null
    property real paddingStart: 4
    property real paddingEnd: 4
    property real paddingBottom: 10

    implicitWidth: row.implicitWidth + root.paddingStart + root.paddingEnd
    implicitHeight: row.implicitHeight + root.paddingBottom

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: root.paddingStart
        anchors.rightMargin: root.paddingEnd
        spacing: 0

        Rectangle {
            objectName: "bar"
            Layout.preferredWidth: 3
            Layout.preferredHeight: 14
            radius: 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: VorluColors.accent }
                GradientStop { position: 1; color: VorluColors.accentDeep }
            }
        }
        Item { Layout.preferredWidth: 8; Layout.preferredHeight: 1 }
        VIcon {
            name: root.icon
            size: 15
            color: VorluColors.accent
        }
        Item { Layout.preferredWidth: 5; Layout.preferredHeight: 1 }
        VorluText {
            objectName: "title"
            Layout.fillWidth: true
            content: root.title
            size: 13.5
            font.weight: Font.Bold
            letterSpacing: 0.2
            maximumLineCount: 1
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
        }
        ComponentHost {
            objectName: "badge"
            active: root.badge !== null
            visible: active
            sourceComponent: root.badge
        }
    }
}
