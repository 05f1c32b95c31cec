pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Vorlu.Widgets
import Vorlu.Screens

// The settings page in the Zandu layout: the rail (back and the three section tabs, the
// selected tab focused at open) beside the panel with the application card and the rows of
// the selected section. Arrows move by the default directional traversal.
FocusScope {
    id: root
    objectName: "settingsZandu"

    required property SettingsScreenState settings
    readonly property real s: ZD.scale

    Rectangle {
        anchors.fill: parent
        color: ZD.bg
    }

    ZDScaled {
        anchors.fill: parent

        RowLayout {
            anchors.fill: parent
            spacing: 0

            // The rail.
            Rectangle {
                objectName: "settingsRail"
                Layout.preferredWidth: 180 * root.s
                Layout.fillHeight: true
                color: ZD.menuBg

                Column {
                    x: 12 * root.s
                    y: 24 * root.s
                    width: parent.width - 24 * root.s
                    spacing: 10 * root.s

                    ZDButtonFocus {
                        objectName: "railBack"
                        width: parent.width
                        height: 48 * root.s
                        radius: 12 * root.s
                        onTap: root.settings.close()
                        Row {
                            anchors.left: parent.left
                            anchors.leftMargin: 14 * root.s
                            height: 48 * root.s
                            spacing: 8 * root.s
                            VIcon {
                                name: "arrow_forward"
                                size: 22 * root.s
                                color: ZD.white
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            VText {
                                content: "قايتىش"
                                size: 16
                                color: ZD.white
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }

                    Item { width: 1; height: 14 * root.s }

                    Repeater {
                        model: [
                            { label: "ئادەتتىكى", icon: "tune" },
                            { label: "قويۇش", icon: "play_circle_filled" },
                            { label: "ھەققىدە", icon: "info" }
                        ]
                        delegate: ZDButtonFocus {
                            id: tab
                            required property var modelData
                            required property int index
                            readonly property bool selected: root.settings.section === tab.index
                            objectName: "sectionTab" + tab.index
                            width: parent.width
                            height: 48 * root.s
                            radius: 12 * root.s
                            // The faint fill and the ink follow the palette (white on the dark
                            // one, dark on the light one).
                            background: tab.selected ? Qt.rgba(ZD.white.r, ZD.white.g, ZD.white.b, 20 / 255) : "transparent"
                            autofocus: tab.selected
                            onTap: root.settings.section = tab.index
                            Row {
                                anchors.left: parent.left
                                anchors.leftMargin: 14 * root.s
                                height: 48 * root.s
                                spacing: 8 * root.s
                                VIcon {
                                    name: tab.modelData.icon
                                    size: 20 * root.s
                                    color: tab.selected ? ZD.white : Qt.rgba(ZD.white.r, ZD.white.g, ZD.white.b, 0.8)
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                VText {
                                    content: tab.modelData.label
                                    size: 16
                                    font.bold: tab.selected
                                    objectName: "tabLabel"
                                    color: tab.selected ? ZD.white : Qt.rgba(ZD.white.r, ZD.white.g, ZD.white.b, 0.8)
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                        }
                    }
                }
            }

            // The panel.
            Flickable {
                id: flick
                objectName: "settingsPanel"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentHeight: panel.implicitHeight + 64 * root.s
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Column {
                    id: panel
                    // Narrower than the space by the rows' focus scale, centred, so a focused
                    // row grows about its centre and stays inside the panel.
                    readonly property real rowScale: 1.06
                    x: (flick.width - width) / 2
                    y: 32 * root.s
                    width: (flick.width - 80 * root.s) / panel.rowScale
                    spacing: 14 * root.s

                    // Application card.
                    Rectangle {
                        objectName: "zanduAppCard"
                        width: parent.width
                        height: 112 * root.s
                        radius: 14 * root.s
                        color: ZD.bgPanel
                        border.width: 1
                        border.color: Qt.rgba(1, 1, 1, 0.06)

                        Rectangle {
                            id: appIcon
                            anchors.left: parent.left
                            anchors.leftMargin: 20 * root.s
                            anchors.verticalCenter: parent.verticalCenter
                            width: 72 * root.s
                            height: 72 * root.s
                            radius: 16 * root.s
                            gradient: Gradient {
                                GradientStop { position: 0; color: ZD.accent }
                                GradientStop { position: 1; color: ZD.sideGradientEnd }
                            }
                            VIcon {
                                anchors.centerIn: parent
                                name: "play_arrow"
                                size: 44 * root.s
                                color: "black"
                            }
                        }
                        Column {
                            anchors.left: appIcon.right
                            anchors.leftMargin: 18 * root.s
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8 * root.s
                            VText {
                                content: "VorluTv"
                                size: 22
                                font.bold: true
                                color: ZD.white
                                ltr: true
                            }
                            Rectangle {
                                objectName: "versionChip"
                                width: chip.implicitWidth + 20 * root.s
                                height: chip.implicitHeight + 8 * root.s
                                radius: height / 2
                                color: "transparent"
                                border.width: 1
                                border.color: ZD.accentAt(0.6)
                                VText {
                                    id: chip
                                    anchors.centerIn: parent
                                    content: root.settings.versionLabel + " · يېڭى نەشرى"
                                    size: 13
                                    color: ZD.accentInk
                                }
                            }
                        }
                        ZDCardFocus {
                            objectName: "zanduUpdateButton"
                            anchors.right: parent.right
                            anchors.rightMargin: 20 * root.s
                            anchors.verticalCenter: parent.verticalCenter
                            width: updateRow.implicitWidth + 32 * root.s
                            height: 48 * root.s
                            radius: 12 * root.s
                            focusScale: 1.06
                            onTap: root.settings.activate("update")
                            Row {
                                id: updateRow
                                anchors.centerIn: parent
                                spacing: 8 * root.s
                                VIcon {
                                    name: "refresh"
                                    size: 20 * root.s
                                    color: ZD.accentInk
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                VText {
                                    content: "يېڭىلاش"
                                    size: 16
                                    color: ZD.white
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                        }
                    }

                    Repeater {
                        model: root.settings.zanduRows
                        delegate: ZDCardFocus {
                            id: tile
                            required property var modelData
                            objectName: "row_" + tile.modelData.id
                            width: panel.width
                            height: 64 * root.s
                            radius: 12
                            focusScale: panel.rowScale
                            scaleOriginX: width / 2
                            scaleOriginY: height / 2
                            onTap: root.settings.activate(tile.modelData.id)
                            VText {
                                objectName: "rowTitle"
                                anchors.left: parent.left
                                anchors.leftMargin: 22 * root.s
                                anchors.verticalCenter: parent.verticalCenter
                                content: tile.modelData.title
                                size: 17
                                // On the focused row's accent fill over its glow the dark palette's
                                // near-white holds 4.4 : 1 only; white holds 5.2 : 1.
                                color: tile.focused && ZD.dark ? "#FFFFFF" : ZD.white
                                maximumLineCount: 1
                                elide: Text.ElideRight
                            }
                            VText {
                                objectName: "rowValue"
                                visible: tile.modelData.hasValue
                                anchors.right: parent.right
                                anchors.rightMargin: 22 * root.s
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(implicitWidth, panel.width / 2)
                                content: tile.modelData.hasValue ? (root.settings.rowValues[tile.modelData.id] || "") : ""
                                size: 15
                                color: ZD.textSecondary
                                maximumLineCount: 1
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }
    }
}
