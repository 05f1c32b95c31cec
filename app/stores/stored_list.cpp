/*
 * Puts one JSON list between its owners and the settings store and drops the elements they cannot
 * use. Reading goes through array(), which is const but may have the store keep the stored text
 * aside; write() and remove() call it first for that effect alone, so the old text has been
 * examined before it is replaced or removed.
 */
#include "stores/stored_list.h"

#include "stores/store_fields.h"
#include "utils/settings_store.h"

#include <QStringList>

namespace vorlu {

bool StoredList::isStored() const
{
    return m_settings.contains(m_key);
}

bool StoredList::usable(const OJson &element) const
{
    const bool named = m_needs == Needs::Id ? storefields::hasId(element) : storefields::namesTitle(element);
    return named && storefields::readableFields(element, m_fields);
}

OJson StoredList::array() const
{
    const std::optional<QString> stored = m_settings.getString(m_key);
    if (!stored)
        return OJson::array();
    storefields::ArrayReading reading = storefields::readArray(*stored);
    // Nothing could be read, so the caller goes on with an empty list.
    if (!reading.elements) {
        m_settings.keepValueAside(m_key, reading.damage);
        return OJson::array();
    }
    OJson usableElements = OJson::array();
    std::size_t dropped = 0;
    for (OJson &element : *reading.elements) {
        if (usable(element))
            usableElements.push_back(std::move(element));
        else
            ++dropped;
    }
    if (dropped == 0 && reading.damage.isEmpty())
        return usableElements;
    QStringList why;
    if (!reading.damage.isEmpty())
        why << reading.damage;
    // Elements moved out above still count in size(), so 2 dropped out of 10 reads as "2 of 10".
    // After a cut text the total covers just the elements read before the damage.
    if (dropped > 0)
        why << QStringLiteral(
                   "%1 of %2 entries without a usable id%3, or with a field that is an object or a "
                   "list")
                   .arg(dropped)
                   .arg(reading.elements->size())
                   .arg(m_needs == Needs::Id ? QString() : QStringLiteral(" and name"));
    m_settings.keepValueAside(m_key, why.join(QStringLiteral("; ")));
    return usableElements;
}

void StoredList::write(const OJson &array)
{
    // Read first: a damaged text is kept aside before it is replaced.
    (void)this->array();
    m_settings.setString(m_key, QString::fromUtf8(json::dump(array)));
}

void StoredList::remove()
{
    (void)array();
    m_settings.remove(m_key);
}

} // namespace vorlu
