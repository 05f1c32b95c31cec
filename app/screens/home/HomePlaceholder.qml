import QtQuick
import Vorlu.Nav
import Vorlu.Widgets

// Stands for the home page until it lands: the root page after the splash screen.
FocusScope {
    id: root
    objectName: "homePlaceholder"

    property double backHandle: -1
    Component.onCompleted: root.backHandle = TvRemote.registerKeys(root, { onBack: () => TvRemote.requestExitApp() })
    Component.onDestruction: TvRemote.unregisterKeys(root.backHandle)

    Rectangle {
        anchors.fill: parent
        color: ZD.bg
    }

    ZDScaled {
        anchors.fill: parent

        Column {
            anchors.centerIn: parent
            spacing: 24 * ZD.scale
            VText {
                anchors.horizontalCenter: parent.horizontalCenter
                content: "VorluTV"
                size: 40
                font.bold: true
                color: ZD.white
            }
            VText {
                anchors.horizontalCenter: parent.horizontalCenter
                content: "باش بەت تەييارلىنىۋاتىدۇ"
                size: 22
                color: ZD.textSecondary
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 16 * ZD.scale
                ZDCategoryTab { label: "تەۋسىيە"; icon: "whatshot"; selected: true; focus: true; onTap: {} }
                ZDCategoryTab { label: "فىلىم"; icon: "movie"; onTap: {} }
                ZDCategoryTab { label: "تىياتىر"; icon: "video_library"; onTap: {} }
                // The live pages until the home screen's live action takes over.
                ZDCategoryTab {
                    objectName: "homeLiveEntry"
                    label: "بىۋاسىتە"
                    icon: "live_tv"
                    onTap: Navigator.push(ZD.zanduMode ? "qrc:/Vorlu/Screens/LandscapeLivePage.qml"
                                                       : "qrc:/Vorlu/Screens/LiveScreen.qml")
                }
            }
        }
    }
}
