pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vorlu.Widgets

// The top bar of Zandu pages: back (focused when first shown), search and mine buttons, the
// backend's notice, then the caller's trailing views and the clock with the title.
Item {
    id: root

    property string title
    // Views placed before the clock and title, in their order.
    default property alias trailing: trailingRow.data
    readonly property real s: ZD.scale

    signal back()
    signal search()
    signal mine()

    implicitWidth: 1280
    implicitHeight: 70 * root.s

    RowLayout {
        anchors.fill: parent
        anchors.topMargin: 10 * root.s
        anchors.leftMargin: 50 * root.s
        anchors.rightMargin: 50 * root.s
        anchors.bottomMargin: 10 * root.s
        spacing: 0

        ZDTopButton {
            objectName: "topBack"
            icon: "home"
            outlined: true
            label: "قايتىش"
            autofocus: true
            onTap: root.back()
        }
        ZDTopButton {
            objectName: "topSearch"
            icon: "search"
            label: "ئىزدەش"
            onTap: root.search()
        }
        ZDTopButton {
            objectName: "topMine"
            icon: "person"
            outlined: true
            label: "مېنىڭ"
            onTap: root.mine()
        }
        ZDNoticeBar {
            objectName: "topNotice"
        }
        Item {
            Layout.fillWidth: true
        }
        Row {
            id: trailingRow
            spacing: 10 * root.s
        }
        // Room between the caller's views and the clock, also for a focused view's growth.
        Item {
            objectName: "trailingGap"
            implicitWidth: trailingRow.implicitWidth > 0 ? 24 * root.s : 0
            implicitHeight: 1
        }
        ZDTopBarTrailing {
            objectName: "topTrailing"
            title: root.title
        }
    }
}
