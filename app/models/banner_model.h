// A home banner as the backend sends it, and the banner list of an answer. Fields are read
// only when they have their own type, so a wrong-typed field is ignored rather than shown.
#pragma once

#include "utils/ordered_json.h"

#include <QList>
#include <QString>

namespace vorlu {

struct Banner
{
    static constexpr qsizetype maxCount = 20;

    // The first present (not null) member of extend, image, img, pic, url, when it is a text.
    QString image;
    // The title, when it is a text.
    QString name;
    // "searchable" is "1" or 1: a tap searches for the title.
    bool searchable = false;

    bool tappable() const { return searchable && !name.isEmpty(); }

    static Banner read(const OJson &record);
    // The banners of a list, at most maxCount; none when the value is not a list, or when an
    // entry is not an object (then `error` says so).
    static QList<Banner> listFrom(const OJson &list, QString *error = nullptr);
};

} // namespace vorlu
