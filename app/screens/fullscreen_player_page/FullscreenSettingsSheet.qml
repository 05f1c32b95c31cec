pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Widgets
import Vorlu.Screens

// The full-screen player's settings sheet: speed, fit, intro and outro marks, engine and the
// other actions. It keeps no state: every chip reads and calls the page's settings part, so the
// sheet redraws in place after each choice. Opened by the page's "设置" as a sheet route.
Popup {
    id: root
    objectName: "fullscreenSettingsSheet"

    required property FullscreenSettingsPart sheet

    // One choice or action chip: accent-filled when selected, outlined otherwise.
    component Chip: FocusFrame {
        id: chip
        property string label
        property string icon
        property bool selected: false
        implicitWidth: chipRow.implicitWidth + 28
        implicitHeight: 36
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: chip.selected ? ZD.accent : (chip.pressed ? Qt.rgba(1, 1, 1, 0.12) : "transparent")
            border.width: chip.activeFocus ? 2 : 1
            border.color: chip.activeFocus ? "white" : (chip.selected ? ZD.accent : Qt.rgba(1, 1, 1, 0.35))
        }
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 6
            VIcon {
                visible: chip.icon !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: chip.icon
                size: 18
                color: chip.selected ? "white" : Qt.rgba(1, 1, 1, 0.7)
            }
            VText {
                anchors.verticalCenter: parent.verticalCenter
                content: chip.label
                size: 14
                color: chip.selected ? "white" : Qt.rgba(1, 1, 1, 0.7)
                font.bold: chip.selected
            }
        }
    }

    component SectionTitle: VText {
        size: 15
        color: "white"
        font.bold: true
        width: parent ? parent.width : implicitWidth
        horizontalAlignment: Text.AlignLeft
    }

    parent: Overlay.overlay
    modal: true
    focus: true
    width: parent ? parent.width : 0
    height: Math.min(flick.contentHeight + topPadding + bottomPadding, parent ? parent.height * 0.9 : 600)
    x: 0
    y: parent ? parent.height - height : 0
    padding: 0
    topPadding: 18
    bottomPadding: 18
    closePolicy: Popup.CloseOnPressOutside

    background: Rectangle {
        color: "#212121"
        radius: 16
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }
    }

    onOpened: rateRepeater.itemAt(Math.max(root.sheet.selectedRateIndex, 0)).forceActiveFocus()

    contentItem: Flickable {
        id: flick
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        clip: true
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds

        // Every row is as wide as the column and lays its chips out from the reading start.
        Column {
            id: column
            x: 22
            width: flick.width - 44
            spacing: 12

            SectionTitle { content: "سۈرئەت (倍数)" }
            Flickable {
                id: rateFlick
                width: parent.width
                height: 40
                contentWidth: rateRow.width
                flickableDirection: Flickable.HorizontalFlick
                clip: true
                Row {
                    id: rateRow
                    width: Math.max(implicitWidth, rateFlick.width)
                    spacing: 10
                    Repeater {
                        id: rateRepeater
                        model: root.sheet.rateLabels
                        delegate: Chip {
                            required property int index
                            required property string modelData
                            objectName: "rate_" + modelData
                            label: modelData
                            selected: index === root.sheet.selectedRateIndex
                            onActivated: root.sheet.chooseRate(index)
                        }
                    }
                }
            }

            SectionTitle { content: "كېڭەيتىش (比例)" }
            Flow {
                width: parent.width
                Chip {
                    objectName: "fitChip"
                    label: root.sheet.fitLabel
                    icon: "swap_horiz"
                    onActivated: root.sheet.cycleFit()
                }
            }

            SectionTitle { content: "بەشى / ئاخىرىنى ئاتلاش (片头片尾)" }
            Flow {
                width: parent.width
                spacing: 10
                Chip {
                    objectName: "introChip"
                    label: root.sheet.introChipText
                    onActivated: root.sheet.markIntro()
                }
                Chip {
                    objectName: "outroChip"
                    label: root.sheet.outroChipText
                    onActivated: root.sheet.markOutro()
                }
                Chip {
                    objectName: "resetChip"
                    label: "قايتا تەڭشەش (重置)"
                    onActivated: root.sheet.resetMarks()
                }
            }

            SectionTitle { content: "قويغۇچ (播放器)" }
            Flow {
                width: parent.width
                spacing: 10
                Repeater {
                    model: root.sheet.engineLabels
                    delegate: Chip {
                        required property int index
                        required property string modelData
                        objectName: "engine_" + index
                        label: modelData
                        selected: index === root.sheet.engineIndex
                        onActivated: root.sheet.chooseEngine(index)
                    }
                }
            }

            SectionTitle { content: "باشقا (其他)" }
            Flow {
                width: parent.width
                spacing: 10
                Chip {
                    objectName: "replayChip"
                    label: "قايتا قويۇش (重播)"
                    onActivated: root.sheet.replay()
                }
                Chip {
                    objectName: "refreshChip"
                    label: "يېڭىلاش (刷新)"
                    onActivated: root.sheet.refresh()
                }
                Chip {
                    objectName: "pipChip"
                    label: "كىچىك دېرىزە (窗口)"
                    onActivated: root.sheet.togglePip()
                }
            }
        }
    }
}
