pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vorlu.Widgets

// A settings-style row: a tinted icon box, the title over an optional subtitle, then the
// trailing item or a chevron pointing to the end of the line. Tappable as a whole (a
// ripple, no rounding) when `tappable`.
Item {
    id: root

    property string icon
    property color color: VorluColors.accent
    property string title
    property string subtitle
    property Component trailing: null
    property bool tappable: false
    property real paddingH: 14
    property real paddingV: 12

    signal tapped()

    implicitWidth: row.implicitWidth + 2 * root.paddingH
    implicitHeight: row.implicitHeight + 2 * root.paddingV

    InkArea {
        objectName: "ink"
        enabled: root.tappable
        splashColor: VorluColors.alpha(VorluColors.accent, 0.06)
        highlightColor: VorluColors.alpha(VorluColors.accent, 0.04)
        onTapped: root.tapped()
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: root.paddingH
        anchors.rightMargin: root.paddingH
        anchors.topMargin: root.paddingV
        anchors.bottomMargin: root.paddingV
        spacing: 0

        Rectangle {
            objectName: "iconBox"
            Layout.preferredWidth: 38
            Layout.preferredHeight: 38
            radius: 11
            color: VorluColors.alpha(root.color, 0.14)
            border.width: 1
            border.color: VorluColors.alpha(root.color, 0.22)
            VIcon {
                anchors.centerIn: parent
                name: root.icon
                size: 20
                color: root.color
            }
        }
        Item { Layout.preferredWidth: 12; Layout.preferredHeight: 1 }
        Column {
            Layout.fillWidth: true
            spacing: 0
            VorluText {
                objectName: "title"
                width: parent.width
                content: root.title
                size: 14
                font.weight: Font.DemiBold
                maximumLineCount: 1
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
            }
            Item { width: 1; height: 2; visible: subtitle.visible }
            VorluText {
                id: subtitle
                objectName: "subtitle"
                visible: root.subtitle !== ""
                width: parent.width
                content: root.subtitle
                size: 11
                color: VorluColors.textSecondary
                maximumLineCount: 1
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
            }
        }
        Item { Layout.preferredWidth: 8; Layout.preferredHeight: 1 }
        ComponentHost {
            objectName: "trailing"
            active: root.trailing !== null
            visible: active
            sourceComponent: root.trailing
        }
        VIcon {
            objectName: "chevron"
            visible: root.trailing === null
            // The end of the line: left in a right-to-left layout.
            name: root.LayoutMirroring.enabled ? "chevron_left" : "chevron_right"
            size: 20
            color: VorluColors.muted
        }
    }
}
