import QtQuick
import Vorlu.Widgets

// Two dialog fields: a name (autofocus, no onUp) and a digits-only, obscured code.
FocusScope {
    id: page
    property ScreenContext context: null
    property int downs: 0
    property int ups: 0
    property int parentUps: 0

    Column {
        x: 40; y: 40
        spacing: 24
        Keys.onUpPressed: page.parentUps++

        TvDialogField {
            id: name
            objectName: "nameField"
            label: "ئىسىم"
            prefixIcon: "person"
            autofocus: true
            text: "Ali"
            onDown: page.downs++
        }
        TvDialogField {
            id: code
            objectName: "codeField"
            label: "نومۇر"
            prefixIcon: "lock"
            digitsOnly: true
            obscure: true
            onUp: page.ups++
            onDown: page.downs++
        }
    }
}
