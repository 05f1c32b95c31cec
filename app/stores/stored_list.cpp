#include "stores/stored_list.h"

#include "stores/store_fields.h"
#include "utils/settings_store.h"

#include <QStringList>

namespace vorlu {

bool StoredList::isStored() const
{
    return m_settings.contains(m_key);
}

std::pair<OJson, bool> StoredList::read() const
{
    const std::optional<QString> stored = m_settings.getString(m_key);
    if (!stored)
        return {OJson::array(), true};
    storefields::ArrayReading reading = storefields::readArray(*stored);
    if (!reading.elements)
        return {OJson::array(), m_settings.keepValueAside(m_key, reading.damage)};
    OJson usable = OJson::array();
    std::size_t dropped = 0;
    for (OJson &element : *reading.elements) {
        const bool keep
            = m_needs == Needs::Id ? storefields::hasId(element) : storefields::namesTitle(element);
        if (keep)
            usable.push_back(std::move(element));
        else
            ++dropped;
    }
    if (dropped == 0 && reading.damage.isEmpty())
        return {std::move(usable), true};
    QStringList why;
    if (!reading.damage.isEmpty())
        why << reading.damage;
    if (dropped > 0)
        why << QStringLiteral("%1 of %2 entries without a usable id%3")
                   .arg(dropped)
                   .arg(reading.elements->size())
                   .arg(m_needs == Needs::Id ? QString() : QStringLiteral(" and name"));
    return {std::move(usable), m_settings.keepValueAside(m_key, why.join(QStringLiteral("; ")))};
}

OJson StoredList::array() const
{
    return read().first;
}

void StoredList::write(const OJson &array)
{
    if (!read().second)
        return;
    m_settings.setString(m_key, QString::fromUtf8(json::dump(array)));
}

void StoredList::remove()
{
    if (!read().second)
        return;
    m_settings.remove(m_key);
}

} // namespace vorlu
