import QtQuick
import Vorlu.Widgets

// A Zandu page framed by the sidebar and the top bar, for the key walk and the looks.
FocusScope {
    id: page
    property ScreenContext context: null
    property int current: ZDNavTarget.Live
    property bool autofocusCurrent: false
    property string userName
    property string noticeText
    property bool withTopBar: true
    property string marqueeText: "بۈگۈن كەچتە يېڭى فىلىملەر قوشۇلىدۇ، ھەممەيلەننى كۆرۈشكە تەكلىپ قىلىمىز"
    property var log: []

    function note(what) { page.log = page.log.concat([what]) }

    Rectangle { anchors.fill: parent; color: ZD.bg }

    ZDScaled {
        anchors.fill: parent

        ZDSidebar {
            id: sidebar
            objectName: "sidebar"
            anchors.left: parent.left // the right edge in the right-to-left layout
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            current: page.current
            autofocusCurrent: page.autofocusCurrent
            userName: page.userName
            onNavigate: (target) => page.note(ZDNavTarget.textOf(target))
            onUserTap: page.note("user")
        }
        ZDPageTopBar {
            id: bar
            objectName: "topBar"
            anchors.left: sidebar.right
            anchors.right: parent.right
            anchors.top: parent.top
            title: "ساقلانغانلار"
            visible: page.withTopBar
            onBack: page.note("back")
            onSearch: page.note("search")
            onMine: page.note("mine")
        }
        Column {
            anchors.left: sidebar.right
            anchors.leftMargin: 60
            anchors.top: bar.bottom
            anchors.topMargin: 40
            spacing: 30
            ZDNoticeBar {
                objectName: "ownNotice"
                text: page.noticeText
                onTap: page.note("notice")
            }
            Rectangle {
                width: 300
                height: 40
                color: ZD.cardNormal
                ZDMarquee {
                    id: marquee
                    objectName: "marquee"
                    anchors.fill: parent
                    anchors.margins: 6
                    text: page.marqueeText
                    size: 20
                }
            }
            Rectangle {
                width: 300
                height: 40
                color: ZD.cardNormal
                ZDMarquee {
                    objectName: "marqueeLtr"
                    LayoutMirroring.enabled: false
                    anchors.fill: parent
                    anchors.margins: 6
                    text: "Tonight: new films on every channel, come and watch them all"
                    size: 20
                }
            }
        }
    }
}
