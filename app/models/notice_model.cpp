/*
 * Reads notices from JSON records, with textMember giving an empty text for a missing or
 * wrong-typed member.
 */
#include "models/notice_model.h"

namespace vorlu {

namespace {

QString textMember(const OJson &record, const char *key)
{
    const OJson &value = json::member(record, key);
    return value.is_string() ? json::qstr(value.get_ref<const std::string &>()) : QString();
}

} // namespace

Notice Notice::read(const OJson &record)
{
    return {textMember(record, "title"), textMember(record, "content")};
}

QList<Notice> Notice::listFrom(const OJson &list, QString *error)
{
    QList<Notice> notices;
    if (!list.is_array())
        return notices;
    for (const OJson &item : list) {
        if (notices.size() >= maxCount)
            break;
        if (!item.is_object()) {
            // Written only on this path, so error keeps its earlier content on success.
            if (error)
                *error = QStringLiteral("a notice is not an object");
            // Drops the notices already read too: a bad third entry gives none, not two.
            return {};
        }
        notices.append(read(item));
    }
    return notices;
}

} // namespace vorlu
