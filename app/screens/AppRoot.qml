pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Nav
import Vorlu.Providers
import Vorlu.Widgets
import Vorlu.Screens

// The application shell: keyed by the locale (a new locale builds the navigator and its pages
// anew from the first screen), the theme's page background animated over 200 ms, every page
// right to left.
Item {
    id: root

    property url firstScreen: Qt.resolvedUrl("SplashScreen.qml")

    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        color: AppTheme.pageBackground
        Behavior on color { ColorAnimation { duration: AppTheme.animationMs } }
    }

    ComponentHost {
        id: shell
        objectName: "shell"
        property string key: AppProvider.locale
        anchors.fill: parent
        focus: true
        sourceComponent: navigatorComponent
        onKeyChanged: {
            shell.active = false
            shell.active = true
        }
    }

    Component {
        id: navigatorComponent
        RootNavigator {
            focus: true
            initialPage: root.firstScreen
        }
    }
}
