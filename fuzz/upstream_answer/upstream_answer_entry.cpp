// One fuzz input as an upstream answer the segment relay reads: the head (with the relay's
// limit and a small one), its framing and redirect target, then the rest as a chunked body fed
// whole and in pieces; both feeds must give the same payload and the same end. The input and
// the body after a head are also read as a playlist's content coding, under a small cap and a
// large one.
#include "fuzz_support.h"
#include "proxy/upstream_http.h"

namespace vorlu::fuzz {

namespace {

struct Decoded
{
    QByteArray payload;
    ChunkedDecoder::Status end = ChunkedDecoder::Status::Progress;
};

Decoded decode(QByteArrayView body, qsizetype piece)
{
    Decoded out;
    ChunkedDecoder decoder;
    for (qsizetype at = 0; at < body.size() && out.end == ChunkedDecoder::Status::Progress; at += piece) {
        QByteArrayView rest = body.sliced(at, qMin(piece, body.size() - at));
        while (!rest.isEmpty()) {
            const ChunkedDecoder::Step step = decoder.next(rest);
            if (step.status == ChunkedDecoder::Status::Malformed) {
                require(step.consumed == 0 && step.data.isEmpty(), "nothing taken from a malformed body");
                out.end = step.status;
                break;
            }
            require(step.consumed > 0 || step.status == ChunkedDecoder::Status::Done,
                    "progress on every call");
            require(step.consumed <= rest.size(), "consumed within the input");
            require(step.data.size() <= step.consumed, "payload within what was consumed");
            require(step.data.isEmpty() || step.data.data() == rest.data(), "payload from the front");
            out.payload += step.data.toByteArray();
            rest = rest.sliced(step.consumed);
            if (step.status == ChunkedDecoder::Status::Done) {
                require(decoder.done(), "done once the end was read");
                out.end = step.status;
                break;
            }
        }
    }
    return out;
}

void decodeCodings(QByteArrayView body)
{
    for (const char *coding : {"gzip", "deflate", "deflate, gzip"}) {
        const auto small = decodeContent(coding, body, 4096);
        const auto large = decodeContent(coding, body, 1 << 20);
        require(!small || small->size() <= 4096, "within the cap");
        require(!small || (large && *large == *small), "a larger cap decodes the same");
    }
    const auto plain = decodeContent("identity", body, body.size());
    require(plain && *plain == body, "identity is the body");
}

void readHead(QByteArrayView input, int maxHeadBytes)
{
    const UpstreamHeadRead read = readUpstreamHead(input, maxHeadBytes);
    const qsizetype end = upstreamHeadEnd(input, 0);
    if (read.status == UpstreamHeadRead::Status::NeedMore) {
        require(end < 0 && input.size() <= maxHeadBytes, "more wanted only for a short unended head");
        return;
    }
    if (read.status == UpstreamHeadRead::Status::Malformed) {
        require(read.consumed == 0 && read.head.headers.isEmpty(), "nothing kept from a malformed head");
        return;
    }
    require(read.consumed == end && end <= maxHeadBytes, "the head ends at its empty line, within the limit");
    // Looking again from any size the buffer had before the head ended finds the same end.
    for (qsizetype from = 0; from < end; from += 1 + end / 8)
        require(upstreamHeadEnd(input.first(end), from) == end, "the same end from later");
    const UpstreamHead &head = read.head;
    require(head.status >= 100 && head.status <= 599, "a status of three digits");
    for (const auto &[name, value] : head.headers) {
        require(!name.isEmpty() && !name.contains(':') && !name.contains(' '), "a field name");
        require(!value.contains('\r') && !value.contains('\n') && !value.contains('\0'),
                "a value of one line");
    }
    for (const bool headRequest : {false, true}) {
        const UpstreamFraming f = upstreamFraming(head, headRequest);
        require(f.length >= 0, "no negative length");
        require(!headRequest || f.kind == UpstreamFraming::Kind::None, "HEAD answers have no body");
    }
    const QUrl to = upstreamRedirect(head, QUrl(QStringLiteral("http://upstream.example/a/b.ts?x=1")));
    require(to.isEmpty() || (head.status >= 301 && head.status <= 308), "redirects only from 3xx");

    const QByteArrayView body = input.sliced(end);
    const Decoded whole = decode(body, qMax<qsizetype>(1, body.size()));
    const qsizetype piece = body.isEmpty() ? 1 : 1 + qsizetype(uchar(body.front()) % 7);
    const Decoded pieces = decode(body, piece);
    require(whole.payload == pieces.payload && whole.end == pieces.end, "the same body whatever the cut");
    if (maxHeadBytes > 64)
        decodeCodings(body);
}

} // namespace

int upstreamAnswerEntry(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input = bytes(data, size);
    readHead(input, 64 * 1024);
    readHead(input, 64); // a small limit reaches the size refusals too
    decodeCodings(input);
    return 0;
}

} // namespace vorlu::fuzz
