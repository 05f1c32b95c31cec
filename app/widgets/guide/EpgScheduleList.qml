pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vorlu.Widgets

// A day's programmes of an EpgScheduleListState: the live row highlighted with its progress,
// past rows dimmed, a replay chip (and a tap) on past rows the state calls replayable; a
// spinner while loading an empty list, else a no-information text. `large` picks the
// landscape sizes. Rows take no focus. Sizes n·s follow ZD.scale.
Item {
    id: root
    objectName: "epgScheduleList"

    property EpgScheduleListState state
    property bool large: false
    readonly property real s: ZD.scale
    readonly property real rowHeight: root.large ? 74 * root.s : 58
    readonly property alias listView: list

    implicitWidth: 360
    implicitHeight: 400

    Spinner {
        objectName: "epgSpinner"
        visible: !!root.state && root.state.showSpinner
        anchors.centerIn: parent
        width: root.large ? 26 * root.s : 22
        height: width
        stroke: 2.2
        color: ZD.accent
    }

    VText {
        objectName: "epgEmpty"
        visible: !!root.state && root.state.showEmptyText
        anchors.fill: parent
        anchors.margins: 16 * root.s
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        content: "پروگرامما ئۇچۇرى يوق"
        size: root.large ? 20 : 12
        color: ZD.textSecondary
    }

    ListView {
        id: list
        objectName: "epgList"
        readonly property real rowHeight: root.rowHeight
        anchors.fill: parent
        visible: !!root.state && root.state.count > 0
        model: root.state
        topMargin: 6 * root.s
        bottomMargin: 6 * root.s
        clip: true
        keyNavigationEnabled: false
        focus: false
        activeFocusOnTab: false
        boundsBehavior: Flickable.StopAtBounds
        Component.onCompleted: if (root.state) root.state.view = list
        Component.onDestruction: if (root.state && root.state.view === list) root.state.view = null

        delegate: Item {
            id: line
            required property int index
            required property string title
            required property string startText
            required property string endText
            required property bool live
            required property bool past
            required property real progress
            required property bool replayable

            width: list.width
            height: root.rowHeight

            Rectangle {
                id: box
                anchors.fill: parent
                anchors.leftMargin: 8 * root.s
                anchors.rightMargin: 8 * root.s
                anchors.topMargin: 1 * root.s
                anchors.bottomMargin: 1 * root.s
                radius: 8 * root.s
                color: line.live ? ZD.accentAt(0.13) : "transparent"
                border.width: line.live ? 1 : 0
                border.color: ZD.accentAt(0.5)

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 10 * root.s
                    anchors.rightMargin: 10 * root.s
                    spacing: 0

                    Column {
                        LayoutMirroring.enabled: false
                        LayoutMirroring.childrenInherit: true
                        Layout.preferredWidth: root.large ? 92 * root.s : 76
                        Layout.alignment: Qt.AlignVCenter
                        VText {
                            objectName: "epgStart"
                            ltr: true
                            content: line.startText
                            size: root.large ? 20 : 12
                            font.weight: line.live ? 700 : 400
                            color: line.live ? ZD.accentInk : ZD.textSecondary
                        }
                        VText {
                            ltr: true
                            content: line.endText
                            size: root.large ? 16 : 10.5
                            color: ZD.textSecondaryFaded
                        }
                    }
                    Item { Layout.preferredWidth: 8 * root.s; Layout.preferredHeight: 1 }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        spacing: 0
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Rectangle {
                                visible: line.live
                                Layout.preferredWidth: badge.implicitWidth + 10 * root.s
                                Layout.preferredHeight: badge.implicitHeight + 2 * root.s
                                radius: 3 * root.s
                                color: ZD.accent
                                VText {
                                    id: badge
                                    anchors.centerIn: parent
                                    content: "ھازىر"
                                    size: root.large ? 14 : 9
                                    font.weight: 700
                                    color: "#06222B"
                                }
                            }
                            Item { visible: line.live; Layout.preferredWidth: 6 * root.s; Layout.preferredHeight: 1 }
                            VText {
                                objectName: "epgTitle"
                                Layout.fillWidth: true
                                content: line.title
                                isolate: true
                                size: root.large ? 20 : 12.5
                                font.weight: line.live ? 700 : 400
                                maximumLineCount: 1
                                elide: Text.ElideRight
                                color: line.live ? ZD.white
                                     : line.past ? ZD.textPast
                                     : Qt.rgba(ZD.white.r, ZD.white.g, ZD.white.b, 0.82)
                            }
                        }
                        Item { visible: line.live; Layout.preferredHeight: 6 * root.s; Layout.preferredWidth: 1 }
                        Rectangle {
                            visible: line.live
                            LayoutMirroring.enabled: false
                            Layout.fillWidth: true
                            Layout.preferredHeight: root.large ? 4 * root.s : 3
                            radius: 2 * root.s
                            color: Qt.rgba(ZD.white.r, ZD.white.g, ZD.white.b, 0.14)
                            Rectangle {
                                width: parent.width * line.progress
                                height: parent.height
                                radius: parent.radius
                                color: ZD.accent
                            }
                        }
                    }
                    Rectangle {
                        objectName: "epgReplayChip"
                        visible: line.replayable
                        Layout.alignment: Qt.AlignVCenter
                        Layout.preferredWidth: chip.implicitWidth + 14 * root.s
                        Layout.preferredHeight: chip.implicitHeight + 4 * root.s
                        radius: 20 * root.s
                        color: ZD.accentAt(0.16)
                        border.width: 1
                        border.color: ZD.accentAt(0.45)
                        Row {
                            id: chip
                            anchors.centerIn: parent
                            spacing: 3 * root.s
                            VIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "replay"
                                size: root.large ? 16 * root.s : 13
                                color: ZD.accentInk
                            }
                            VText {
                                anchors.verticalCenter: parent.verticalCenter
                                content: "قايتا كۆرۈش"
                                size: root.large ? 14 : 10
                                font.weight: 600
                                color: ZD.accentInk
                            }
                        }
                    }
                    // The chip's margin, on its left side only.
                    Item {
                        visible: line.replayable
                        LayoutMirroring.enabled: false
                        Layout.preferredWidth: 6 * root.s
                        Layout.preferredHeight: 1
                    }
                }
            }
            MouseArea {
                objectName: "epgRowTap"
                anchors.fill: box
                enabled: line.replayable
                onClicked: root.state.replay(line.index)
            }
        }
    }
}
