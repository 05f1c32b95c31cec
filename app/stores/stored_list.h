// One stored JSON list under a settings key (favourites, watch history, resume positions):
// read element by element with the lenient field readers, written as compact JSON text. The
// settings store is the only copy; GUI-thread only.
#pragma once

#include "utils/ordered_json.h"

#include <QLatin1StringView>
#include <QList>
#include <optional>

namespace vorlu {

class SettingsStore;

class StoredList
{
public:
    StoredList(SettingsStore &settings, QLatin1StringView key)
        : m_settings(settings)
        , m_key(key)
    {}

    bool isStored() const;
    // The stored array; none when nothing is stored or the text is not a JSON array.
    std::optional<OJson> array() const;
    // Each object element read by Item::fromJson, in order; other elements are skipped, so one
    // damaged entry costs only itself.
    template<class Item>
    QList<Item> items() const
    {
        QList<Item> out;
        if (const std::optional<OJson> elements = array()) {
            for (const OJson &element : *elements) {
                if (element.is_object())
                    out.append(Item::fromJson(element));
            }
        }
        return out;
    }

    void write(const OJson &array);
    // Each item as Item::toJson(), in order.
    template<class Item>
    void writeItems(const QList<Item> &items)
    {
        OJson array = OJson::array();
        for (const Item &item : items)
            array.push_back(item.toJson());
        write(array);
    }
    void remove();

private:
    SettingsStore &m_settings;
    QLatin1StringView m_key;
};

} // namespace vorlu
