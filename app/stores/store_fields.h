// Lenient readers of the fields of one stored JSON object (favourites, watch history, resume
// positions): a value of the wrong kind is coerced instead of making the whole list
// unreadable. Missing values give the empty text, 0 or 0.0.
#pragma once

#include "utils/ordered_json.h"

#include <QString>
#include <optional>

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

// The elements of a stored list text: none when the text is not a JSON array at all.
std::optional<OJson> parseArray(const std::optional<QString> &stored);

} // namespace vorlu::storefields
