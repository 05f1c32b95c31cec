pragma ComponentBehavior: Bound
import QtQuick
import Vorlu.Widgets
import Vorlu.Screens

// The QR login page: a bilingual top bar with the back button and, by phase, the spinner, the
// code card, the expired or error block, or the done mark. One view for both layouts.
FocusScope {
    id: root
    objectName: "qrLoginScreen"

    readonly property alias state: qr

    QrLoginScreenState {
        id: qr
    }

    Rectangle {
        anchors.fill: parent
        color: ZD.bg
    }

    // Top bar: back at the start, the title.
    Item {
        id: bar
        width: parent.width
        height: 64
        TvFocusable {
            id: back
            objectName: "qrBack"
            width: 48
            height: 48
            radius: 24
            focusScale: 1.05
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            onTap: qr.leave()
            VIcon {
                anchors.centerIn: parent
                name: "arrow_forward"
                size: 26
                color: ZD.white
            }
        }
        VText {
            objectName: "qrTitle"
            content: "سايىلاپ كىرىش / 扫码登录"
            size: 20
            font.bold: true
            color: ZD.white
            anchors.left: back.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    ComponentHost {
        id: body
        objectName: "qrBody"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        focus: true
        sourceComponent: {
            switch (qr.phase) {
            case QrLoginScreenState.Ready: return readyBody
            case QrLoginScreenState.Expired: return expiredBody
            case QrLoginScreenState.Error: return errorBody
            case QrLoginScreenState.Done: return doneBody
            default: return loadingBody
            }
        }
    }

    Component {
        id: loadingBody
        Item {
            Column {
                anchors.centerIn: parent
                spacing: 16
                Spinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 40
                    height: 40
                    stroke: 3.5
                    running: true
                }
                VText {
                    objectName: "qrLoadingText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    content: "كود ھاسىللىنىۋاتىدۇ… / 二维码生成中…"
                    size: 16
                    color: ZD.textSecondary
                }
            }
        }
    }

    Component {
        id: readyBody
        FocusScope {
            focus: true
            Flickable {
                anchors.fill: parent
                contentHeight: Math.max(height, card.implicitHeight + 32)
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: card
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: Math.max(16, (parent.height - implicitHeight) / 2)
                    spacing: 14

                    Item {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 264
                        height: 264
                        FocusGlow {
                            boxRadius: 16
                            blur: 28
                            color: ZD.accent
                            opacity: 0.45
                        }
                        Rectangle {
                            objectName: "qrCard"
                            anchors.fill: parent
                            radius: 16
                            color: "white"
                            QrCodeView {
                                id: code
                                objectName: "qrCode"
                                anchors.centerIn: parent
                                width: 240
                                height: 240
                                margin: 10
                                text: qr.qrText
                            }
                        }
                    }
                    VText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        content: "تېلېفون بىلەن سايىلاپ كىرىڭ"
                        size: 20
                        font.bold: true
                        color: ZD.white
                    }
                    VText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        content: "ئۈندىدار · تور كۆرگۈچ · VorluTV ئەپى"
                        size: 13
                        color: ZD.textSecondary
                    }
                    VText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        content: "微信 / 手机浏览器 / VorluTV App 扫码，手机上登录或注册"
                        size: 13
                        color: ZD.textSecondary
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 8
                        Spinner {
                            width: 18
                            height: 18
                            running: true
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        VText {
                            objectName: "qrWaiting"
                            content: qr.phase === QrLoginScreenState.Ready ? "ساقلاۋاتىدۇ… / 等待扫码…" : ""
                            size: 13
                            color: ZD.textSecondary
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    TvFocusable {
                        objectName: "qrRefresh"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: refreshText.implicitWidth + 40
                        height: 44
                        radius: 22
                        focusScale: 1.05
                        autofocus: true
                        focus: true
                        onTap: qr.create()
                        Rectangle {
                            anchors.fill: parent
                            radius: 22
                            color: ZD.cardNormal
                        }
                        VText {
                            id: refreshText
                            anchors.centerIn: parent
                            content: "يېڭىلاش / 刷新二维码"
                            size: 15
                            color: ZD.white
                        }
                    }
                }
            }
        }
    }

    Component {
        id: expiredBody
        QrMessageBlock {
            icon: "timer_off"
            message: "كود ۋاقتى توشتى / 二维码已过期"
            action: "يېڭى كود / 刷新二维码"
            onTriggered: qr.create()
        }
    }

    Component {
        id: errorBody
        QrMessageBlock {
            icon: "cloud_off"
            message: "تور خاتالىقى، قايتا سىناڭ / 网络错误，请重试"
            action: "قايتا سىناش / 重试"
            onTriggered: qr.create()
        }
    }

    Component {
        id: doneBody
        Item {
            Column {
                anchors.centerIn: parent
                spacing: 14
                VIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "check_circle"
                    size: 72
                    color: "#4CAF50"
                }
                VText {
                    objectName: "qrDoneText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    content: "كىرىۋاتىدۇ… / 正在登录…"
                    size: 16
                    color: ZD.white
                }
            }
        }
    }
}
