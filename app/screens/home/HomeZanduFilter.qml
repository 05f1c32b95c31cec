pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vorlu.Nav
import Vorlu.Widgets
import Vorlu.Screens

// The Zandu filter panel over a 54 % barrier: one row of chips per filter group (a chip is
// chosen only for the stored value), then "تازىلاش" and "تاقاش". It stays open while choosing;
// each choice reloads the grid behind it. Back, the barrier or "تاقاش" close it.
Popup {
    id: root
    objectName: "zdFilterPanel"

    property HomeGrid grid
    readonly property real s: ZD.scale

    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 1280
    height: panel.implicitHeight
    padding: 0
    modal: true
    background: null
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }

    contentItem: FocusScope {
        id: panel
        focus: true
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: body.implicitHeight + 40 * root.s

        Rectangle {
            anchors.fill: parent
            anchors.bottomMargin: -20 * root.s
            radius: 20 * root.s
            color: ZD.bgPanel
        }

        Column {
            id: body
            x: 40 * root.s
            y: 24 * root.s
            width: parent.width - 80 * root.s
            spacing: 12 * root.s

            Repeater {
                model: root.grid ? root.grid.filterGroups : null
                delegate: Row {
                    id: group
                    required property int index
                    required property string key
                    required property string name
                    required property var values
                    visible: group.values.length > 0
                    spacing: 10 * root.s
                    VText {
                        width: 120 * root.s
                        anchors.verticalCenter: parent.verticalCenter
                        content: group.name
                        isolate: true
                        size: 17
                        font.bold: true
                        color: ZD.white
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    ListView {
                        id: chips
                        focus: group.index === 0
                        width: body.width - 130 * root.s
                        height: 52 * root.s
                        orientation: ListView.Horizontal
                        spacing: 5 * root.s
                        clip: true
                        keyNavigationEnabled: false
                        model: group.values
                        delegate: HomeZanduChip {
                            id: chip
                            required property var modelData
                            required property int index
                            objectName: "zdChip_" + group.key + "_" + chip.modelData.v
                            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                            s: root.s
                            label: chip.modelData.n
                            selected: {
                                root.grid.selectedFilters
                                return root.grid.zanduFilterChosen(group.key, chip.modelData.v)
                            }
                            autofocus: group.index === 0 && chip.index === 0
                            focus: autofocus
                            onTap: root.grid.chooseFilter(group.key, chip.modelData.v)
                        }
                    }
                }
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16 * root.s
                HomeZanduChip {
                    objectName: "zdFilterClear"
                    s: root.s
                    label: "تازىلاش"
                    icon: "refresh"
                    onTap: root.grid.clearFilters()
                }
                HomeZanduChip {
                    objectName: "zdFilterClose"
                    s: root.s
                    label: "تاقاش"
                    icon: "close"
                    selected: true
                    onTap: Navigator.close(root)
                }
            }
        }
    }
}
