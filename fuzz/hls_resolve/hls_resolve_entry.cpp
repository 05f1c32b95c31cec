// One fuzz input through the rewrite's address resolver: the first line is the playlist's
// address, every further line a reference as a playlist writes it. The resolver's answer, and
// its fast path's wherever it gives one, must be QUrl's own, character for character.
#include "fuzz_support.h"
#include "proxy/hls_playlist.h"

namespace vorlu::fuzz {

int hlsResolveEntry(const std::uint8_t *data, std::size_t size)
{
    const Split in = splitFirstLine(bytes(data, size));
    const QUrl base(QString::fromUtf8(in.head).trimmed());
    const HlsUrlResolver resolver(base);
    for (const QString &reference : QString::fromUtf8(in.rest).split(u'\n')) {
        const QString expected = resolveHlsUrl(base, reference);
        if (const auto fast = resolver.resolveFast(reference))
            require(*fast == expected, "the fast path gives QUrl's answer");
        require(resolver.resolve(reference) == expected, "the resolver gives QUrl's answer");
    }
    return 0;
}

} // namespace vorlu::fuzz
