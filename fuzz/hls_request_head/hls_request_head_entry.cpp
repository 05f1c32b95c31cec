// One fuzz input through the proxy's request head reader, as the server calls it on what a
// connection buffered: every head the bytes hold, one after another, then the token fields
// of the query.
#include "fuzz_support.h"
#include "proxy/hls_ad_proxy.h"
#include "proxy/hls_http_server.h"

namespace vorlu::fuzz {

namespace {

void readAll(QByteArrayView rest, int maxHeadBytes)
{
    for (int round = 0; round < 16 && !rest.isEmpty(); ++round) {
        const HlsHeadRead read = readHlsRequestHead(rest, maxHeadBytes);
        if (read.status == HlsHeadRead::Status::Reject) {
            const int s = read.rejectStatus;
            require(s == 400 || s == 405 || s == 431 || s == 505, "a known refusal");
            return;
        }
        if (read.status == HlsHeadRead::Status::NeedMore) {
            require(read.consumed == 0, "nothing taken without a whole head");
            require(rest.size() <= maxHeadBytes, "an unended head stays within the limit");
            return;
        }
        require(read.consumed >= 4 && read.consumed <= rest.size(), "head length within the input");
        require(read.consumed <= maxHeadBytes, "head within the limit");
        const HlsRequest &r = read.request;
        require(r.method == "GET" || r.method == "HEAD", "GET or HEAD only");
        require(r.path.startsWith('/'), "an origin-form path");
        require(!(read.keepAlive && read.http10), "no keep-alive for HTTP/1.0");
        for (const auto &[name, value] : r.headers)
            require(!name.isEmpty() && !value.contains('\n'), "header lines split");
        if (const auto token = r.queryValue("d")) {
            (void)HlsAdProxy::decodeUrl(*token);
            (void)HlsAdProxy::decodeHeaders(*token);
        }
        (void)r.queryValue("k");
        rest = rest.sliced(read.consumed);
    }
}

} // namespace

int hlsRequestHeadEntry(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input = bytes(data, size);
    readAll(input, HlsHttpServer::Limits{}.maxHeadBytes);
    readAll(input, 64); // a small limit reaches the size refusals too
    return 0;
}

} // namespace vorlu::fuzz
