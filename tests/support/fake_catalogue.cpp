/*
 * Serves a small catalogue API from a fixed table of titles, and a set of ready-made replies, many
 * of them malformed, picked by the last part of the path. A request goes to one handler that
 * chooses between details, search and paged listing by its query, builds rows from the table and
 * returns them as JSON. The ready-made replies are built once, when the routes are installed, and
 * ignore the query. Nothing changes between requests, so equal queries get equal answers.
 */
#include "fake_catalogue.h"

#include <QHash>

#include <nlohmann/json.hpp>

namespace vorlu::test {

namespace {

using Json = nlohmann::ordered_json;

// The ordered JSON type keeps keys in insertion order, so the bytes are the same on every run.
QByteArray dump(const Json &value)
{
    return QByteArray::fromStdString(value.dump());
}

Json title(int id, const std::string &name, int category)
{
    return Json{{"vod_id", id},
                {"vod_name", name},
                {"vod_pic", "/upload/" + std::to_string(id) + ".jpg"},
                {"type_name", category == 1 ? "电影" : "剧集"},
                {"vod_remarks", "HD"}};
}

// Extends the listing row, so a title's details agree with its entry in a list or search.
Json detail(int id, const std::string &name, int category)
{
    Json row = title(id, name, category);
    row["vod_content"] = "Story of " + name;
    row["vod_year"] = "2021";
    row["vod_area"] = "大陆";
    row["vod_play_from"] = "lineA$$$lineB";
    // "$$$" separates the play lines in the same order as in `vod_play_from`, "#" separates
    // episodes and "$" parts a name from its address. Here lineA gets two episodes and lineB the
    // single entry "HD".
    row["vod_play_url"] = "第1集$http://media.invalid/" + std::to_string(id)
                          + "/1.m3u8#第2集$http://media.invalid/" + std::to_string(id)
                          + "/2.m3u8$$$HD$http://media.invalid/" + std::to_string(id) + "/hd.mp4";
    return row;
}

struct Title
{
    int id;
    const char *name;
    int category;
};

// Paging depends on these counts: six titles in category 1 make three pages, one in category 2
// makes a single page.
const Title kTitles[] = {{101, "Alpha", 1},   {102, "Beta", 1}, {103, "Gamma", 1},     {104, "Delta", 1},
                         {105, "Epsilon", 1}, {106, "Zeta", 1}, {201, "Omega Show", 2}};

// The order of the checks sets precedence: `ac=detail` wins over `wd`, and a search ignores both
// `t` and `pg`.
Reply catalogue(const RecordedRequest &request)
{
    const QString ac = request.queryValue(QStringLiteral("ac"));
    const QString wd = request.queryValue(QStringLiteral("wd"));
    const QString t = request.queryValue(QStringLiteral("t"));
    // A missing or non-numeric `pg` converts to 0 and is raised to 1, as are negative numbers.
    const int pg = qMax(1, request.queryValue(QStringLiteral("pg")).toInt());
    if (ac == QLatin1String("detail")) {
        Json list = Json::array();
        // Rows follow the order of `ids`; an unknown id is skipped and a repeated one gives a
        // repeated row. Ids are compared as text, so "0101" does not find 101.
        for (const QString &id : request.queryValue(QStringLiteral("ids")).split(QLatin1Char(','))) {
            for (const Title &t : kTitles) {
                if (QString::number(t.id) == id)
                    list.push_back(detail(t.id, t.name, t.category));
            }
        }
        return Reply::json(dump(Json{{"code", 1}, {"list", list}}));
    }
    if (!wd.isEmpty()) {
        Json list = Json::array();
        for (const Title &t : kTitles) {
            // Matches any part of the name: "ETA" finds Beta and Zeta.
            if (QString::fromUtf8(t.name).contains(wd, Qt::CaseInsensitive))
                list.push_back(title(t.id, t.name, t.category));
        }
        return Reply::json(dump(Json{{"code", 1}, {"page", 1}, {"pagecount", 1}, {"list", list}}));
    }
    Json answer{{"code", 1}};
    // Classes and filters come only with a request that names no category.
    if (t.isEmpty()) {
        answer["class"]
            = Json::array({{{"type_id", 1}, {"type_name", "电影"}}, {{"type_id", 2}, {"type_name", "剧集"}}});
        // Category 1 has real filters, 2 an empty list, and 3, which is not among the classes, a
        // text where a list belongs.
        answer["filters"] = {
            {"1", Json::array(
                      {{{"key", "area"},
                        {"name", "地区"},
                        {"value", Json::array({{{"n", "全部"}, {"v", ""}}, {{"n", "大陆"}, {"v", "大陆"}}})}},
                       {{"key", "year"},
                        {"name", "年份"},
                        {"value", Json::array({{{"n", "2021"}, {"v", "2021"}}})}}})},
            {"2", Json::array()},
            {"3", "not a list"}};
        // `{{fl.area}}` appears twice, so filling in only the first occurrence leaves a visible
        // placeholder.
        answer["filter_url"] = "area={{fl.area}}&year={{fl.year}}&again={{fl.area}}";
    }
    Json list = Json::array();
    // A non-numeric `t` becomes 0, which matches no title and yields an empty list with
    // `pagecount` 0.
    const int category = t.isEmpty() ? 1 : t.toInt();
    int index = 0;
    for (const Title &item : kTitles) {
        if (item.category != category)
            continue;
        // `index` counts only titles of this category: 0 and 1 fall on page 1, 4 and 5 on page 3.
        if (index / 2 + 1 == pg)
            list.push_back(title(item.id, item.name, item.category));
        // Counting goes on past the requested page because `pagecount` needs the category's total.
        ++index;
    }
    answer["page"] = pg;
    // Rounds up: six titles give 7 / 2 = 3 pages, one gives 1.
    answer["pagecount"] = (index + 1) / 2;
    answer["list"] = list;
    return Reply::json(dump(answer));
}

QHash<QString, Reply> shapes()
{
    QHash<QString, Reply> s;
    const Json row = title(1, "Row", 1);
    s.insert(QStringLiteral("class-not-list"),
             Reply::json(dump(Json{{"class", {{"a", 1}}}, {"list", Json::array()}})));
    s.insert(
        QStringLiteral("classes-list"),
        Reply::json(dump(Json{{"classes", Json::array({{{"type_id", "9"}, {"type_name", "Nine"}}, 5})}})));
    s.insert(QStringLiteral("list-not-list"), Reply::json(dump(Json{{"pagecount", 4}, {"list", "oops"}})));
    // Good rows stand at both ends, so a reader that stops at the first bad entry returns one row
    // instead of two.
    s.insert(
        QStringLiteral("bad-rows"),
        Reply::json(dump(Json{{"pagecount", 2}, {"list", Json::array({row, 7, "text", nullptr, row})}})));
    s.insert(QStringLiteral("detail-first-not-object"),
             Reply::json(dump(Json{{"list", Json::array({"x", row})}})));
    s.insert(QStringLiteral("array-answer"), Reply::json(dump(Json::array({row}))));
    s.insert(QStringLiteral("html-json"),
             Reply::text(dump(Json{{"pagecount", 5}, {"list", Json::array({row})}}), 200,
                         "text/html; charset=utf-8"));
    s.insert(QStringLiteral("not-json"), Reply::text("<html>busy</html>", 200, "text/html"));
    s.insert(QStringLiteral("empty-body"), Reply::json(QByteArray()));
    // The body is a valid list, so only the status tells of the failure.
    s.insert(QStringLiteral("status-500"), Reply::json(dump(Json{{"list", Json::array({row})}}), 500));
    s.insert(QStringLiteral("status-204"), Reply::text(QByteArray(), 204));
    s.insert(QStringLiteral("pagecount-letters"),
             Reply::json(dump(Json{{"pagecount", "abc"}, {"list", Json::array({row})}})));
    s.insert(QStringLiteral("pagecount-text-7"),
             Reply::json(dump(Json{{"pagecount", "7"}, {"list", Json::array({row})}})));
    s.insert(QStringLiteral("pagecount-number-7"),
             Reply::json(dump(Json{{"pagecount", 7}, {"list", Json::array({row})}})));
    s.insert(QStringLiteral("no-pagecount"), Reply::json(dump(Json{{"list", Json::array({row})}})));
    s.insert(QStringLiteral("empty-list"),
             Reply::json(dump(Json{{"pagecount", 9}, {"list", Json::array()}})));
    // Four address forms: from the host's root, without a scheme, relative to the current path,
    // and absolute.
    s.insert(QStringLiteral("relative-posters"),
             Reply::json(dump(
                 Json{{"list", Json::array({{{"vod_id", 1}, {"vod_pic", "/img/1.jpg"}},
                                            {{"vod_id", 2}, {"vod_pic", "//cdn.invalid/2.jpg"}},
                                            {{"vod_id", 3}, {"vod_pic", "cover.jpg"}},
                                            {{"vod_id", 4}, {"vod_pic", "https://x.invalid/4.jpg"}}})}})));
    s.insert(QStringLiteral("hang"), Reply::withFault(Fault::Hang));
    return s;
}

} // namespace

FakeCatalogue::FakeCatalogue(TestHttpServer &server)
    : m_server(server)
{
    m_server.route(kApiPath, catalogue);
    const QHash<QString, Reply> table = shapes();
    // The table is captured by value because the handler runs after the constructor's local is
    // gone.
    m_server.routePrefix("/shape/", [table](const RecordedRequest &request) {
        const QString name = QString::fromLatin1(request.path.mid(int(qstrlen("/shape/"))));
        return table.value(name, Reply::text("no such shape", 404));
    });
}

void FakeCatalogue::serve(const QByteArray &path, const QByteArray &body, int status,
                          const QByteArray &contentType)
{
    // Captures copies, so the caller's buffers need not outlive this call.
    m_server.route(path, [body, status, contentType](const RecordedRequest &) {
        return Reply::text(body, status, contentType);
    });
}

} // namespace vorlu::test
