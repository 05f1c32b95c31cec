pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The account page: one state for both layouts, the arrangement picked by the layout switch
// on every change of the window's shape. Pushed as a page in the Zandu layout, built inline
// as the home page's Mine tab in the Merav layout.
FocusScope {
    id: root
    objectName: "profileScreen"

    readonly property alias state: profileState

    ProfileScreenState {
        id: profileState
        zanduMode: ZD.zanduMode
    }

    ComponentHost {
        id: layout
        objectName: "profileLayout"
        anchors.fill: parent
        focus: true
        sourceComponent: profileState.zanduMode ? zandu : merav
    }

    Component {
        id: merav
        ProfileMerav {
            profile: profileState
            focus: true
        }
    }
    Component {
        id: zandu
        ProfileZandu {
            profile: profileState
            focus: true
        }
    }
}
