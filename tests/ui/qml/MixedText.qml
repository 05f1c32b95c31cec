import QtQuick
import QtQuick.Window
import Vorlu.Widgets

// Mixed Uyghur, Latin and number strings as the project's text shows them.
Window {
    width: 900
    height: 420
    visible: true
    color: "#0D1015"
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    Column {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 14
        VText { objectName: "t1"; width: parent.width; size: 26; content: "VorluTV نىڭ 2.1.21 نەشرى تەييار" }
        VText { width: parent.width; size: 26; content: "5 سېكۇنتىن كېيىن ئېچىلىدۇ" }
        VText { width: parent.width; size: 26; content: "ساقلانغىنى: " + Bidi.ltrIsolate("12.5 MB / 34 files") + " ھۆججەت" }
        VText { width: parent.width; size: 26; content: "HD 1080p فىلىم (2024)" }
        VText { width: parent.width; size: 26; font.bold: true; content: "مەسئۇلىيەتتىن ۋاز كېچىش باياناتى" }
        VText { width: parent.width; size: 22; ltr: true; content: "LTR island: 20:30 - 21:15 كەچلىك خەۋەر" }
    }
}
