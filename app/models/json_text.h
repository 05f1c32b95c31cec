// The text rule of source records: a member that is present and not null is converted to
// text (a string unchanged, an integer in decimal, anything else its text form); an absent or
// null member falls back to a second key, then to a default.
#pragma once

#include "utils/ordered_json.h"

#include <QString>
#include <string_view>

namespace vorlu::models {

// True when `object` is an object holding `key` with a non-null value.
bool hasValue(const OJson &object, std::string_view key);

// The member under `key` as text; `fallbackKey` (when not empty) is tried the same way;
// `defaultText` when neither gives a value.
QString readText(const OJson &object, std::string_view key, std::string_view fallbackKey = {},
                 const QString &defaultText = {});

} // namespace vorlu::models
