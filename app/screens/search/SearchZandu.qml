pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Nav
import Vorlu.Widgets
import Vorlu.Screens

// The remote-control search, in reading order: the input panel (read-only field with its
// caret, the search card, the on-screen Uyghur keyboard, back and clear), the history column,
// and the results (status line and a grid of wide cards). Nothing is focused at open; the
// arrows move by geometry; Back closes the page through the router. Sizes are design units
// times zdScale.
ZDScaled {
    id: root
    objectName: "searchZandu"

    required property SearchScreenState search
    readonly property real s: ZD.scaleFor(root.width, root.height)
    readonly property real gap: 16 * root.s

    readonly property var letterRows: [
        ["ا", "ە", "ب", "پ", "ت", "ج", "چ", "خ"],
        ["د", "ر", "ز", "ژ", "س", "ش", "غ", "ف"],
        ["ق", "ك", "گ", "ڭ", "ل", "م", "ن", "ھ"],
        ["و", "ۇ", "ۆ", "ۈ", "ۋ", "ې", "ى", "ي"],
        ["1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "."]
    ]

    Row {
        id: columns
        x: root.gap
        y: root.gap
        width: root.width - 2 * root.gap
        height: root.height - 2 * root.gap
        spacing: root.gap

        // 1. The input panel.
        Item {
            id: inputPanel
            objectName: "searchInputPanel"
            width: Math.min(420 * root.s, 0.32 * root.width)
            height: parent.height

            Row {
                id: fieldRow
                width: parent.width
                height: 50 * root.s
                spacing: 8 * root.s
                Rectangle {
                    width: parent.width - 50 * root.s - parent.spacing
                    height: parent.height
                    radius: 10 * root.s
                    color: ZD.bgPanel
                    border.width: field.activeFocus ? 2 * root.s : 0
                    border.color: ZD.accent
                    TextField {
                        id: field
                        objectName: "searchField"
                        anchors.fill: parent
                        anchors.leftMargin: 12 * root.s
                        anchors.rightMargin: 12 * root.s
                        readOnly: true
                        cursorVisible: false
                        text: root.search.text
                        cursorPosition: root.search.selectionEnd >= 0 ? Math.min(root.search.selectionEnd, text.length)
                                                                     : text.length
                        color: ZD.white
                        font.family: ZD.fontFamily
                        font.pixelSize: Math.round(18 * root.s)
                        placeholderText: "مەزمۇننى كىرگۈزۈڭ"
                        placeholderTextColor: ZD.inputHint
                        verticalAlignment: TextInput.AlignVCenter
                        background: Item {}
                        onAccepted: root.search.search()
                        // Left and Right move the caret (the keys typed next go where it is); at
                        // the text's end in a direction, or in an empty field, the field lets the
                        // key go and it moves the focus on, as Down does.
                        onCursorPositionChanged: if (activeFocus) root.search.setEditorText(text, cursorPosition, cursorPosition)

                        // The caret of the on-screen keyboard's field, shown steadily: the field is
                        // read-only and never takes the focus for typing.
                        // It stands beside the caret's line on the side away from the text: left of it
                        // at a right-to-left word's end, right of it at its start, centred between
                        // two letters.
                        Rectangle {
                            objectName: "searchCaret"
                            readonly property bool rtl: field.text.length > 0 && field.isRightToLeft(0, field.text.length)
                            readonly property int edge: field.cursorPosition >= field.text.length ? 1 : (field.cursorPosition <= 0 ? -1 : 0)
                            // +1: the text lies on the caret's right; -1: on its left.
                            readonly property int textSide: edge === 0 || field.text.length === 0 ? 0 : (rtl ? edge : -edge)
                            x: textSide > 0 ? field.cursorRectangle.x - width - 1
                                            : (textSide < 0 ? field.cursorRectangle.x + 1 : field.cursorRectangle.x - width / 2)
                            y: field.cursorRectangle.y
                            width: Math.max(2, 2 * root.s)
                            height: field.cursorRectangle.height
                            color: ZD.accent
                        }
                    }
                }
                ZDCardFocus {
                    objectName: "searchFilter"
                    width: 50 * root.s
                    height: 50 * root.s
                    radius: 10 * root.s
                    background: ZD.bgPanel
                    hasBackground: true
                    VIcon {
                        anchors.centerIn: parent
                        name: "tune"
                        size: 22 * root.s
                        color: ZD.textSecondary
                    }
                }
            }

            ZDCardFocus {
                id: searchCard
                objectName: "searchGo"
                anchors.top: fieldRow.bottom
                anchors.topMargin: 10 * root.s
                width: parent.width
                height: 50 * root.s
                radius: 10 * root.s
                background: ZD.accent
                hasBackground: true
                onTap: root.search.search()
                Row {
                    anchors.centerIn: parent
                    spacing: 6 * root.s
                    VIcon {
                        name: "search"
                        size: 22 * root.s
                        color: "black"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    VText {
                        content: "ئىزدەش"
                        size: 17
                        font.bold: true
                        color: "black"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            // The on-screen keyboard, between the search card and the bottom row.
            Column {
                id: keyboard
                objectName: "searchKeyboard"
                anchors.top: searchCard.bottom
                anchors.topMargin: 10 * root.s
                anchors.bottom: bottomRow.top
                anchors.bottomMargin: 10 * root.s
                width: parent.width
                spacing: 8 * root.s
                clip: true

                Repeater {
                    model: root.letterRows
                    delegate: Row {
                        id: keyRow
                        required property var modelData
                        readonly property real keyWidth: (keyboard.width - (keyRow.modelData.length - 1) * spacing)
                                                         / keyRow.modelData.length
                        spacing: 4 * root.s
                        Repeater {
                            model: keyRow.modelData
                            delegate: ZDCardFocus {
                                id: key
                                required property string modelData
                                objectName: "key_" + key.modelData
                                width: keyRow.keyWidth
                                height: 52 * root.s
                                radius: 8 * root.s
                                focusScale: 1
                                background: ZD.bgPanel
                                hasBackground: true
                                onTap: root.search.insertKey(key.modelData)
                                VText {
                                    anchors.centerIn: parent
                                    content: key.modelData
                                    size: 20
                                    color: ZD.white
                                }
                            }
                        }
                    }
                }
                // Row 6: space (3 shares) and backspace (2 shares).
                Row {
                    spacing: 4 * root.s
                    readonly property real share: (keyboard.width - spacing) / 5
                    ZDCardFocus {
                        id: spaceKey
                        objectName: "key_space"
                        width: parent.share * 3
                        height: 52 * root.s
                        radius: 8 * root.s
                        focusScale: 1
                        background: ZD.bgPanel
                        hasBackground: true
                        onTap: root.search.insertKey(" ")
                        VText {
                            anchors.centerIn: parent
                            content: "بوشلۇق"
                            size: 17
                            color: ZD.white
                        }
                    }
                    ZDCardFocus {
                        objectName: "key_backspace"
                        width: parent.share * 2
                        height: 52 * root.s
                        radius: 8 * root.s
                        focusScale: 1
                        background: ZD.bgPanel
                        hasBackground: true
                        onTap: root.search.backspace()
                        VIcon {
                            anchors.centerIn: parent
                            name: "backspace"
                            size: 24 * root.s
                            color: ZD.white
                        }
                    }
                }
            }

            Row {
                id: bottomRow
                anchors.bottom: parent.bottom
                width: parent.width
                height: 50 * root.s
                spacing: 8 * root.s
                ZDCardFocus {
                    objectName: "searchBack"
                    width: (parent.width - parent.spacing) / 2
                    height: parent.height
                    radius: 10 * root.s
                    background: ZD.bgPanel
                    hasBackground: true
                    onTap: root.search.close()
                    VText {
                        anchors.centerIn: parent
                        content: "قايتىش"
                        size: 16
                        color: ZD.white
                    }
                }
                ZDCardFocus {
                    objectName: "searchClear"
                    width: (parent.width - parent.spacing) / 2
                    height: parent.height
                    radius: 10 * root.s
                    background: ZD.bgPanel
                    hasBackground: true
                    onTap: root.search.clearInput()
                    VText {
                        anchors.centerIn: parent
                        content: "تازىلاش"
                        size: 16
                        color: ZD.white
                    }
                }
            }
        }

        // 2. The history column.
        Item {
            id: historyColumn
            objectName: "searchHistoryColumn"
            width: Math.min(160 * root.s, 0.14 * root.width)
            height: parent.height

            VText {
                id: historyTitle
                width: parent.width
                content: "قىزىق ئىزدىنىش"
                size: 16
                font.bold: true
                color: ZD.white
                elide: Text.ElideRight
            }
            VText {
                objectName: "historyEmpty"
                visible: root.search.history.length === 0
                anchors.centerIn: parent
                content: "تارىخ يوق"
                size: 14
                color: ZD.textSecondary
            }
            ListView {
                objectName: "historyList"
                visible: root.search.history.length > 0
                anchors.top: historyTitle.bottom
                anchors.topMargin: 12 * root.s
                anchors.bottom: parent.bottom
                width: parent.width
                spacing: 8 * root.s
                clip: true
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                model: root.search.history
                // Narrower than the column by the focus growth, so the grown chip stays in it.
                delegate: ZDCardFocus {
                    id: entry
                    required property string modelData
                    required property int index
                    objectName: "historyEntry" + entry.index
                    width: Math.floor(ListView.view.width / entry.focusScale) - 2
                    x: (ListView.view.width - width) / 2
                    height: 44 * root.s
                    radius: 8 * root.s
                    focusScale: 1.06
                    background: ZD.cardNormal45
                    hasBackground: true
                    onTap: root.search.selectKeyword(entry.modelData)
                    VText {
                        anchors.centerIn: parent
                        width: parent.width - 12 * root.s
                        horizontalAlignment: Text.AlignHCenter
                        content: entry.modelData
                        isolate: true
                        size: 14
                        color: ZD.white
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }
        }

        // 3. The results.
        Item {
            id: resultPanel
            objectName: "searchResultPanel"
            width: parent.width - inputPanel.width - historyColumn.width - 2 * parent.spacing
            height: parent.height

            SearchStatusLine {
                id: status
                visible: root.search.searched
                width: parent.width
                height: 30 * root.s
                s: root.s
                search: root.search
            }
            Item {
                id: resultBody
                anchors.top: status.bottom
                anchors.topMargin: 10 * root.s
                anchors.bottom: parent.bottom
                width: parent.width

                VText {
                    objectName: "searchIdle"
                    visible: root.search.zanduBody === SearchScreenState.Idle
                    anchors.centerIn: parent
                    content: "بارلىق مەنبەدىن ئىزدەيدۇ · ئاچقۇچلۇق سۆز كىرگۈزۈڭ"
                    size: 16
                    color: ZD.textSecondary
                }
                VText {
                    objectName: "searchNoResult"
                    visible: root.search.zanduBody === SearchScreenState.NoResult
                    anchors.centerIn: parent
                    content: "ھېچقانداق نەتىجە تېپىلمىدى"
                    size: 16
                    color: ZD.textSecondary
                }
                GridView {
                    id: grid
                    objectName: "searchGrid"
                    visible: root.search.zanduBody === SearchScreenState.Results
                    readonly property real spacingPx: 10 * root.s
                    // Tiles at most 520 units wide, as many as fit.
                    readonly property int columnCount: Math.max(1, Math.ceil((resultBody.width + spacingPx)
                                                                             / (520 * root.s + spacingPx)))
                    readonly property real tileWidth: (resultBody.width - (columnCount - 1) * spacingPx) / columnCount
                    // One pixel more than the cells need: rounding must not drop a column.
                    width: resultBody.width + spacingPx + 1
                    height: resultBody.height
                    cellWidth: grid.tileWidth + grid.spacingPx
                    cellHeight: 170 * root.s + grid.spacingPx
                    clip: true
                    keyNavigationEnabled: false
                    boundsBehavior: Flickable.StopAtBounds
                    model: root.search.results
                    delegate: Item {
                        id: cell
                        required property int index
                        required property string vodName
                        required property string vodPic
                        required property string year
                        required property string sourceName
                        width: grid.cellWidth
                        height: grid.cellHeight

                        ZDCardFocus {
                            objectName: "hitCard" + cell.index
                            width: grid.tileWidth
                            height: 170 * root.s
                            radius: 10 * root.s
                            focusScale: 1.06
                            onTap: root.search.openHit(cell.index)

                            Row {
                                anchors.fill: parent
                                anchors.margins: 5 * root.s
                                spacing: 12 * root.s
                                SearchPoster {
                                    width: 120 * root.s
                                    height: 160 * root.s
                                    url: cell.vodPic
                                    loadingColor: ZD.cardNormal
                                    failedColor: ZD.cardNormal
                                    s: root.s
                                }
                                Column {
                                    width: parent.width - 120 * root.s - parent.spacing
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 6 * root.s
                                    VText {
                                        width: parent.width
                                        content: cell.vodName
                                        isolate: true
                                        size: 17
                                        font.bold: true
                                        color: ZD.white
                                        wrapMode: Text.Wrap
                                        elide: Text.ElideRight
                                        maximumLineCount: 2
                                    }
                                    VText {
                                        visible: cell.year !== ""
                                        width: parent.width
                                        content: cell.year
                                        size: 14
                                        color: ZD.textSecondary
                                        maximumLineCount: 1
                                    }
                                    Rectangle {
                                        objectName: "sourceTag"
                                        // At the reading start (mirrored to the right).
                                        anchors.left: parent.left
                                        visible: cell.sourceName !== ""
                                        width: Math.min(tagText.implicitWidth + 12 * root.s, parent.width)
                                        height: tagText.implicitHeight + 4 * root.s
                                        radius: 4 * root.s
                                        color: ZD.accent
                                        VText {
                                            id: tagText
                                            x: 6 * root.s
                                            width: parent.width - 12 * root.s
                                            anchors.verticalCenter: parent.verticalCenter
                                            content: cell.sourceName
                                            isolate: true
                                            size: 12
                                            color: "black"
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
