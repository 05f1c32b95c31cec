import QtQuick

Rectangle {
    width: 1280
    height: 720
    color: "#0D1015"
}
