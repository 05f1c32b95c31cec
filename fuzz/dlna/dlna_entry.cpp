// One fuzz input through the casting readers: as an SSDP answer (its LOCATION header), as a
// device description (against a fixed description address), and as a SOAP position answer.
#include "casting/dlna_service.h"
#include "fuzz_support.h"
#include "utils/http_client.h"

namespace vorlu::fuzz {

int dlnaEntry(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(bytes(data, size));
    (void)DlnaService::locationHeader(text);
    const QString location = QStringLiteral("http://192.168.1.20:49152/description.xml");
    if (const auto device = DlnaService::parseDescription(text, location))
        require(isHttpAddress(device->controlUrl, QUrl::StrictMode), "a control address over http");
    if (const auto position = DlnaService::parseRelTime(text))
        require(position->count() >= 0, "a position is not negative");
    return 0;
}

} // namespace vorlu::fuzz
