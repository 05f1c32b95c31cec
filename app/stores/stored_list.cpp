#include "stores/stored_list.h"

#include "stores/store_fields.h"
#include "utils/settings_store.h"

namespace vorlu {

bool StoredList::isStored() const
{
    return m_settings.contains(m_key);
}

std::optional<OJson> StoredList::array() const
{
    return storefields::parseArray(m_settings.getString(m_key));
}

void StoredList::write(const OJson &array)
{
    m_settings.setString(m_key, QString::fromUtf8(json::dump(array)));
}

void StoredList::remove()
{
    m_settings.remove(m_key);
}

} // namespace vorlu
