import QtQuick
import Vorlu.Widgets

// One notice bar with the caller's text (empty: the backend's); `tapped` counts onTap when used.
FocusScope {
    id: page
    property ScreenContext context: null
    property string barText
    property bool ownTap: false
    property int tapped: 0
    property bool barActive: true

    ZDScaled {
        anchors.fill: parent
        Loader {
            x: 40; y: 40
            active: page.barActive
            sourceComponent: page.ownTap ? withTap : plain
        }
    }
    Component {
        id: plain
        ZDNoticeBar { objectName: "bar"; text: page.barText }
    }
    Component {
        id: withTap
        ZDNoticeBar { objectName: "bar"; text: page.barText; onTap: page.tapped++ }
    }
}
