/*
 * Looks up a member as text, with hasValue guarding each at() call so that a missing key cannot
 * throw.
 */
#include "models/json_text.h"

namespace vorlu::models {

bool hasValue(const OJson &object, std::string_view key)
{
    if (!object.is_object())
        return false;
    const auto it = object.find(std::string(key));
    return it != object.end() && !it->is_null();
}

QString readText(const OJson &object, std::string_view key, std::string_view fallbackKey,
                 const QString &defaultText)
{
    // An empty string counts as a value, so it is returned and the fallback key is not tried.
    if (hasValue(object, key))
        return json::textForm(object.at(std::string(key)));
    if (!fallbackKey.empty() && hasValue(object, fallbackKey))
        return json::textForm(object.at(std::string(fallbackKey)));
    return defaultText;
}

} // namespace vorlu::models
