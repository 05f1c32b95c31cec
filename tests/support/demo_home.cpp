/*
 * Generates the extra films and fills the backend's banners and notices. homeFilms builds its list
 * once and returns the same one afterwards. installHome writes the picture addresses into the
 * banners straight away, so baseUrl must already be the final address when it is called.
 */
#include "demo_home.h"

#include <nlohmann/json.hpp>

namespace vorlu::test::demo {

namespace {

using Json = nlohmann::ordered_json;

} // namespace

const std::vector<HomeFilm> &homeFilms()
{
    static const std::vector<HomeFilm> films = [] {
        static const char *const years[] = {"2023", "2022", "2020"};
        static const char *const areas[] = {"香港", "日本", "大陆"};
        std::vector<HomeFilm> list;
        for (int i = 1; i <= 25; ++i) {
            // Padding to two digits keeps the names in numeric order when sorted as text.
            const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
            // Film 1 gets id 201, index 1 of both tables (2022, 日本) and 390 hits; film 25 gets id
            // 225 and 150 hits, so hits fall as ids rise.
            list.push_back({200 + i, "Demo فىلىم " + number, years[i % 3], areas[i % 3], 400 - i * 10});
        }
        return list;
    }();
    return films;
}

void installHome(FakeBackend &backend, const QString &baseUrl)
{
    const auto picture = [&baseUrl](int n) {
        return (baseUrl + QStringLiteral("/media/banners/%1.jpg").arg(n)).toStdString();
    };
    // The first finds the two demo titles whose names hold "城".
    Json searchable{{"name", "城"}, {"searchable", "1"}, {"pic", picture(1)}};
    // The first present image key holds a number: the fallback picture, though "url" has one.
    Json numbered{{"name", "Demo"}, {"searchable", 0}, {"pic", 7}, {"url", picture(2)}};
    Json plain{{"name", "VorluTV"}, {"searchable", 0}, {"extend", picture(3)}};
    backend.setHomeAd(Json::array({searchable, numbered, plain}));

    const Json notices = Json::array(
        {Json{{"title", "ھۆرمەتلىك ئىشلەتكۈچى: يېڭى فىلىم ۋە تىياتىرلار ھەر ھەپتە قوشۇلىدۇ، بىزنى "
                        "قوللىغىنىڭىزغا رەھمەت، مەنبە ۋە سۈزگۈچلەرنى سىناپ بېقىڭ — 每周更新新片，感谢支持"},
              {"content", "يېڭى مەزمۇنلار ھەر دۈشەنبە قوشۇلىدۇ."}},
         Json{{"title", "مۇلازىمەت ئۇقتۇرۇشى"}, {"content", "ئارقا سەھنە شەنبە كېچىسى ئاسرىلىدۇ."}}});
    // The handler holds its own copy of the notices, because it runs after installHome has
    // returned.
    backend.addAct(QStringLiteral("notice"),
                   [notices](const BackendCall &) { return ActReply::ok(notices); });
}

} // namespace vorlu::test::demo
