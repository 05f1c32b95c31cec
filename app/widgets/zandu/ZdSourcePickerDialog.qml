pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Vorlu.Nav
import Vorlu.Widgets

// The Zandu source grid over a black barrier at 82 %: a tile per source (the selected one
// marked), the close button, the source count. Arrows move by directional focus; the grid's
// own key navigation is off. Opened by showZdSourcePicker.
Popup {
    id: root
    objectName: "sourcePicker"

    readonly property real s: ZD.scaleFor(parent ? parent.width : 1280, parent ? parent.height : 720)
    readonly property real maxHeight: (parent ? parent.height : 720) - 120 * root.s

    x: 130 * root.s
    y: ((parent ? parent.height : 720) - height) / 2
    width: (parent ? parent.width : 1280) - 260 * root.s
    height: Math.min(panel.implicitHeight, root.maxHeight)
    padding: 0
    T.Overlay.modal: Rectangle { color: "#D1000000" }

    background: Item {
        FocusGlow {
            color: Qt.rgba(0, 0, 0, 0.5)
            blur: 30 * root.s
            spreadPx: 0
            boxRadius: 20 * root.s
        }
        Rectangle {
            anchors.fill: parent
            radius: 20 * root.s
            color: ZD.bgPanel
            border.width: 1
            border.color: Qt.rgba(ZD.white.r, ZD.white.g, ZD.white.b, 0.08)
        }
    }

    contentItem: ZDScaled {
        id: panel
        objectName: "sourcePickerPanel"
        focus: true
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: column.implicitHeight

        ZdSourcePickerDialogState {
            id: picker
            objectName: "sourcePickerState"
            onFocusRequested: (index, closeButton) => {
                if (closeButton) {
                    close.forceActiveFocus()
                } else if (index >= 0) {
                    grid.positionViewAtIndex(index, GridView.Contain)
                    const tile = grid.itemAtIndex(index)
                    if (tile)
                        tile.takeFocus()
                }
            }
        }

        FocusScope {
            anchors.fill: parent
            focus: true

            ColumnLayout {
                id: column
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 24 * root.s
                    spacing: 14 * root.s

                    Rectangle {
                        Layout.preferredWidth: 48 * root.s
                        Layout.preferredHeight: 48 * root.s
                        radius: width / 2
                        color: ZD.accentAt(0.14)
                        border.width: 1
                        border.color: ZD.accentAt(0.4)
                        VIcon { anchors.centerIn: parent; name: "cloud"; size: 26 * root.s; color: ZD.accentInk }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4 * root.s
                        VText {
                            content: "مەنبە تاللاش"
                            size: 24
                            font.bold: true
                            color: ZD.white
                        }
                        VText {
                            Layout.fillWidth: true
                            content: "مەنبە ئالماشتۇرۇشتىن كېيىن مەزمۇن قايتا يۈكلىنىدۇ"
                            size: 15
                            color: ZD.textSecondary
                            maximumLineCount: 1
                            elide: Text.ElideRight
                        }
                    }
                    Rectangle {
                        objectName: "sourcePickerChip"
                        visible: picker.hasSelection
                        Layout.preferredWidth: chipRow.implicitWidth + 24 * root.s
                        Layout.preferredHeight: chipRow.implicitHeight + 12 * root.s
                        Layout.maximumWidth: 360 * root.s
                        radius: height / 2
                        color: ZD.accentAt(0.14)
                        border.width: 1
                        border.color: ZD.accentAt(0.5)
                        RowLayout {
                            id: chipRow
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, parent.width - 24 * root.s)
                            spacing: 6 * root.s
                            VIcon { name: "check_circle"; size: 18 * root.s; color: ZD.accentInk }
                            VText {
                                Layout.fillWidth: true
                                content: picker.selectedName
                                isolate: true
                                size: 15
                                font.bold: true
                                color: ZD.accent
                                maximumLineCount: 1
                                elide: Text.ElideRight
                            }
                        }
                    }
                    ZDButtonFocus {
                        id: close
                        objectName: "sourcePickerClose"
                        radius: 5
                        horizontalPadding: 14 * root.s
                        verticalPadding: 8 * root.s
                        background: ZD.cardNormal
                        onTap: picker.closeWithButton()
                        Row {
                            spacing: 6 * root.s
                            VIcon { name: "close"; size: 20 * root.s; color: ZD.white; anchors.verticalCenter: parent.verticalCenter }
                            VText { content: "تاقاش"; size: 16; color: ZD.white; anchors.verticalCenter: parent.verticalCenter }
                        }
                    }
                }

                Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: ZD.divider }

                Item {
                    id: body
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: picker.count > 0 ? grid.contentHeight + 48 * root.s - 14 * root.s
                                                             : empty.implicitHeight + 96 * root.s
                    Layout.minimumHeight: Math.min(Layout.preferredHeight, 140 * root.s)

                    GridView {
                        id: grid
                        objectName: "sourceGrid"
                        readonly property real available: body.width - 48 * root.s
                        readonly property int columnCount: picker.columns(body.width, root.s)
                        visible: picker.count > 0
                        // Cells hold the spacing; the view reaches 14·s past the grid's end.
                        x: 24 * root.s - 14 * root.s
                        y: 24 * root.s
                        width: grid.available + 14 * root.s
                        // The last row's cell spacing reaches into the bottom margin.
                        height: body.height - 48 * root.s + 14 * root.s
                        cellWidth: grid.width / grid.columnCount
                        cellHeight: (grid.cellWidth - 14 * root.s) * 118 / 230 + 14 * root.s
                        // Unclipped while everything fits, so a focused tile's scale and glow show.
                        clip: grid.contentHeight > grid.height + 1
                        boundsBehavior: Flickable.DragAndOvershootBounds
                        keyNavigationEnabled: false
                        interactive: true
                        model: picker.tiles
                        delegate: Item {
                            id: cell
                            required property int index
                            required property string name
                            required property bool current
                            function takeFocus() { tile.forceActiveFocus() }
                            width: grid.cellWidth
                            height: grid.cellHeight
                            ZDCardFocus {
                                id: tile
                                objectName: "sourceTile" + cell.index
                                anchors.left: parent.left
                                anchors.top: parent.top
                                width: parent.width - 14 * root.s
                                height: parent.height - 14 * root.s
                                radius: 12 * root.s
                                focusScale: 1.04
                                hasBackground: true
                                background: cell.current ? ZD.accentAt(0.10) : ZD.cardNormal
                                onTap: picker.choose(cell.index)
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 12 * root.s
                                    color: "transparent"
                                    border.width: 1.2
                                    border.color: cell.current ? ZD.accentAt(0.85)
                                                               : Qt.rgba(ZD.white.r, ZD.white.g, ZD.white.b, 0.06)
                                }
                                RowLayout {
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.top: parent.top
                                    anchors.margins: 16 * root.s
                                    spacing: 8 * root.s
                                    VIcon {
                                        name: "dns"
                                        size: 28 * root.s
                                        color: cell.current ? ZD.accent : Qt.rgba(ZD.white.r, ZD.white.g, ZD.white.b, 0.35)
                                    }
                                    Item { Layout.fillWidth: true; Layout.preferredHeight: 1 }
                                    Rectangle {
                                        objectName: "sourceBadge"
                                        visible: cell.current
                                        Layout.preferredWidth: badge.implicitWidth + 14 * root.s
                                        Layout.preferredHeight: badge.implicitHeight + 4 * root.s
                                        radius: 4 * root.s
                                        color: ZD.accent
                                        VText {
                                            id: badge
                                            objectName: "sourceBadgeText"
                                            anchors.centerIn: parent
                                            content: "ئىشلىتىلىۋاتىدۇ"
                                            size: 17
                                            font.bold: true
                                            color: "#06222B"
                                        }
                                    }
                                }
                                RowLayout {
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.bottom: parent.bottom
                                    anchors.margins: 16 * root.s
                                    spacing: 6 * root.s
                                    VText {
                                        Layout.fillWidth: true
                                        content: cell.name
                                        isolate: true
                                        size: 18
                                        font.bold: true
                                        color: ZD.white
                                        maximumLineCount: 1
                                        elide: Text.ElideRight
                                    }
                                    VIcon {
                                        visible: cell.current
                                        name: "check_circle"
                                        size: 20 * root.s
                                        color: ZD.accent
                                    }
                                }
                            }
                        }
                    }

                    Column {
                        id: empty
                        objectName: "sourcePickerEmpty"
                        visible: picker.count === 0
                        anchors.centerIn: parent
                        spacing: 12 * root.s
                        VIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: "cloud_off"
                            size: 48 * root.s
                            color: ZD.textSecondary
                        }
                        VText {
                            anchors.horizontalCenter: parent.horizontalCenter
                            horizontalAlignment: Text.AlignHCenter
                            content: "مەنبە يوق. تور ۋە ئارقا سەھنىنى تەكشۈرۈڭ"
                            size: 16
                            color: ZD.textSecondary
                        }
                    }
                }

                Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: ZD.divider }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 24 * root.s
                    Layout.rightMargin: 24 * root.s
                    Layout.topMargin: 14 * root.s
                    Layout.bottomMargin: 14 * root.s
                    spacing: 0
                    Rectangle {
                        Layout.preferredWidth: hint.implicitWidth + 20 * root.s
                        Layout.preferredHeight: hint.implicitHeight + 10 * root.s
                        radius: height / 2
                        color: Qt.rgba(ZD.white.r, ZD.white.g, ZD.white.b, 0.05)
                        Row {
                            id: hint
                            anchors.centerIn: parent
                            spacing: 6 * root.s
                            VIcon { name: "settings_remote"; size: 16 * root.s; color: ZD.accentInk; anchors.verticalCenter: parent.verticalCenter }
                            VText { content: "OK تاللاش · قايتىش تاقاش"; size: 13; color: ZD.textSecondary; anchors.verticalCenter: parent.verticalCenter }
                        }
                    }
                    Item { Layout.fillWidth: true; Layout.preferredHeight: 1 }
                    VText {
                        objectName: "sourcePickerCount"
                        content: picker.countText
                        size: 13
                        color: ZD.textSecondary
                    }
                }
            }
        }
    }
}
