pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// An icon of the bundled Material icon fonts, by name.
Text {
    id: root

    property string name
    property real size: 24
    property bool outlined: false

    text: Icons.glyph(root.name)
    font.family: root.outlined ? Icons.outlined : Icons.round
    font.pixelSize: Math.round(root.size)
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    color: ZD.white
}
