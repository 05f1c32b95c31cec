pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Widgets
import Vorlu.Screens

// The programme sheet of the portrait live page: 68 % of the height, the Zandu panel colour,
// today and tomorrow, past programmes with a recording start catch-up.
Drawer {
    id: sheet
    objectName: "epgSheet"

    property alias page: epg.page
    readonly property alias state: epg

    edge: Qt.BottomEdge
    width: parent ? parent.width : 540
    height: (parent ? parent.height : 960) * 0.68
    modal: true
    dim: true
    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.bottomMargin: -22
            radius: 22
            color: ZD.bgPanel
        }
    }

    EpgSheetState {
        id: epg
    }

    Item {
        anchors.fill: parent

        Rectangle {
            id: handle
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40; height: 4; radius: 2
            color: "#55FFFFFF"
        }
        Item {
            id: header
            anchors.top: handle.bottom
            anchors.topMargin: 12
            width: parent.width
            height: 48
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                VIcon { name: "schedule"; size: 22; color: ZD.accentInk; anchors.verticalCenter: parent.verticalCenter }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    VorluText { content: "پروگرامما تىزىملىكى"; size: 15; font.bold: true; color: ZD.white }
                    VorluText {
                        visible: epg.channelName !== ""
                        content: epg.channelName
                        isolate: true
                        size: 11
                        color: ZD.textSecondary
                    }
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Repeater {
                    model: ["بۈگۈن", "ئەتە"]
                    Rectangle {
                        id: chip
                        required property string modelData
                        required property int index
                        objectName: "epgDay" + index
                        anchors.verticalCenter: parent.verticalCenter
                        width: chipText.implicitWidth + 24
                        height: 30
                        radius: 15
                        color: epg.selectedDay === chip.index ? ZD.accent : "transparent"
                        border.color: epg.selectedDay === chip.index ? ZD.accent : ZD.textSecondary
                        VorluText {
                            id: chipText
                            anchors.centerIn: parent
                            content: chip.modelData
                            size: 12
                            font.bold: true
                            color: epg.selectedDay === chip.index ? "black" : ZD.white
                        }
                        MouseArea { anchors.fill: parent; onClicked: epg.selectDay(chip.index) }
                    }
                }
                VorluIconButton {
                    objectName: "epgClose"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "close"
                    iconColor: ZD.textPrimary
                    tappable: true
                    onTapped: epg.close()
                }
            }
        }
        Rectangle {
            id: divider
            anchors.top: header.bottom
            anchors.topMargin: 8
            width: parent.width
            height: 1
            color: "#1FFFFFFF"
        }
        EpgScheduleList {
            id: listArea
            objectName: "epgListArea"
            anchors.top: divider.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            state: epg.page ? epg.page.sheetList : null
        }
    }
}
