// libFuzzer target: the fixture server's HTTP/1.1 request parser.
#include "http_request_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return vorlu::fuzz::httpRequestEntry(data, size);
}
