// One fuzz input as the guide service's programme answer and channel answer; the first byte
// says whether the answer was typed JSON (odd) or text.
#include "fuzz_support.h"
#include "guide/epg_service.h"

namespace vorlu::fuzz {

int guideEntry(const std::uint8_t *data, std::size_t size)
{
    // The mode byte below needs at least one byte of input. A single byte is enough: it leaves an
    // empty body, which still goes to both readers.
    if (size == 0)
        return 0;
    const bool jsonType = data[0] & 1;
    const QByteArray body = bytes(data + 1, size - 1).toByteArray();
    QString error;
    if (const auto programs = EpgService::readGuideAnswer(body, jsonType, QDate(2024, 5, 7), &error)) {
        for (qsizetype i = 0; i < programs->size(); ++i) {
            const EpgProgram &p = programs->at(i);
            require(p.startTime() < p.endTime(), "a programme ends after it starts");
            // Equal start times pass, since only a step backwards breaks the order. The i == 0
            // test comes first so that at(i - 1) is never asked for index -1.
            require(i == 0 || programs->at(i - 1).startTime() <= p.startTime(), "programmes in order");
        }
        (void)EpgService::pick(*programs, QDateTime(QDate(2024, 5, 7), QTime(12, 0)));
    } else {
        require(!error.isEmpty(), "a refused programme answer says why");
    }
    // Both readers share this string. Without the reset, text left by a refused programme answer
    // would satisfy the channel check below even if that reader gave no reason.
    error.clear();
    if (const auto channels = EpgService::readChannelsAnswer(body, jsonType, &error)) {
        for (const EpgChannel &c : *channels)
            require(!c.channelName.isEmpty(), "a channel has a name");
        for (const EpgChannel &c : channels->mid(0, 8))
            (void)EpgService::keywordChannelId(EpgService::normalize(c.channelName));
    } else {
        require(!error.isEmpty(), "a refused channel answer says why");
    }
    return 0;
}

} // namespace vorlu::fuzz
