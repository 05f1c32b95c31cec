// The demo titles of the detail page: a series of 24 episodes on one play line (its
// description wrapped in tags), a title without episodes, and a film with a long two-line name
// on two play lines. The demo catalogue serves them beside its own titles, with posters.
#pragma once

#include <string>
#include <vector>

namespace vorlu::test::demo {

struct DetailDemoTitle
{
    int id;
    std::string name;
    int category; // 1 film, 2 series
    const char *year;
    const char *area;
    int episodes;
    int lines; // play lines: 1 (HLS) or 2 (HLS and MP4); none without episodes
    int hits;
    const char *time;
    std::string content;
};

inline constexpr int kSeries24Id = 301;
inline constexpr int kNoEpisodesId = 302;
inline constexpr int kLongNameId = 303;

const std::vector<DetailDemoTitle> &detailTitles();

} // namespace vorlu::test::demo
