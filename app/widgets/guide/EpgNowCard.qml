pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vorlu.Widgets

// What is on now and next on a channel, with the current programme's progress. Draws an
// EpgNowInfo (its page exposes EpgNowInfo::describe of its guide); a tap anywhere emits
// `tapped` while `interactive`.
Item {
    id: root
    objectName: "epgNowCard"

    property var info
    property bool interactive: true
    // Whether the page under it is dark: a page of fixed dark colours says so in either theme.
    property bool darkPage: ZD.dark
    signal tapped()

    readonly property bool hasProgram: !!root.info && root.info.hasProgram

    implicitWidth: 360
    implicitHeight: card.implicitHeight + 10

    Rectangle {
        id: card
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 10
        implicitHeight: row.implicitHeight + 20
        height: implicitHeight
        radius: 14
        readonly property color ground: ZD.cardNormalOn(root.darkPage)
        readonly property color ink: ZD.textPrimaryOn(root.darkPage)
        color: Qt.rgba(card.ground.r, card.ground.g, card.ground.b, card.ground.a * 0.55)
        border.width: 1
        border.color: Qt.rgba(card.ink.r, card.ink.g, card.ink.b, 0.06)

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            spacing: 0

            Rectangle {
                Layout.preferredWidth: 34
                Layout.preferredHeight: 34
                Layout.alignment: Qt.AlignVCenter
                radius: 10
                color: ZD.accentAt(0.12)
                border.width: 1
                border.color: ZD.accentAt(0.35)
                VIcon {
                    anchors.centerIn: parent
                    name: "calendar_today"
                    size: 18
                    color: ZD.accent
                }
            }
            Item { Layout.preferredWidth: 10; Layout.preferredHeight: 1 }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 0

                VText {
                    objectName: "epgNowMessage"
                    visible: !root.hasProgram
                    Layout.fillWidth: true
                    content: root.info ? root.info.message : ""
                    size: 12
                    color: ZD.textSecondaryOn(root.darkPage)
                }
                RowLayout {
                    visible: root.hasProgram
                    Layout.fillWidth: true
                    spacing: 0
                    Rectangle {
                        objectName: "epgNowBadge"
                        visible: root.hasProgram && root.info.live
                        Layout.preferredWidth: badge.implicitWidth + 10
                        Layout.preferredHeight: badge.implicitHeight + 2
                        radius: 3
                        color: ZD.accent
                        VText {
                            id: badge
                            anchors.centerIn: parent
                            content: "ھازىر"
                            size: 9
                            font.weight: 700
                            color: "#06222B"
                        }
                    }
                    Item {
                        visible: root.hasProgram && root.info.live
                        Layout.preferredWidth: 6
                        Layout.preferredHeight: 1
                    }
                    VText {
                        objectName: "epgNowTitle"
                        Layout.fillWidth: true
                        content: root.hasProgram ? root.info.title : ""
                        isolate: true
                        size: 13
                        font.weight: 600
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        color: card.ink
                    }
                    VText {
                        objectName: "epgNowTimes"
                        ltr: true
                        content: root.hasProgram ? root.info.timeRange : ""
                        size: 10.5
                        color: ZD.textSecondaryOn(root.darkPage)
                    }
                }
                Item {
                    visible: root.hasProgram && root.info.live
                    Layout.preferredHeight: 6
                    Layout.preferredWidth: 1
                }
                Rectangle {
                    objectName: "epgNowProgress"
                    visible: root.hasProgram && root.info.live
                    LayoutMirroring.enabled: false
                    Layout.fillWidth: true
                    Layout.preferredHeight: 3
                    radius: 2
                    color: Qt.rgba(card.ink.r, card.ink.g, card.ink.b, 0.12)
                    Rectangle {
                        width: parent.width * (root.hasProgram ? root.info.progress : 0)
                        height: parent.height
                        radius: 2
                        color: ZD.accent
                    }
                }
                Item {
                    visible: root.hasProgram && root.info.nextLine !== ""
                    Layout.preferredHeight: 5
                    Layout.preferredWidth: 1
                }
                VText {
                    objectName: "epgNowNext"
                    visible: root.hasProgram && root.info.nextLine !== ""
                    Layout.fillWidth: true
                    content: root.hasProgram ? root.info.nextLine : ""
                    size: 10.5
                    color: ZD.textSecondaryOn(root.darkPage)
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
            Item { Layout.preferredWidth: 6; Layout.preferredHeight: 1 }
            // The same glyph in both reading directions.
            VIcon {
                LayoutMirroring.enabled: false
                Layout.alignment: Qt.AlignVCenter
                name: "chevron_right"
                size: 20
                color: ZD.textSecondaryOn(root.darkPage)
            }
        }

        MouseArea {
            anchors.fill: parent
            enabled: root.interactive
            onClicked: root.tapped()
        }
    }
}
