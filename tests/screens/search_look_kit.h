// What the two search look tests (the search page and the fallback search dialog) share: a
// poster drawn as a gradient, a source with an address of its own, and virtual time advanced
// in small steps.
#pragma once

#include "models/source_model.h"
#include "quick_fixture.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace vorlu::test {

// A PNG of `size` shading from `top` to `bottom`.
inline QByteArray posterPng(QColor top, QColor bottom, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A source named `name`, its key the name, its address a host of its own.
inline SourceModel lookSource(const QString &name)
{
    SourceModel s;
    s.key = name;
    s.name = name;
    s.api = QStringLiteral("http://") + QString::number(qHash(name)) + QStringLiteral(".test/api");
    return s;
}

// Virtual time in 10 ms steps, the queued resumptions of awaiters delivered after each.
inline void advance(KitFixture &f, qint64 ms)
{
    for (qint64 t = 0; t < ms; t += 10) {
        f.clock.advance(10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
}

} // namespace vorlu::test
