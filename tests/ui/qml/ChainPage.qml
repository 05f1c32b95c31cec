import QtQuick
import Vorlu.Widgets

// A focus chain over three nodes (the middle one a TvFocusable that takes Return itself).
FocusScope {
    id: page
    property ScreenContext context: null
    property var log: []
    property int count: 3
    property bool reordered: false
    property int actionCount: 3
    property bool middleAction: true
    property bool firstEnabled: true
    property int parentKeys: 0
    // The first nodes come after the chain is shown (a dialog's rows filled in later): only the
    // last node stands until `rowsCame`.
    property bool rowsLater: false
    property bool rowsCame: false

    function note(what) { page.log = page.log.concat([what]) }

    Item {
        anchors.fill: parent
        Keys.onPressed: (event) => page.parentKeys++

        TvFocusChain {
            id: chain
            objectName: "chain"
            anchors.fill: parent
            nodes: page.rowsLater && !page.rowsCame ? [n2]
                   : page.count === 1 ? [n0] : page.reordered ? [n2, n0, n1] : [n0, n1, n2]
            actions: [() => page.note("a0"), page.middleAction ? () => page.note("a1") : null,
                      () => page.note("a2")].slice(0, page.actionCount)

            Column {
                spacing: 20
                x: 40; y: 40
                Rectangle {
                    id: n0
                    objectName: "n0"
                    width: 200; height: 50
                    enabled: page.firstEnabled
                    activeFocusOnTab: true
                    color: activeFocus ? "#3EC6E8" : "#333"
                    TapHandler { onTapped: parent.forceActiveFocus() }
                }
                TvFocusable {
                    id: n1
                    objectName: "n1"
                    width: 200; height: 50
                    onTap: {
                        page.note("tap1")
                        n1.forceActiveFocus()
                    }
                    Rectangle { width: 200; height: 50; color: "#555" }
                }
                Rectangle {
                    id: n2
                    objectName: "n2"
                    width: 200; height: 50
                    activeFocusOnTab: true
                    color: activeFocus ? "#3EC6E8" : "#333"
                    TapHandler { onTapped: parent.forceActiveFocus() }
                }
            }
        }
    }
}
