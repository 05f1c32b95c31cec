pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Widgets
import Vorlu.Screens

// The portrait search: an app bar with the editable keyword field, then the idle view with the
// history chips, the progress, the no-result view or the three-column hit grid with its status
// line. Layout and bindings only; the state decides.
FocusScope {
    id: root
    objectName: "searchMerav"

    required property SearchScreenState state

    function openHit(index) {
        field.focus = false
        Qt.inputMethod.hide()
        root.state.openHit(index)
    }

    Connections {
        target: root.state
        function onTextChanged() {
            if (field.text !== root.state.text)
                field.text = root.state.text
            if (root.state.selectionEnd >= 0 && field.cursorPosition !== root.state.selectionEnd)
                field.cursorPosition = root.state.selectionEnd
        }
        function onFieldFocusDropped() {
            field.focus = false
            Qt.inputMethod.hide()
        }
    }

    // The app bar: back, the field, the search button.
    Rectangle {
        id: bar
        objectName: "searchAppBar"
        width: parent.width
        height: 56
        color: ZD.bgPanel

        FocusFrame {
            id: back
            objectName: "searchBack"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            onActivated: root.state.close()
            VIcon {
                anchors.centerIn: parent
                // Points along the reading direction's start (right).
                name: "arrow_forward"
                size: 24
                color: ZD.white
            }
        }

        Rectangle {
            id: fieldBox
            anchors.left: back.right
            anchors.right: searchButton.left
            anchors.verticalCenter: parent.verticalCenter
            height: 40
            radius: 20
            color: "white"

            VIcon {
                id: fieldIcon
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 20
                color: "#757575"
            }
            TextField {
                id: field
                objectName: "searchField"
                anchors.left: fieldIcon.right
                anchors.leftMargin: 6
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                focus: root.state.fieldAutofocus
                text: root.state.text
                color: "#212121"
                font.family: ZD.fontFamily
                font.pixelSize: 15
                placeholderText: "كىنو، تىياتىر ئىزدەش..."
                placeholderTextColor: "#9E9E9E"
                horizontalAlignment: TextInput.AlignRight
                EnterKey.type: Qt.EnterKeySearch
                background: Item {}
                onTextEdited: root.state.setEditorText(field.text, field.selectionStart, field.selectionEnd)
                onCursorPositionChanged: root.state.setEditorText(field.text, field.selectionStart,
                                                                  field.selectionEnd)
                onAccepted: root.state.search()
                Component.onCompleted: {
                    if (root.state.fieldAutofocus)
                        field.forceActiveFocus()
                }
            }
        }

        FocusFrame {
            id: searchButton
            objectName: "searchGo"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            onActivated: root.state.search()
            VIcon {
                anchors.centerIn: parent
                name: "search"
                size: 24
                color: ZD.white
            }
        }
    }

    Item {
        id: body
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        // Idle: the invitation, then the history.
        Item {
            objectName: "searchIdle"
            visible: root.state.meravBody === SearchScreenState.Idle
            anchors.fill: parent
            ZDEmptyState {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: history.visible ? history.top : parent.bottom
                icon: "travel_explore"
                title: "بارلىق مەنبەدىن ئىزدەيدۇ"
                subtitle: "ئاچقۇچلۇق سۆز كىرگۈزۈڭ"
            }
            Column {
                id: history
                objectName: "searchHistory"
                visible: root.state.history.length > 0
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 24
                x: 16
                width: parent.width - 32
                spacing: 10

                Item {
                    width: parent.width
                    height: 36
                    Row {
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        VIcon {
                            name: "history"
                            size: 20
                            color: ZD.textSecondary
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        VText {
                            content: "ئىزدەش تارىخى"
                            size: 15
                            font.bold: true
                            color: ZD.white
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    VButton {
                        objectName: "historyClear"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        label: "تازىلاش"
                        size: 13
                        bold: false
                        textColor: ZD.textSecondary
                        onActivated: root.state.askClearHistory()
                    }
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: root.state.history
                        delegate: Rectangle {
                            id: chip
                            required property string modelData
                            required property int index
                            objectName: "historyChip" + chip.index
                            width: chipRow.implicitWidth + 20
                            height: 34
                            radius: 17
                            color: ZD.cardNormal
                            FocusFrame {
                                anchors.fill: parent
                                onActivated: root.state.selectKeyword(chip.modelData)
                            }
                            Row {
                                id: chipRow
                                anchors.centerIn: parent
                                spacing: 4
                                VIcon {
                                    name: "search"
                                    size: 16
                                    color: ZD.textSecondary
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                VText {
                                    width: Math.min(implicitWidth, 120)
                                    content: chip.modelData
                                    size: 13
                                    color: ZD.white
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                FocusFrame {
                                    objectName: "historyRemove"
                                    width: 22
                                    height: 22
                                    anchors.verticalCenter: parent.verticalCenter
                                    onActivated: root.state.removeHistory(chip.modelData)
                                    VIcon {
                                        anchors.centerIn: parent
                                        name: "close"
                                        size: 16
                                        color: ZD.textSecondary
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        // Searching, nothing yet.
        Column {
            objectName: "searchProgress"
            visible: root.state.meravBody === SearchScreenState.Progress
            anchors.centerIn: parent
            spacing: 14
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: parent.visible
                palette.dark: ZD.accent
            }
            VText {
                anchors.horizontalCenter: parent.horizontalCenter
                content: root.state.progressText
                size: 14
                color: ZD.textSecondary
            }
        }

        ZDEmptyState {
            objectName: "searchNoResult"
            visible: root.state.meravBody === SearchScreenState.NoResult
            anchors.fill: parent
            icon: "search_off"
            title: "ھېچقانداق نەتىجە تېپىلمىدى"
            subtitle: "باشقا ئاچقۇچلۇق سۆز سىناپ بېقىڭ"
        }

        GridView {
            id: grid
            objectName: "searchGrid"
            visible: root.state.meravBody === SearchScreenState.Results
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 2
            readonly property real cardWidth: (width - 10 - 2 * 10) / 3
            cellWidth: grid.cardWidth + 10
            cellHeight: grid.cardWidth / 0.56 + 10
            keyNavigationEnabled: false
            boundsBehavior: Flickable.DragOverBounds
            model: root.state.results
            header: SearchStatusLine {
                width: grid.width - 10
                height: 40
                state: root.state
            }
            delegate: Item {
                id: cell
                required property int index
                required property string vodName
                required property string vodPic
                required property string remarks
                required property string sourceName
                width: grid.cellWidth
                height: grid.cellHeight

                TvFocusable {
                    objectName: "hitCard" + cell.index
                    width: grid.cardWidth
                    height: grid.cellHeight - 10
                    radius: 8
                    focusScale: 1.03
                    onTap: root.openHit(cell.index)

                    Item {
                        anchors.fill: parent
                        SearchPoster {
                            id: poster
                            width: parent.width
                            height: parent.height - 5 - name.height
                            url: cell.vodPic
                            startTag: cell.sourceName
                            endTag: cell.remarks
                        }
                        VText {
                            id: name
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: Math.ceil(nameMetrics.height * 2) + 2
                            content: cell.vodName
                            size: 13
                            color: ZD.white
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            maximumLineCount: 2
                            FontMetrics {
                                id: nameMetrics
                                font: name.font
                            }
                        }
                    }
                }
            }
        }
    }
}
