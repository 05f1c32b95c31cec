import QtQuick

// A plain page pushed over another one.
Rectangle {
    objectName: "coverPage"
    color: "#0D1015"
}
