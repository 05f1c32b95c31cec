// One fuzz input as the stored text of the favourites, the watch history and the play
// history, read as each service reads its list (elements without a usable id are dropped); a
// favourite or watch history entry that is read writes back and reads again to the same entry.
#include "fuzz_support.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "stores/play_history_service.h"
#include "stores/store_fields.h"
#include "utils/ordered_json.h"

#include <QDateTime>
#include <QTimeZone>

namespace vorlu::fuzz {

int storedListsEntry(const std::uint8_t *data, std::size_t size)
{
    const QString stored = QString::fromUtf8(bytes(data, size));
    const storefields::ArrayReading reading = storefields::readArray(stored);
    require(reading.elements || !reading.damage.isEmpty(), "a list not read says why");
    const std::optional<OJson> &array = reading.elements;
    if (!array)
        return 0;
    require(array->is_array(), "a stored list is a list");
    const QDateTime readingTime = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    for (const OJson &element : *array) {
        if (!storefields::hasId(element))
            continue;
        require(element.is_object(), "an element with an id is an object");
        require(!storefields::namesTitle(element)
                    || !FavoriteItem::fromJson(element).vodName.trimmed().isEmpty(),
                "a title's entry has its name");
        const OJson favourite = FavoriteItem::fromJson(element).toJson();
        require(FavoriteItem::fromJson(favourite).toJson() == favourite, "a favourite reads back");
        const OJson watched = HistoryItem::fromJson(element).toJson();
        require(HistoryItem::fromJson(watched).toJson() == watched, "a watch history entry reads back");
        const PlayHistoryItem played = PlayHistoryItem::fromJson(element, readingTime);
        require(played.updatedAt.isValid(), "a play history entry has a time");
        (void)played.positionText();
    }
    return 0;
}

} // namespace vorlu::fuzz
