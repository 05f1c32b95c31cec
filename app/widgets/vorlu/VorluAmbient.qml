pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets

// The portrait pages' background: a top-to-bottom gradient with the content on top.
Rectangle {
    id: root
    default property alias content: holder.data

    gradient: Gradient {
        GradientStop { position: 0; color: "#FF12202B" }
        GradientStop { position: 0.32; color: "#FF0D1015" }
        GradientStop { position: 1; color: "#FF080B10" }
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
