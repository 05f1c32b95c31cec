/*
 * Answers catalogue, source-list and live-list requests from one fixed table of titles. A
 * catalogue request either looks up titles by id and returns them with play addresses, or filters,
 * sorts and pages the table into short rows. Answers are built per request, because media
 * addresses need the server's base URL of that moment. The table itself is built once, on first
 * use, and is never changed afterwards.
 */
#include "demo_catalogue.h"

#include "demo_detail.h"
#include "demo_fallback.h"
#include "demo_home.h"

#include <QStringList>
#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorlu::test::demo {

namespace {

using Json = nlohmann::ordered_json;

// Holds bare pointers to UTF-8 text and owns none of it, so copies are cheap but the strings must
// outlive the table.
struct DemoTitle
{
    int id;
    const char *name;
    int category; // 1 film, 2 series, 3 animation
    const char *year;
    const char *area;
    // Also selects the remark and the play data: 0 is a trailer with nothing to play, 1 a single
    // film, and more than 1 a numbered series.
    int episodes;
    int hits;
    // Year, month and day in fixed width, so comparing the text orders the dates.
    const char *time; // update time, for the "vod_time" sort
    const char *content;
    // 0 gives no play data, 1 gives HLS only and other values give both lines. Rows that leave it
    // out get both.
    int lines = 2; // play lines: HLS, then MP4
};

// Returns the same list on each call, in a fixed order that unsorted answers and posterIds()
// follow. The first list has to be declared before the second, whose initialiser copies it.
const std::vector<DemoTitle> &titles()
{
    static const std::vector<DemoTitle> all = {
        {101, "星际旅途", 1, "2023", "大陆", 2, 930, "2024-05-02", "A crew of three crosses the outer belt."},
        {102, "Bahar Kéchisi", 1, "2022", "大陆", 1, 410, "2024-03-18", "One spring night in an old town."},
        {103, "海边的夏天", 1, "2021", "台湾", 1, 650, "2023-11-07",
         "Two friends spend a summer by the sea."},
        {104, "长城往事", 2, "2023", "大陆", 6, 1200, "2024-06-01", "Stories of the people along the wall."},
        {105, "Qeshqer Hikayisi", 2, "2022", "大陆", 4, 780, "2024-01-22",
         "Families of one street, season one."},
        {106, "城市之光 第二季", 2, "2020", "香港", 3, 300, "2022-09-30", "Night shifts in a harbour city."},
        {107, "小小探险家", 3, "2021", "日本", 5, 560, "2023-08-14", "Young explorers map their island."},
        {kDeadTitleId, kDeadTitleName, 1, "2024", "大陆", 1, 520, "2024-06-12",
         "Its media are gone here; another source has it."},
    };
    // The home screen's further films, after these.
    static const std::vector<DemoTitle> withFilms = [] {
        std::vector<DemoTitle> list = all;
        // The rows store c_str() pointers into the source items. Looping by reference matters: a
        // copied d would take its strings with it at the end of the step. The containers behind
        // detailTitles() and homeFilms() must likewise stay alive and unmodified.
        for (const DetailDemoTitle &d : detailTitles())
            list.push_back({d.id, d.name.c_str(), d.category, d.year, d.area, d.episodes, d.hits, d.time,
                            d.content.c_str(), d.lines});
        for (const HomeFilm &f : homeFilms())
            list.push_back(
                {f.id, f.name.c_str(), 1, f.year, f.area, 1, f.hits, "2021-06-01", "A demo film."});
        return list;
    }();
    return withFilms;
}

// Any number other than 1 and 2 falls to the animation name, so a new category needs its own case
// here as well as a place in the class loop of catalogue().
const char *categoryName(int category)
{
    switch (category) {
    case 1:
        return "电影";
    case 2:
        return "电视剧";
    default:
        return "动漫";
    }
}

// The JSON library throws on text that is not valid UTF-8, so the strings of the table must be
// valid UTF-8.
QByteArray dump(const Json &value)
{
    return QByteArray::fromStdString(value.dump());
}

std::string base(const TestHttpServer &server)
{
    return server.baseUrl().toStdString();
}

// The short form used in lists, and the base that detailRow() extends. Remarks depend on the
// episode count: 6 gives "更新至6集", 0 gives "预告" and 1 gives "HD". The poster path is left relative
// to the server, unlike the play addresses.
Json listRow(const DemoTitle &t)
{
    const std::string remarks = t.episodes > 1    ? "更新至" + std::to_string(t.episodes) + "集"
                                : t.episodes == 0 ? "预告"
                                                  : "HD";
    return Json{{"vod_id", t.id},
                {"vod_name", t.name},
                {"vod_pic", "/media/posters/" + std::to_string(t.id) + ".jpg"},
                {"type_id", t.category},
                {"type_name", categoryName(t.category)},
                {"vod_remarks", remarks},
                {"vod_time", t.time}};
}

// Adds the descriptive fields and the play data to a list row. An episode is written as
// name$address, episodes are joined with "#" and play lines with "$$$", so none of these marks may
// occur in a name or an address.
Json detailRow(const DemoTitle &t, const std::string &root)
{
    Json row = listRow(t);
    row["vod_content"] = t.content;
    row["vod_year"] = t.year;
    row["vod_area"] = t.area;
    row["vod_director"] = "Demo Director";
    row["vod_actor"] = "Actor A,Actor B";
    std::string hls;
    std::string mp4;
    for (int e = 1; e <= t.episodes; ++e) {
        const std::string name = t.episodes > 1 ? "第" + std::to_string(e) + "集" : "正片";
        // The few media files are reused in turn. Episode 4 has index 3, so it gets HLS file 3 % 3
        // = 0, ep1.m3u8, and MP4 file 3 % 2 = 1, clip8.mp4.
        static const char *const hlsFiles[]
            = {"/media/hls/ep1.m3u8", "/media/hls/ep2.m3u8", "/media/hls/ep20.m3u8"};
        static const char *const mp4Files[] = {"/media/clip20.mp4", "/media/clip8.mp4"};
        // The dead title's episodes point where nothing is served.
        const std::string media = t.id == kDeadTitleId ? root + kGoneMediaPrefix : root;
        hls += (e > 1 ? "#" : "") + name + "$" + media + hlsFiles[(e - 1) % 3];
        mp4 += (e > 1 ? "#" : "") + name + "$" + media + mp4Files[(e - 1) % 2];
    }
    // Both fields are still sent, only empty, so the row has the same keys for a title that cannot
    // be played.
    if (t.episodes == 0 || t.lines == 0) {
        row["vod_play_from"] = "";
        row["vod_play_url"] = "";
    } else if (t.lines == 1) {
        row["vod_play_from"] = "HLS";
        row["vod_play_url"] = hls;
    } else {
        // The line names and the episode lists are matched by position, so HLS has to come first
        // in both fields.
        row["vod_play_from"] = "HLS$$$MP4";
        row["vod_play_url"] = hls + "$$$" + mp4;
    }
    return row;
}

// Maps a category id, written as text, to its filter groups. Categories 1 and 2 offer area and
// year, category 3 only year. The group keys are the query parameters that catalogue() reads, and
// the values must equal the table's text exactly to match anything.
Json filters()
{
    const auto group = [](const char *key, const char *name, std::initializer_list<const char *> values) {
        // The first choice, "all", has an empty value, which catalogue() treats as no filter. The
        // explicit array call matters because the library would read bare braces holding key and
        // value pairs as an object.
        Json list = Json::array({{{"n", "全部"}, {"v", ""}}});
        for (const char *v : values)
            list.push_back({{"n", v}, {"v", v}});
        return Json{{"key", key}, {"name", name}, {"value", list}};
    };
    const Json area = group("area", "地区", {"大陆", "香港", "台湾", "日本"});
    const Json year = group("year", "年份", {"2023", "2022", "2021", "2020"});
    return Json{
        {"1", Json::array({area, year})}, {"2", Json::array({area, year})}, {"3", Json::array({year})}};
}

// Has two modes. With ac=detail it returns full rows for the requested ids and ignores the other
// parameters; otherwise it returns one page of short rows.
Reply catalogue(const TestHttpServer &server, const RecordedRequest &request)
{
    const QString ac = request.queryValue(QStringLiteral("ac"));
    const std::string root = base(server);
    if (ac == QLatin1String("detail")) {
        Json list = Json::array();
        // Rows come back in table order, not in the order of the ids. Unknown ids are skipped, and
        // if none matches the list is empty while the code is still 1.
        const QStringList ids = request.queryValue(QStringLiteral("ids")).split(QLatin1Char(','));
        for (const DemoTitle &t : titles()) {
            if (ids.contains(QString::number(t.id)))
                list.push_back(detailRow(t, root));
        }
        return Reply::json(dump(Json{{"code", 1}, {"msg", "ok"}, {"list", list}}));
    }

    const QString wd = request.queryValue(QStringLiteral("wd"));
    const QString t = request.queryValue(QStringLiteral("t"));
    const QString area = request.queryValue(QStringLiteral("area"));
    const QString year = request.queryValue(QStringLiteral("year"));
    const QString sort = request.queryValue(QStringLiteral("h"));
    // A missing or non-numeric page converts to 0, and the lower bound turns that and negative
    // numbers into page 1.
    const int page = std::max(1, request.queryValue(QStringLiteral("pg")).toInt());
    constexpr int kPageSize = 4;

    // Holds copies, so sorting them leaves the shared table as it was.
    std::vector<DemoTitle> hits;
    for (const DemoTitle &item : titles()) {
        // The conditions combine, and an empty parameter leaves its condition out. The search word
        // may occur anywhere in the name in either letter case, while category, area and year must
        // match whole.
        if (!wd.isEmpty() && !QString::fromUtf8(item.name).contains(wd, Qt::CaseInsensitive))
            continue;
        if (!t.isEmpty() && QString::number(item.category) != t)
            continue;
        if (!area.isEmpty() && QString::fromUtf8(item.area) != area)
            continue;
        if (!year.isEmpty() && QString::fromUtf8(item.year) != year)
            continue;
        hits.push_back(item);
    }
    // Popularity and date both sort from highest to lowest. The stable sort keeps table order
    // between equal entries, and any other value of h leaves the table order as it is. The date
    // comparison turns one side into std::string, since comparing two char pointers would order
    // addresses instead of text.
    if (sort == QLatin1String("vod_hits"))
        std::stable_sort(hits.begin(), hits.end(),
                         [](const auto &a, const auto &b) { return a.hits > b.hits; });
    else if (sort == QLatin1String("vod_time"))
        std::stable_sort(hits.begin(), hits.end(),
                         [](const auto &a, const auto &b) { return std::string(a.time) > b.time; });

    Json list = Json::array();
    // Page 2 covers indexes 4 to 7. A page past the end gives an empty list, not an error.
    for (size_t i = size_t(page - 1) * kPageSize; i < hits.size() && i < size_t(page) * kPageSize; ++i)
        list.push_back(listRow(hits[i]));
    Json answer{{"code", 1}, {"msg", "ok"}, {"page", page}};
    // Rounds up: 9 hits give (9 + 3) / 4 = 3 pages and 8 give 2. No hits still report 1 page.
    answer["pagecount"] = std::max<size_t>(1, (hits.size() + kPageSize - 1) / kPageSize);
    answer["total"] = hits.size();
    // The categories and filters are sent only when neither a category nor a search word is given,
    // which is the request a client makes first to learn what it can ask for.
    if (t.isEmpty() && wd.isEmpty()) {
        Json classes = Json::array();
        for (int c = 1; c <= 3; ++c)
            classes.push_back({{"type_id", c}, {"type_name", categoryName(c)}});
        answer["class"] = classes;
        answer["filters"] = filters();
        // A template for the client to fill in. The names after "fl." are the group keys from
        // filters(), and the parameter names are those read above.
        answer["filter_url"] = "area={{fl.area}}&year={{fl.year}}";
    }
    answer["list"] = list;
    return Reply::json(dump(answer));
}

// The site addresses are relative, to be resolved against the address of this list. The live
// list's address is absolute and so needs the base URL of the moment.
Reply sources(const TestHttpServer &server)
{
    const std::string root = base(server);
    const Json config{
        {"sites", Json::array({{{"key", "demo"},
                                {"name", "Demo كىنو"},
                                {"type", 1},
                                {"api", "./vod/api.php"},
                                {"searchable", 1},
                                {"quickSearch", 1},
                                {"filterable", 1}},
                               {{"key", "demo-hot"},
                                {"name", "Demo ئاممىباب"},
                                {"type", 1},
                                {"api", "./vod/api.php?src=hot"},
                                {"searchable", 0}}})},
        {"lives",
         Json::array({{{"group", "بىۋاسىتە"},
                       {"channels", Json::array({{{"name", "Demo Live"},
                                                  {"urls", Json::array({root + kLiveListPath})}}})}}})}};
    return Reply::json(dump(config));
}

// Plain text with one entry per line. A line ending in ",#genre#" opens a group, and the
// "name,address" lines after it belong to that group until the next such line.
Reply liveList(const TestHttpServer &server)
{
    const QByteArray root = server.baseUrl().toUtf8();
    QByteArray text = "央视,#genre#\n";
    text += "CCTV-1 综合," + root + "/media/live/cctv1.m3u8\n";
    text += "CCTV-5 体育," + root + "/media/live/cctv5.m3u8\n";
    text += "音乐,#genre#\n";
    text += "Demo Music," + root + "/media/live/music.m3u8\n";
    return Reply::text(text);
}

} // namespace

// Covers the whole table, including the detail and home titles. These are the ids that listRow()
// writes into its poster paths, so a poster served for each one leaves no row without a picture.
QList<int> posterIds()
{
    QList<int> ids;
    for (const DemoTitle &t : titles())
        ids.append(t.id);
    return ids;
}

// The handlers keep a plain pointer to the server they are registered on and read its base URL
// only when a request arrives, so the routes can be set up before the server's address is known.
void installCatalogue(TestHttpServer &server)
{
    TestHttpServer *s = &server;
    server.route(kCatalogueApiPath, [s](const RecordedRequest &request) { return catalogue(*s, request); });
    server.route(kSourcesPath, [s](const RecordedRequest &) { return sources(*s); });
    server.route(kLiveListPath, [s](const RecordedRequest &) { return liveList(*s); });
}

} // namespace vorlu::test::demo
