/*
 * Answers a catalogue API that knows a single title. installMirror registers the route, and each
 * request runs mirror, which chooses between a detail lookup, a name search and the plain listing
 * from the ac and wd query values. All three start from row, so id, name and poster agree between
 * them.
 */
#include "demo_fallback.h"

#include <nlohmann/json.hpp>

namespace vorlu::test::demo {

namespace {

using Json = nlohmann::ordered_json;

// The poster is named after kDeadTitleId, 108.jpg, although the answer's id is 9108, so both
// sources show the same picture.
Json row()
{
    return Json{{"vod_id", kMirrorTitleId},
                {"vod_name", kDeadTitleName},
                {"vod_pic", "/media/posters/" + std::to_string(kDeadTitleId) + ".jpg"},
                {"type_id", 1},
                {"type_name", "电影"},
                {"vod_remarks", "HD"},
                {"vod_time", "2024-06-12"}};
}

Reply mirror(const TestHttpServer &server, const RecordedRequest &request)
{
    const std::string root = server.baseUrl().toStdString();
    const QString ac = request.queryValue(QStringLiteral("ac"));
    const QString wd = request.queryValue(QStringLiteral("wd"));
    Json list = Json::array();
    if (ac == QLatin1String("detail")) {
        // The ids are compared item by item: "5,9108" matches, "91080" does not. Without a match
        // the answer has an empty list and total 0.
        if (request.queryValue(QStringLiteral("ids"))
                .split(QLatin1Char(','))
                .contains(QString::number(kMirrorTitleId))) {
            Json detail = row();
            detail["vod_content"] = "The same film, on a source whose media play.";
            detail["vod_year"] = "2024";
            detail["vod_area"] = "大陆";
            detail["vod_play_from"] = "HLS";
            detail["vod_play_url"] = "正片$" + root + "/media/hls/ep1.m3u8";
            list.push_back(detail);
        }
    } else if (wd.isEmpty() || QString::fromUtf8(kDeadTitleName).contains(wd, Qt::CaseInsensitive)) {
        list.push_back(row());
    }
    Json answer{{"code", 1}, {"msg", "ok"}, {"page", 1}, {"pagecount", 1}, {"total", list.size()}};
    // Categories go only into the plain listing, not into search or detail answers.
    if (ac != QLatin1String("detail") && wd.isEmpty())
        answer["class"] = Json::array({{{"type_id", 1}, {"type_name", "电影"}}});
    answer["list"] = list;
    return Reply::json(QByteArray::fromStdString(answer.dump()));
}

} // namespace

void installMirror(TestHttpServer &server)
{
    TestHttpServer *s = &server;
    server.route(kMirrorApiPath, [s](const RecordedRequest &request) { return mirror(*s, request); });
}

} // namespace vorlu::test::demo
