pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The settings page: one state drawn by the portrait or the Zandu view, picked by the layout
// switch at every change of the window's shape (the state, its section and texts survive).
FocusScope {
    id: root
    objectName: "settingsScreen"

    SettingsScreenState {
        id: settingsState
        objectName: "settingsState"
    }

    ComponentHost {
        objectName: "settingsView"
        anchors.fill: parent
        focus: true
        sourceComponent: ZD.zanduMode ? zanduView : meravView
    }

    Component {
        id: meravView
        SettingsMerav {
            settings: settingsState
            focus: true
        }
    }
    Component {
        id: zanduView
        SettingsZandu {
            settings: settingsState
            focus: true
        }
    }
}
