// One fuzz input through the fixture server's request parser (tests/support): head, body,
// query, form and range.
#include "fuzz_support.h"
#include "test_http_server_parser.h"

namespace vorlu::fuzz {

int httpRequestEntry(const std::uint8_t *data, std::size_t size)
{
    using namespace vorlu::test;
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));

    // Every request the input holds, one after another, as the server reads them.
    QByteArrayView rest = input;
    // Each full round takes one head and its body off the front of rest, so a later request is
    // only found if the lengths before it were right. The cap of 16 bounds the work for an input
    // of many tiny requests.
    for (int round = 0; round < 16 && !rest.isEmpty(); ++round) {
        RequestHead head;
        qsizetype consumed = 0;
        const ParseStatus status = parseRequestHead(rest, head, consumed);
        if (status != ParseStatus::Done)
            break;
        require(consumed > 0 && consumed <= rest.size(), "head length within the input");
        require(!(head.chunked && head.contentLength > 0), "one framing only");
        require(head.requestLine.size() < consumed, "request line inside the head");
        rest = rest.sliced(consumed);

        QByteArray body;
        if (head.chunked) {
            qsizetype bodyLength = 0;
            if (parseChunkedBody(rest, body, bodyLength) != ParseStatus::Done)
                break;
            require(bodyLength > 0 && bodyLength <= rest.size(), "chunked length within the input");
            // Strictly shorter, because even an empty body needs its closing chunk: "0\r\n\r\n" is
            // five bytes that decode to none.
            require(body.size() < bodyLength, "decoded body shorter than its encoding");
            rest = rest.sliced(bodyLength);
        } else {
            // A body that has not fully arrived ends the run without a failure. The test must
            // precede first() and sliced(), which require a length within the view.
            if (head.contentLength > rest.size())
                break;
            body = rest.first(qsizetype(head.contentLength)).toByteArray();
            rest = rest.sliced(qsizetype(head.contentLength));
        }

        const qsizetype q = head.target.indexOf('?');
        // A target ending in '?' is fine here: q + 1 then equals its size and the slice is empty.
        if (q >= 0)
            (void)decodeForm(QByteArrayView(head.target).sliced(q + 1));
        (void)decodeForm(body);

        for (const auto &[name, value] : head.headers) {
            require(!name.isEmpty(), "header name present");
            if (name.compare("Range", Qt::CaseInsensitive) != 0)
                continue;
            // The sizes run from empty to beyond 32 bits. For 0 no range can pass the check below,
            // so the parser must not call one satisfiable; for 1 only from = 0, to = 0 passes.
            for (qint64 resource : {qint64(0), qint64(1), qint64(1000), qint64(1) << 40}) {
                qint64 from = -1;
                qint64 to = -1;
                bool satisfiable = false;
                if (parseRange(value, resource, from, to, satisfiable) && satisfiable)
                    require(from >= 0 && from <= to && to < resource, "range inside the resource");
            }
        }
    }
    return 0;
}

} // namespace vorlu::fuzz
