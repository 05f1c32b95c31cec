// One stored JSON list under a settings key (favourites, watch history, resume positions):
// read element by element with the lenient field readers, written as compact JSON text. The
// settings store is the only copy, so a stored text that cannot be read whole is kept aside
// before anything replaces it. GUI-thread only.
#pragma once

#include "utils/ordered_json.h"

#include <QLatin1StringView>
#include <QList>
#include <optional>
#include <span>
#include <string_view>

namespace vorlu {

class SettingsStore;

class StoredList
{
public:
    // What an element needs to be read: favourites and watch history entries name a title
    // (an id and a name, as the backend's favourite records must); a resume position needs
    // its id only. Elements without it, and elements that are not objects, are dropped.
    enum class Needs { IdAndName, Id };

    // `fields`: the members the list's items read. An element with an object or a list in one
    // of them cannot be shown (its item would read blanks there) and is dropped too.
    StoredList(SettingsStore &settings, QLatin1StringView key, Needs needs = Needs::IdAndName,
               std::span<const std::string_view> fields = {})
        : m_settings(settings)
        , m_key(key)
        , m_needs(needs)
        , m_fields(fields)
    {}

    bool isStored() const;
    // The usable elements of the stored array, in order; empty when nothing is stored. When
    // reading loses anything (the text is not a JSON array or is past a cap, or an element is
    // dropped), the stored text is kept aside first (SettingsStore::keepValueAside), with one
    // warning line.
    OJson array() const;
    // Each element read by Item::fromJson, in order.
    template<class Item>
    QList<Item> items() const
    {
        QList<Item> out;
        for (const OJson &element : array())
            out.append(Item::fromJson(element));
        return out;
    }

    // Replace the stored text. A damaged one is kept aside first; when no copy can be made,
    // it stays and the new text holds in memory for this run (SettingsStore::keepValueAside).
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
    // Whether an element of the stored array is one the list can use.
    bool usable(const OJson &element) const;

    SettingsStore &m_settings;
    QLatin1StringView m_key;
    Needs m_needs;
    std::span<const std::string_view> m_fields;
};

} // namespace vorlu
