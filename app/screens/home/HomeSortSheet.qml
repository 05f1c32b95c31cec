pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Widgets
import Vorlu.Screens

// The sort order sheet: three rows, the current one in the accent colour with a check; a tap
// closes the sheet, then a different order reloads.
Popup {
    id: root
    objectName: "sortSheet"

    property HomeGrid grid

    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 540
    height: shell.implicitHeight
    padding: 0
    background: null

    contentItem: VorluSheetShell {
        id: shell
        title: "تەرتىپلەش"
        icon: "sort"

        Repeater {
            model: [
                { label: "سۈكۈتتىكى", value: "" },
                { label: "ئەڭ يېڭى", value: "vod_time" },
                { label: "ئەڭ ئالقىشلىق", value: "vod_hits" }
            ]
            delegate: Item {
                id: row
                required property var modelData
                readonly property bool chosen: root.grid && root.grid.sortOrder === row.modelData.value
                objectName: "sort_" + row.modelData.value
                width: shell.width - 32
                height: 48
                VText {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    content: row.modelData.label
                    size: 15
                    color: row.chosen ? ZD.accent : "#E8EDF2"
                    font.bold: row.chosen
                }
                VIcon {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.chosen
                    name: "check"
                    size: 20
                    color: ZD.accent
                }
                InkArea {
                    anchors.fill: parent
                    radius: 10
                    onTapped: {
                        const value = row.modelData.value
                        const grid = root.grid
                        Navigator.close(root)
                        grid.chooseSort(value)
                    }
                }
            }
        }
    }
}
