/*
 * Builds banners from JSON, leaving a field at its default when its value does not fit. read
 * tolerates a bad record, while listFrom gives up the whole list over one.
 */
#include "models/banner_model.h"

namespace vorlu {

Banner Banner::read(const OJson &record)
{
    Banner banner;
    if (!record.is_object())
        return banner;
    for (const char *key : {"extend", "image", "img", "pic", "url"}) {
        const OJson &value = json::member(record, key);
        if (value.is_null())
            continue;
        if (value.is_string())
            banner.image = json::qstr(value.get_ref<const std::string &>());
        // The first non-null key decides even when it is no text: extend 5 with image "a" leaves
        // the image empty.
        break;
    }
    const OJson &name = json::member(record, "name");
    if (name.is_string())
        banner.name = json::qstr(name.get_ref<const std::string &>());
    const OJson &searchable = json::member(record, "searchable");
    banner.searchable = (searchable.is_string() && searchable.get_ref<const std::string &>() == "1")
                        || (searchable.is_number_integer() && searchable == 1);
    return banner;
}

QList<Banner> Banner::listFrom(const OJson &list, QString *error)
{
    QList<Banner> banners;
    if (!list.is_array())
        return banners;
    for (const OJson &item : list) {
        // Checked before the entry is looked at, so a bad entry after the 20th does not fail the
        // list.
        if (banners.size() >= maxCount)
            break;
        if (!item.is_object()) {
            if (error)
                *error = QStringLiteral("a banner is not an object");
            return {};
        }
        banners.append(read(item));
    }
    return banners;
}

} // namespace vorlu
