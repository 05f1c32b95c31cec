import QtQuick
import QtQuick.Controls.Basic
import Vorlu.Widgets

// A bottom sheet framed by the kit's sheet shell.
Popup {
    id: root
    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 540
    height: shell.implicitHeight
    padding: 0
    background: null
    contentItem: VorluSheetShell {
        id: shell
        objectName: "sheetShell"
        title: "قىسىملار"
        VorluText { content: "1-قىسىم"; size: 14 }
    }
}
