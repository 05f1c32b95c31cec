#include "text_contrast.h"

#include <QFont>
#include <QImage>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

namespace vorlu::test {

namespace {

// A channel's share of the luminance after the sRGB curve.
double linear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

bool isTextItem(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput")
           || item->inherits("QQuickTextEdit");
}

// The scene rectangles of the shown video views (libmpv's pictures).
void collectPictures(QQuickItem *item, QList<QRectF> &out)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    if (item->inherits("vorlu::MpvVideoItem"))
        out.append(item->mapRectToScene(item->boundingRect()));
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collectPictures(child, out);
}

void collectTexts(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    if (isTextItem(item) && !item->property("text").toString().trimmed().isEmpty())
        out.append(item);
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collectTexts(child, out);
}

// Pixel size as drawn: the font's size times the scale of the item in the window.
double drawnPixelSize(const QQuickItem *item)
{
    const QFont font = item->property("font").value<QFont>();
    const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    const QRectF unit = item->mapRectToScene(QRectF(0, 0, 1, 1));
    return px * std::sqrt(std::abs(unit.width() * unit.height()));
}

QString itemName(const QQuickItem *item)
{
    if (!item->objectName().isEmpty())
        return item->objectName();
    QString path;
    // The nearest named ancestor says where an unnamed text sits.
    for (const QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->objectName().isEmpty()) {
            path = p->objectName() + u'/';
            break;
        }
    }
    return path + QString::fromLatin1(item->metaObject()->className()).section(u'_', 0, 0);
}

} // namespace

double relativeLuminance(const QColor &c)
{
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QList<TextContrast> measureTextContrast(QQuickWindow *window, QImage *shot)
{
    QList<QQuickItem *> texts;
    collectTexts(window->contentItem(), texts);
    QList<QRectF> pictures;
    collectPictures(window->contentItem(), pictures);
    QList<qreal> opacities;
    QList<QColor> colours;
    for (QQuickItem *t : std::as_const(texts)) {
        opacities.append(t->opacity());
        colours.append(t->property("color").value<QColor>());
    }
    const auto grab = [window] { return window->grabWindow().convertToFormat(QImage::Format_RGB32); };
    const auto paintTexts = [&texts](const QColor &c) {
        for (QQuickItem *t : std::as_const(texts))
            t->setProperty("color", c);
    };

    // As drawn; without the texts; with every text in black and then in white, which tells the
    // pixels a text covers whatever its own colour (one that equals what lies under it included).
    const QImage drawn = grab();
    for (QQuickItem *t : std::as_const(texts))
        t->setOpacity(0);
    const QImage bare = grab();
    for (qsizetype i = 0; i < texts.size(); ++i)
        texts[i]->setOpacity(opacities[i]);
    paintTexts(Qt::black);
    const QImage inBlack = grab();
    paintTexts(Qt::white);
    const QImage inWhite = grab();
    // A text drawn through a layer effect that paints it (a gradient fill) shows the effect's
    // colours whatever its own: its glyphs are found with that layer off, and judged as drawn.
    const qreal dpr = drawn.width() / qMax<qreal>(1, window->width());
    const QRect frame = drawn.rect();
    const auto boxOf = [dpr, &frame](const QQuickItem *t) {
        const QRectF scene = t->mapRectToScene(t->boundingRect());
        return QRectF(scene.topLeft() * dpr, scene.size() * dpr).toAlignedRect() & frame;
    };
    QList<QQuickItem *> painted;
    for (QQuickItem *t : std::as_const(texts)) {
        const QRect box = boxOf(t);
        if (!box.isEmpty() && QQmlProperty::read(t, QStringLiteral("layer.enabled")).toBool()
            && inBlack.copy(box) == inWhite.copy(box))
            painted.append(t);
    }
    QImage paintedBlack, paintedWhite; // those layers off
    if (!painted.isEmpty()) {
        for (QQuickItem *t : std::as_const(painted))
            QQmlProperty::write(t, QStringLiteral("layer.enabled"), false);
        paintedWhite = grab();
        paintTexts(Qt::black);
        paintedBlack = grab();
        for (QQuickItem *t : std::as_const(painted))
            QQmlProperty::write(t, QStringLiteral("layer.enabled"), true);
    }
    for (qsizetype i = 0; i < texts.size(); ++i)
        texts[i]->setProperty("color", colours[i]);
    const QImage drawnAgain = grab(); // what moved in between (a fade, a marquee) is not judged
    if (shot)
        *shot = drawn;

    QList<TextContrast> out;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QQuickItem *t = texts[i];
        const QRectF scene = t->mapRectToScene(t->boundingRect());
        const QRect box = boxOf(t);
        if (box.isEmpty() || drawn.copy(box) != drawnAgain.copy(box))
            continue;
        const bool byLayer = painted.contains(t);
        const QImage &black = byLayer ? paintedBlack : inBlack;
        const QImage &white = byLayer ? paintedWhite : inWhite;
        // A pixel's share of the text (its coverage times every opacity and layer above it) is
        // how far the white text moves it from the black one.
        struct Pixel
        {
            QRgb drawn, bare;
            double share;
        };
        QList<Pixel> pixels;
        QList<double> shares;
        QList<double> around; // the luminance of what is drawn where no glyph is (a halo included)
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const auto *d = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
            const auto *b = reinterpret_cast<const QRgb *>(bare.constScanLine(y));
            const auto *k = reinterpret_cast<const QRgb *>(black.constScanLine(y));
            const auto *w = reinterpret_cast<const QRgb *>(white.constScanLine(y));
            for (int x = box.left(); x <= box.right(); ++x) {
                const double share
                    = (qRed(w[x]) - qRed(k[x]) + qGreen(w[x]) - qGreen(k[x]) + qBlue(w[x]) - qBlue(k[x]))
                      / (3 * 255.0);
                if (share < 0.02)
                    around.append(relativeLuminance(QColor::fromRgb(d[x])));
                if (share < 0.06)
                    continue;
                pixels.append({d[x], b[x], share});
                shares.append(share);
            }
        }
        if (pixels.size() < 4)
            continue; // nothing of it can be seen
        std::sort(shares.begin(), shares.end());
        const double full = shares[qsizetype(double(shares.size() - 1) * 0.95)];
        const QColor &colour = colours[i];
        const QFont font = t->property("font").value<QFont>();
        const bool icon = font.family().startsWith(QLatin1String("Material Icons"));
        // Faded out or under a dimming layer (a dialog's scrim): not meant to be read now. An icon
        // drawn faint on purpose is decoration (a placeholder's picture).
        if (full < 0.5 || (icon && full * colour.alphaF() < 0.5))
            continue;
        // The glyphs' bodies, each taken to full coverage and opacity, against what is drawn around them (the
        // text's own shadow included); without enough of that, against the pixels under them.
        QList<double> glyph, under;
        for (const Pixel &p : std::as_const(pixels)) {
            if (p.share < full / 2)
                continue;
            const double k = 1 / p.share;
            const auto seen = [k](int drawnC, int bareC) {
                return std::clamp(int(std::lround(bareC + (drawnC - bareC) * k)), 0, 255);
            };
            glyph.append(relativeLuminance(QColor(seen(qRed(p.drawn), qRed(p.bare)),
                                                  seen(qGreen(p.drawn), qGreen(p.bare)),
                                                  seen(qBlue(p.drawn), qBlue(p.bare)))));
            under.append(relativeLuminance(QColor::fromRgb(p.bare)));
        }
        const auto median = [](QList<double> &v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        const double text = median(glyph);
        const double ground = around.size() >= 8 ? median(around) : median(under);
        TextContrast c;
        c.item = t;
        c.name = itemName(t);
        c.text = t->property("text").toString().left(24);
        c.box = box;
        c.glyphPixels = int(glyph.size());
        c.ratio = (std::max(text, ground) + 0.05) / (std::min(text, ground) + 0.05);
        const double px = drawnPixelSize(t);
        const bool large = px >= 24 || (font.weight() >= QFont::Bold && px >= 18.66);
        c.needed = icon || large ? 3.0 : 4.5;
        c.overPicture = std::any_of(pictures.cbegin(), pictures.cend(),
                                    [&scene](const QRectF &p) { return p.intersects(scene); });
        out.append(c);
    }
    return out;
}

QStringList textContrastFaults(QQuickWindow *window, const QStringList &dimmed, QImage *shot)
{
    QStringList faults;
    const QList<TextContrast> all = measureTextContrast(window, shot);
    for (const TextContrast &c : all) {
        const double needed = dimmed.contains(c.name) ? 3.0 : c.needed;
        if (c.ratio + 1e-9 < needed)
            faults.append(QStringLiteral("%1 \"%2\" at %3,%4 %5x%6: %7 : 1, needs %8 : 1")
                              .arg(c.name, c.text)
                              .arg(c.box.x())
                              .arg(c.box.y())
                              .arg(c.box.width())
                              .arg(c.box.height())
                              .arg(c.ratio, 0, 'f', 2)
                              .arg(needed, 0, 'f', 1));
    }
    return faults;
}

bool lightThemePass()
{
    return qEnvironmentVariable("VORLU_TEST_THEME") == QLatin1String("light");
}

QString screenshotPath(const QString &dir, const QString &name)
{
    return dir + u'/' + name + (lightThemePass() ? QStringLiteral("_light.png") : QStringLiteral(".png"));
}

} // namespace vorlu::test
