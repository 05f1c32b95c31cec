import QtQuick
import QtQuick.Window

Window {
    id: root
    width: 1280
    height: 720
    visible: true
    color: "#0E1116"
    title: "VorluTV"
}
