// Small helpers shared by the fuzz targets' entry functions (fuzz/<name>/<name>_entry.cpp).
// An entry aborts on a broken invariant and returns 0 otherwise.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vorlu::fuzz {

inline void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}

inline QByteArrayView bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input cut at its first line break into a head line and the rest (for targets that take
// an address or a selector beside the text).
struct Split
{
    QByteArray head;
    QByteArray rest;
};

inline Split splitFirstLine(QByteArrayView input)
{
    const qsizetype nl = input.indexOf('\n');
    if (nl < 0)
        return {input.toByteArray(), {}};
    return {input.first(nl).toByteArray(), input.sliced(nl + 1).toByteArray()};
}

} // namespace vorlu::fuzz
