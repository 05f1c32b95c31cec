import QtQuick
import QtQuick.Window
import Vorlu.Widgets

// Mixed Uyghur, Latin and number strings as the project's text shows them, then outside titles
// and descriptions shown as outside text (each its own isolated run).
Window {
    width: 900
    height: 760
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
        VText { width: parent.width; size: 22; isolate: true; content: "Night shifts in a harbour city." }
        VText { width: parent.width; size: 22; isolate: true; content: "The film قەشقەر was shot in 2022." }
        VText { width: parent.width; size: 22; isolate: true; content: "«Bahar» Kéchisi!" }
        VText { width: parent.width; size: 22; isolate: true; content: "小小探险家。" }
        VText { width: parent.width; size: 22; content: Bidi.isolate("城市之光 第二季") + " · " + Bidi.isolate("第2集") }
        VText { width: 260; size: 22; isolate: true; elide: Text.ElideRight; content: "Qeshqer Hikayisi, a long caption" }
        VText { width: 260; size: 22; isolate: true; elide: Text.ElideRight; content: "قەشقەر ھېكايىسى ئۇزۇن ماۋزۇ" }
    }
}
