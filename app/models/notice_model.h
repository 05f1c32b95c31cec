// A notice of the backend, and the notice list of an answer. Title and content are read only
// when they are texts; a wrong-typed one is empty.
#pragma once

#include "utils/ordered_json.h"

#include <QList>
#include <QString>

namespace vorlu {

struct Notice
{
    static constexpr qsizetype maxCount = 100;

    QString title;
    QString content;

    // The line a notice bar shows: the title, or the content when the title is blank.
    QString line() const { return title.trimmed().isEmpty() ? content : title; }

    static Notice read(const OJson &record);
    // The notices of a list, at most maxCount; none when the value is not a list, or when an
    // entry is not an object (then `error` says so).
    static QList<Notice> listFrom(const OJson &list, QString *error = nullptr);
};

} // namespace vorlu
