// The QR-code view: the text as a QR code (error correction L, version chosen by the encoder,
// 8-bit mode) on a white square with a quiet margin, black modules of one integer size centred
// in the space inside the margin, drawn without smoothing. A text the encoder refuses (too
// long) leaves the empty white box and logs one line. GUI-thread only.
#pragma once

#include <QImage>
#include <QQmlEngine>
#include <QQuickPaintedItem>
#include <QString>

namespace vorlu {

// The modules of `text` as rows of dark flags (width × width); empty when it cannot be encoded.
QList<QList<bool>> qrModules(const QString &text);

// The code drawn as the view draws it: a white `side` square, `margin` inside it.
QImage renderQrCode(const QString &text, int side = 240, int margin = 10);

class QrCodeView : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged FINAL)
    Q_PROPERTY(int margin READ margin WRITE setMargin NOTIFY marginChanged FINAL)
    // Whether the text is shown as a code (false for an empty or refused text).
    Q_PROPERTY(bool encoded READ encoded NOTIFY textChanged FINAL)
public:
    explicit QrCodeView(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    int margin() const { return m_margin; }
    void setMargin(int margin);
    bool encoded() const { return !m_modules.isEmpty(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void textChanged();
    void marginChanged();

private:
    QString m_text;
    int m_margin = 10;
    QList<QList<bool>> m_modules;
};

} // namespace vorlu
