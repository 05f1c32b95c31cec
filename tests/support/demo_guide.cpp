/*
 * Answers the two guide endpoints from two constant tables, the channels and the slots of one day.
 * guideList repeats the same slots for whatever valid date is asked and decides per slot, against
 * the local clock at request time, whether to fill in a recording address. The path of that
 * address comes from recordingPath in demo_live.h; the routes that serve it are not installed
 * here.
 */
#include "demo_guide.h"

#include "demo_live.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

namespace vorlu::test::demo {

namespace {

using Json = nlohmann::ordered_json;

struct Channel
{
    int id;
    const char *name;
};

// Ids of the broadcaster's keyword table for XJTV-1 … XJTV-8, and ids of our own for the rest.
const Channel kChannels[] = {
    {1, "XJTV-1"},  {3, "XJTV-2"},  {4, "XJTV-3"},  {16, "XJTV-4"},  {17, "XJTV-5"},
    {30, "XJTV-6"}, {21, "XJTV-7"}, {23, "XJTV-8"}, {101, "CCTV-1"}, {102, "Demo Music"},
};

// Times are "HH:mm" text that goes into the answer unchanged; only the end is ever turned into a
// real time, by slotEnd.
struct Slot
{
    const char *start;
    const char *end;
    const char *title;
};

// One day; the last slot ends at 24:00 as the broadcaster writes it.
const Slot kDay[] = {
    {"00:00", "06:00", "كېچىلىك ناخشا-مۇزىكا"},
    {"06:00", "07:00", "ئەتىگەنلىك خەۋەر"},
    {"07:00", "08:30", "سالامەتلىك"},
    {"08:30", "10:00", "تېلېۋىزىيە تىياتىرى 1-قىسىم"},
    {"10:00", "11:30", "تېلېۋىزىيە تىياتىرى 2-قىسىم"},
    {"11:30", "12:00", "چۈشلۈك خەۋەر"},
    {"12:00", "13:30", "بالىلار دۇنياسى"},
    {"13:30", "15:00", "ھۆججەتلىك فىلىم"},
    {"15:00", "16:30", "سەنئەت كېچىلىكى"},
    {"16:30", "18:00", "تەنتەربىيە"},
    {"18:00", "19:00", "كىنو"},
    {"19:00", "19:30", "كەچلىك خەۋەر"},
    {"19:30", "21:00", "تېلېۋىزىيە تىياتىرى 3-قىسىم"},
    {"21:00", "22:30", "كۆڭۈل ئېچىش"},
    {"22:30", "24:00", "كەچلىك كىنو"},
};

// QTime cannot parse 24:00, so that end becomes midnight of the following day: for 2024-06-20 the
// last slot ends at 2024-06-21 00:00.
QDateTime slotEnd(const QDate &day, const char *end)
{
    const QString text = QString::fromLatin1(end);
    if (text == QLatin1String("24:00"))
        return QDateTime(day.addDays(1), QTime(0, 0));
    return QDateTime(day, QTime::fromString(text, QStringLiteral("HH:mm")));
}

Reply guideList(const TestHttpServer &server, const RecordedRequest &request)
{
    bool known = false;
    // A missing or non-numeric id becomes 0, which no channel has, so it counts as unknown.
    const int id = request.queryValue(QStringLiteral("TVChannelId")).toInt();
    for (const Channel &c : kChannels)
        known = known || c.id == id;
    const QDate day
        = QDate::fromString(request.queryValue(QStringLiteral("Date")), QStringLiteral("yyyy-MM-dd"));
    Json data = Json::array();
    // An unknown channel or a date not written yyyy-MM-dd still answers code 0, with an empty data
    // array.
    if (known && day.isValid()) {
        // Read once, so all slots of an answer are judged against the same moment.
        const QDateTime now = QDateTime::currentDateTime();
        const std::string replay = (server.baseUrl() + QString::fromLatin1(recordingPath(id))).toStdString();
        for (const Slot &s : kDay) {
            // Recordings exist only for programmes that have ended.
            const bool ended = slotEnd(day, s.end) <= now;
            // Id joins channel and slot index: channel 16 with the fourth slot (index 3) gives
            // 1603. This keeps channels apart as long as a day has at most 100 slots; the date is
            // not part of it.
            data.push_back({{"Id", id * 100 + int(&s - kDay)},
                            {"Name", s.title},
                            {"StartTime", s.start},
                            {"EndTime", s.end},
                            {"RecordFileUrl", ended ? replay : std::string()}});
        }
    }
    const Json body = {{"code", 0}, {"message", "ok"}, {"data", data}};
    return Reply::json(QByteArray::fromStdString(body.dump()), 200, "application/json; charset=utf-8");
}

Reply channelList()
{
    Json data = Json::array();
    for (const Channel &c : kChannels)
        data.push_back({{"Id", c.id}, {"ChineseName", c.name}, {"EnglishName", c.name}});
    const Json body = {{"code", 0}, {"message", "ok"}, {"data", data}};
    return Reply::json(QByteArray::fromStdString(body.dump()), 200, "application/json; charset=utf-8");
}

} // namespace

void installGuide(TestHttpServer &server)
{
    QPointer<TestHttpServer> s(&server);
    server.route("GET", kGuideListPath, [s](const RecordedRequest &r) { return guideList(*s, r); });
    server.route("GET", kGuideChannelsPath, [](const RecordedRequest &) { return channelList(); });
}

} // namespace vorlu::test::demo
