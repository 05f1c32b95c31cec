// The demo backend's home content: three banners with wide pictures (one searchable whose name
// finds demo titles, one with a number under "pic", one not searchable), two notices (the
// first longer than the portrait notice strip) and enough further films that the first
// category pages several times in a full-HD landscape grid.
#pragma once

#include "fake_backend.h"

#include <QString>
#include <string>
#include <vector>

namespace vorlu::test::demo {

// Banner pictures, below the media folder: banners/<n>.jpg for n in 1 .. kBannerCount.
inline constexpr int kBannerCount = 3;

// Films the catalogue serves besides its own titles (ids from 201, category 1).
struct HomeFilm
{
    int id;
    std::string name;
    const char *year;
    const char *area;
    int hits;
};
const std::vector<HomeFilm> &homeFilms();

// Sets the banners and notices on `backend`; picture addresses below `baseUrl`.
void installHome(FakeBackend &backend, const QString &baseUrl);

} // namespace vorlu::test::demo
