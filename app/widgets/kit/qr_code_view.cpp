/*
 * Encodes text into a square grid of dark flags and paints that grid with whole-pixel squares. The
 * item and the standalone image share both steps, so they draw alike. The item encodes when its
 * text changes and keeps the grid, so a repaint or a margin change never encodes again. An empty
 * grid stands for both empty and refused text, and paints only the white square.
 */
#include "widgets/kit/qr_code_view.h"

#include <QLoggingCategory>
#include <QPainter>
#include <memory>

#include <qrencode.h>

Q_LOGGING_CATEGORY(lcQrCode, "vorlu.widgets.qrcode")

namespace vorlu {

namespace {

struct QrCodeFree
{
    void operator()(QRcode *code) const { QRcode_free(code); }
};
using QrCodePtr = std::unique_ptr<QRcode, QrCodeFree>;

// Draws `modules` on a white `side` square inside `margin`, at an integer module size.
void drawModules(QPainter &painter, const QList<QList<bool>> &modules, int side, int margin)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(0, 0, side, side), Qt::white);
    const int count = int(modules.size());
    const int inner = side - 2 * margin;
    // Also covers a margin that leaves less than one pixel per module, and keeps the division
    // below from having a zero divisor.
    if (count == 0 || inner < count)
        return;
    // Integer division leaves spare pixels, which the offset splits: side 240, margin 10 and 21
    // modules give inner 220, module 10 and offset 10 + 10 / 2 = 15.
    const int module = inner / count;
    const int offset = margin + (inner - module * count) / 2;
    for (int y = 0; y < count; ++y) {
        const QList<bool> &row = modules[y];
        for (int x = 0; x < count; ++x) {
            if (row[x])
                painter.fillRect(QRect(offset + x * module, offset + y * module, module, module), Qt::black);
        }
    }
}

} // namespace

QList<QList<bool>> qrModules(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QByteArray utf8 = text.toUtf8();
    const QrCodePtr code(QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1));
    if (!code) {
        qCWarning(lcQrCode) << "text cannot be encoded as a QR code:" << utf8.size() << "bytes";
        return {};
    }
    QList<QList<bool>> rows;
    rows.reserve(code->width);
    for (int y = 0; y < code->width; ++y) {
        QList<bool> row;
        row.reserve(code->width);
        // Bit 0 of each libqrencode byte is the dark flag; the higher bits describe the module's
        // role and are masked off.
        for (int x = 0; x < code->width; ++x)
            row.append(code->data[y * code->width + x] & 1);
        rows.append(row);
    }
    return rows;
}

QImage renderQrCode(const QString &text, int side, int margin)
{
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    drawModules(painter, qrModules(text), side, margin);
    return image;
}

QrCodeView::QrCodeView(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
    setSmooth(false);
    setImplicitSize(240, 240);
}

void QrCodeView::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    // Stored before the signal because `encoded` notifies through textChanged and reads this grid.
    m_modules = qrModules(text);
    Q_EMIT textChanged();
    update();
}

void QrCodeView::setMargin(int margin)
{
    if (m_margin == margin)
        return;
    m_margin = margin;
    Q_EMIT marginChanged();
    update();
}

void QrCodeView::paint(QPainter *painter)
{
    drawModules(*painter, m_modules, int(std::min(width(), height())), m_margin);
}

} // namespace vorlu
