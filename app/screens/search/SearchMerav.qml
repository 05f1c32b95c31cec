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

    required property SearchScreenState search

    function openHit(index) {
        field.focus = false
        Qt.inputMethod.hide()
        root.search.openHit(index)
    }

    // True while the field tells the state of its own edit: that echo leaves the field alone.
    property bool reporting: false

    // The field's text and selection to the state. While cursorPositionChanged runs, the
    // field's selectionStart and selectionEnd still hold the previous caret; without a
    // selection the caret is cursorPosition.
    function reportField() {
        const selected = field.selectedText.length > 0
        root.reporting = true
        root.search.setEditorText(field.text, selected ? field.selectionStart : field.cursorPosition,
                                  selected ? field.selectionEnd : field.cursorPosition)
        root.reporting = false
    }

    Connections {
        target: root.search
        function onTextChanged() {
            if (root.reporting)
                return
            if (field.text !== root.search.text)
                field.text = root.search.text
            if (root.search.selectionEnd >= 0 && field.cursorPosition !== root.search.selectionEnd)
                field.cursorPosition = root.search.selectionEnd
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
            onActivated: root.search.close()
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
                focus: root.search.fieldAutofocus
                color: "#212121"
                font.family: ZD.fontFamily
                font.pixelSize: 15
                placeholderText: "كىنو، تىياتىر ئىزدەش..."
                placeholderTextColor: "#9E9E9E"
                EnterKey.type: Qt.EnterKeySearch
                background: Item {}
                onTextEdited: root.reportField()
                onCursorPositionChanged: root.reportField()
                onSelectionStartChanged: root.reportField()
                onSelectionEndChanged: root.reportField()
                onAccepted: root.search.search()
                Component.onCompleted: {
                    field.text = root.search.text
                    if (root.search.fieldAutofocus)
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
            onActivated: root.search.search()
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
            visible: root.search.meravBody === SearchScreenState.Idle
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
                visible: root.search.history.length > 0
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
                        onActivated: root.search.askClearHistory()
                    }
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: root.search.history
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
                                onActivated: root.search.selectKeyword(chip.modelData)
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
                                    isolate: true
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
                                    onActivated: root.search.removeHistory(chip.modelData)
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
            visible: root.search.meravBody === SearchScreenState.Progress
            anchors.centerIn: parent
            spacing: 14
            Spinner {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 36
                height: 36
                stroke: 3
            }
            VText {
                anchors.horizontalCenter: parent.horizontalCenter
                content: root.search.progressText
                size: 14
                color: ZD.textSecondary
            }
        }

        ZDEmptyState {
            objectName: "searchNoResult"
            visible: root.search.meravBody === SearchScreenState.NoResult
            anchors.fill: parent
            icon: "search_off"
            title: "ھېچقانداق نەتىجە تېپىلمىدى"
            subtitle: "باشقا ئاچقۇچلۇق سۆز سىناپ بېقىڭ"
        }

        // Above the grid, not its header: a bound file's header component cannot be made by
        // the view (Qt 6.4), so the line would never show.
        SearchStatusLine {
            id: statusLine
            // Also over "no result" when sources failed: the line says so and offers the retry.
            visible: grid.visible || root.search.searchFailed
            x: 12
            width: parent.width - 24
            height: 40
            search: root.search
        }

        GridView {
            id: grid
            objectName: "searchGrid"
            visible: root.search.meravBody === SearchScreenState.Results
            anchors.top: statusLine.bottom
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 7
            anchors.rightMargin: 7
            clip: true
            // Three cards with 10 between them and 12 at the sides (5 of each cell's margin).
            readonly property real cardWidth: (width - 3 * 10) / 3
            cellWidth: grid.cardWidth + 10
            cellHeight: grid.cardWidth / 0.56 + 10
            keyNavigationEnabled: false
            boundsBehavior: Flickable.DragOverBounds
            model: root.search.results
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
                    x: 5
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
                            isolate: true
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
