pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vorlu.Nav
import Vorlu.Widgets

// The frame of a bottom sheet: a drag handle, a header with the icon, the title and a close
// button that asks the navigator to close the top route if it may, then the body. As tall as
// its content; given less, the body shrinks to the space left (the body is a column layout:
// children that may shrink say Layout.fillHeight). Rounded at the top corners.
Item {
    id: root

    property string title
    property string icon: "playlist_play"
    default property alias content: body.data
    property real paddingLeft: 16
    property real paddingTop: 0
    property real paddingRight: 16
    property real paddingBottom: 16

    readonly property real bodyImplicitHeight: body.implicitHeight

    implicitWidth: 360
    implicitHeight: head.height + root.paddingTop + root.bodyImplicitHeight + root.paddingBottom

    // Radius 24 on the two top corners only: a taller box, clipped at the bottom.
    Item {
        anchors.fill: parent
        clip: true
        Rectangle {
            objectName: "background"
            width: parent.width
            height: parent.height + 24
            radius: 24
            gradient: Gradient {
                GradientStop { position: 0; color: "#FF111722" }
                GradientStop { position: root.height / (root.height + 24); color: "#FF151A22" }
            }
        }
    }

    Column {
        id: head
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top

        Item { width: 1; height: 8 }
        Rectangle {
            objectName: "handle"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 38
            height: 4
            radius: 2
            color: VorluColors.muted
        }
        Item {
            width: parent.width
            height: header.implicitHeight + 12 + 6
            // Padding left 16, top 12, right 8, bottom 6 in absolute terms: x and width, since
            // anchor margins change sides in a mirrored layout.
            RowLayout {
                id: header
                objectName: "header"
                x: 16
                y: 12
                width: parent.width - 16 - 8
                height: parent.height - 12 - 6
                spacing: 0
                VIcon {
                    objectName: "icon"
                    name: root.icon
                    size: 18
                    color: VorluColors.accent
                }
                Item { Layout.preferredWidth: 8; Layout.preferredHeight: 1 }
                VorluText {
                    objectName: "title"
                    Layout.fillWidth: true
                    content: root.title
                    size: 15.5
                    font.weight: Font.Bold
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    wrapMode: Text.NoWrap
                }
                Item {
                    objectName: "close"
                    Layout.preferredWidth: 20 + 12
                    Layout.preferredHeight: 20 + 12
                    VIcon {
                        anchors.centerIn: parent
                        name: "close"
                        size: 20
                        color: VorluColors.textSecondary
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: Navigator.maybePop()
                    }
                }
            }
        }
    }

    ColumnLayout {
        id: body
        objectName: "body"
        x: root.paddingLeft
        width: parent.width - root.paddingLeft - root.paddingRight
        anchors.top: head.bottom
        anchors.topMargin: root.paddingTop
        height: Math.max(0, Math.min(root.bodyImplicitHeight,
                                     root.height - head.height - root.paddingTop - root.paddingBottom))
        spacing: 0
        clip: true
    }
}
