// Lenient readers of the fields of one stored JSON object (favourites, watch history, resume
// positions): a value of the wrong kind is coerced instead of making the whole list
// unreadable. Missing values give the empty text, 0 or 0.0.
#pragma once

#include "utils/ordered_json.h"

#include <QString>
#include <optional>
#include <span>
#include <string_view>

namespace vorlu::storefields {

// A text as itself; a number or boolean in its text form; anything else "".
QString text(const OJson &object, std::string_view key);
// An integer as itself; a real with its fraction dropped; a text read as a decimal integer;
// anything else 0.
qint64 integer(const OJson &object, std::string_view key);
// integer() clamped to the range of int.
int int32(const OJson &object, std::string_view key);
// A number as a real; a text read as a number; anything else 0.0.
double real(const OJson &object, std::string_view key);

// A stored list text as read: its elements, and why it could not be read whole ("" when it
// could). A text cut short, or broken or too deep in a later element, gives the whole
// elements before the damage; one that is no list at all (not JSON, another kind of value,
// past the stored lists' size cap, empty) gives none.
struct ArrayReading
{
    std::optional<OJson> elements;
    QString damage;
};
ArrayReading readArray(const QString &stored);

// An element with a usable id: "vodId" an integer or a text that is not blank.
bool hasId(const OJson &object);
// An element that names a title: a usable id and "vodName" a text that is not blank.
bool namesTitle(const OJson &object);
// No member of `fields` is an object or a list (what the readers above cannot take).
bool readableFields(const OJson &object, std::span<const std::string_view> fields);

} // namespace vorlu::storefields
