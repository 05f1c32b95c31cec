pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Widgets
import Vorlu.Screens

// One filter group's values as wrapping chips; the chosen ones framed in the accent colour. A
// tap closes the sheet, then sets or removes the group's choice and reloads.
Popup {
    id: root
    objectName: "filterSheet"

    property HomeGrid grid
    property string groupKey
    property string groupName
    property var values: []

    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 540
    height: shell.implicitHeight
    padding: 0
    background: null

    contentItem: VorluSheetShell {
        id: shell
        title: root.groupName
        icon: "tune"

        Flow {
            width: shell.width - 32
            spacing: 10
            Repeater {
                model: root.values
                delegate: Rectangle {
                    id: chip
                    required property var modelData
                    readonly property bool chosen: {
                        root.grid ? root.grid.selectedFilters : null
                        return root.grid ? root.grid.filterChosen(root.groupKey, chip.modelData.v) : false
                    }
                    objectName: "filterValue_" + chip.modelData.v
                    width: label.implicitWidth + 28
                    height: 34
                    radius: 17
                    color: chip.chosen ? ZD.accentAt(0.16) : Qt.rgba(1, 1, 1, 0.06)
                    border.color: chip.chosen ? ZD.accent : Qt.rgba(1, 1, 1, 0.08)
                    border.width: 1
                    VText {
                        id: label
                        anchors.centerIn: parent
                        content: chip.modelData.n
                        isolate: true
                        size: 13
                        color: chip.chosen ? ZD.accent : "#C8D0DA"
                    }
                    InkArea {
                        anchors.fill: parent
                        radius: 17
                        onTapped: {
                            const grid = root.grid
                            const key = root.groupKey
                            const value = chip.modelData.v
                            Navigator.close(root)
                            grid.chooseFilter(key, value)
                        }
                    }
                }
            }
        }
    }
}
