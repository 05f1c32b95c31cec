pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Vorlu.Nav
import Vorlu.Widgets

// The cast sheet: a bottom sheet as tall as its content (top corners rounded 20) that Back,
// a tap outside and a drag down close. It looks for renderers at once, lists them and casts
// to the one tapped; the state then closes the sheet and opens the remote. Fixed colours.
Drawer {
    id: root
    objectName: "castSheet"

    property string title
    property string mediaUrl

    edge: Qt.BottomEdge
    width: parent ? parent.width : 540
    height: Math.min(sheet.implicitHeight, parent ? parent.height * 0.9 : sheet.implicitHeight)
    padding: 0
    dim: true
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }

    background: Item {
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + 20
            radius: 20
            color: "#151A22"
        }
    }

    contentItem: FocusScope {
        id: sheet
        objectName: "castSheetScope"
        focus: true
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        implicitHeight: column.implicitHeight + 14 + 16

        CastSheetState {
            id: cast
            objectName: "castSheetState"
            title: root.title
            mediaUrl: root.mediaUrl
        }

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.topMargin: 14
            anchors.bottomMargin: 16
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                VIcon { name: "cast"; size: 20; color: ZD.accent }
                Item { Layout.preferredWidth: 8; Layout.preferredHeight: 1 }
                VText {
                    content: "تېلېۋىزورغا قويۇش"
                    size: 16
                    font.bold: true
                    color: "#E8EDF2"
                }
                Item { Layout.fillWidth: true; Layout.preferredHeight: 1 }
                FocusFrame {
                    id: refresh
                    objectName: "castRefresh"
                    enabled: !cast.scanning
                    implicitWidth: 20 + 12
                    implicitHeight: 20 + 12
                    onActivated: cast.scan()
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: "transparent"
                        border.width: refresh.activeFocus ? 2 : 0
                        border.color: ZD.accent
                    }
                    VIcon {
                        anchors.centerIn: parent
                        name: "refresh"
                        size: 20
                        color: cast.scanning ? "#5C6270" : ZD.accent
                    }
                    InkArea { radius: 8; enabled: refresh.enabled; onTapped: cast.scan() }
                }
            }

            Item { Layout.preferredHeight: 12; Layout.preferredWidth: 1 }

            ComponentHost {
                id: body
                focus: true
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: item ? item.implicitHeight : 0
                sourceComponent: cast.scanning ? scanningView : (cast.count === 0 ? emptyView : listView)
            }
        }

        Component {
            id: scanningView
            Column {
                objectName: "castScanning"
                topPadding: 28
                bottomPadding: 28
                spacing: 14
                Spinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 36
                    height: 36
                    color: ZD.accent
                    stroke: 2.5
                }
                VText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    content: "ئۈسكۈنە ئىزدەۋاتىدۇ..."
                    size: 13
                    color: "#8B95A5"
                }
            }
        }

        Component {
            id: emptyView
            Column {
                id: empty
                objectName: "castEmpty"
                topPadding: 22
                bottomPadding: 22
                spacing: 0
                // The search-again button while offered, else the header's refresh.
                Component.onCompleted: {
                    if (!cast.retryOffered)
                        cast.claimFocus(refresh)
                }
                VIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "tv_off"
                    size: 42
                    color: "#5C6270"
                }
                Item { width: 1; height: 10 }
                VText {
                    width: empty.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    content: "ئوخشاش تور دائىرىسىدە ئۈسكۈنە تېپىلمىدى"
                    size: 13
                    color: "#8B95A5"
                }
                Item { width: 1; height: 4 }
                VText {
                    width: empty.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    content: "تېلېۋىزور بىلەن تېلېفوننى بىر WiFi غا ئۇلاڭ"
                    size: 11
                    color: "#5C6270"
                }
                Item { width: 1; height: cast.retryOffered ? 14 : 0 }
                VButton {
                    objectName: "castRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: cast.retryOffered
                    autofocus: true
                    label: "قايتا ئىزدەش"
                    size: 13
                    bold: false
                    textColor: ZD.accent
                    onActivated: cast.retry()
                }
            }
        }

        Component {
            id: listView
            Flickable {
                objectName: "castList"
                implicitHeight: rows.implicitHeight
                contentHeight: rows.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: rows
                    width: parent.width
                    Repeater {
                        model: cast.devices
                        delegate: Column {
                            id: line
                            required property int index
                            required property string name
                            required property bool casting
                            width: rows.width
                            Rectangle {
                                visible: line.index > 0
                                width: parent.width
                                height: 1
                                color: "#232A38"
                            }
                            FocusFrame {
                                id: row
                                objectName: "castRow" + line.index
                                width: parent.width
                                implicitHeight: 56
                                enabled: !line.casting
                                autofocus: line.index === 0
                                onActivated: cast.startCast(line.index)
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 8
                                    color: row.activeFocus ? ZD.accentAt(0.10) : "transparent"
                                    border.width: row.activeFocus ? 2 : 0
                                    border.color: ZD.accent
                                }
                                RowLayout {
                                    anchors.fill: parent
                                    spacing: 16
                                    Item {
                                        Layout.preferredWidth: 22
                                        Layout.preferredHeight: 22
                                        Spinner {
                                            anchors.fill: parent
                                            visible: line.casting
                                            color: ZD.accent
                                            stroke: 2
                                        }
                                        VIcon {
                                            anchors.centerIn: parent
                                            visible: !line.casting
                                            name: "tv"
                                            size: 22
                                            color: ZD.accent
                                        }
                                    }
                                    VText {
                                        Layout.fillWidth: true
                                        content: line.name
                                        isolate: true
                                        size: 14
                                        color: "#E8EDF2"
                                        maximumLineCount: 1
                                        elide: Text.ElideRight
                                    }
                                    VText {
                                        visible: line.casting
                                        content: "قويۇلۇۋاتىدۇ..."
                                        size: 11
                                        color: ZD.accent
                                    }
                                    VIcon {
                                        visible: !line.casting
                                        name: "chevron_left"
                                        size: 24
                                        color: "#5C6270"
                                    }
                                }
                                InkArea { radius: 8; enabled: row.enabled; onTapped: cast.startCast(line.index) }
                            }
                        }
                    }
                }
            }
        }
    }
}
