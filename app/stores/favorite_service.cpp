/*
 * Keeps the favourites in a stored list that is read, changed and written back as a whole. A
 * user's change is applied locally first, then sent to the backend without waiting, provided a
 * sync token is set. `syncFromServer` sets that token, uploads the local list and replaces it with
 * the merged answer. Changes made while a merge is under way are also journalled, so that they can
 * be replayed over the answer.
 */
#include "stores/favorite_service.h"

#include "stores/store_fields.h"
#include "stores/stored_list.h"
#include "utils/clock.h"
#include "utils/logging.h"

#include <QSet>
#include <algorithm>
#include <array>

namespace vorlu {

namespace sf = storefields;

namespace {
// The members FavoriteItem::fromJson reads.
constexpr std::array<std::string_view, 6> kFields{"vodId",        "vodName",    "vodPic",
                                                  "sourceApiUrl", "sourceName", "addTime"};
} // namespace

// These camelCase keys are also what the merge uploads, while the backend's records come back with
// snake_case keys and go through `fromRemote`.
OJson FavoriteItem::toJson() const
{
    OJson o = OJson::object();
    o["vodId"] = vodId.toStdString();
    o["vodName"] = vodName.toStdString();
    o["vodPic"] = vodPic.toStdString();
    o["sourceApiUrl"] = sourceApiUrl.toStdString();
    o["sourceName"] = sourceName.toStdString();
    o["addTime"] = addTime;
    return o;
}

FavoriteItem FavoriteItem::fromJson(const OJson &o)
{
    // The values are matched by position, so their order has to follow the member order of
    // `FavoriteItem`.
    return {sf::text(o, "vodId"),        sf::text(o, "vodName"),    sf::text(o, "vodPic"),
            sf::text(o, "sourceApiUrl"), sf::text(o, "sourceName"), sf::integer(o, "addTime")};
}

namespace {
// A text member within `maxChars`, or none (absent, another type, too long).
std::optional<QString> remoteText(const OJson &record, std::string_view key, qsizetype maxChars)
{
    const OJson &v = json::member(record, key);
    // `size()` counts UTF-8 bytes, and no text within the limit needs more than four per
    // character, so this turns away oversized input before it is converted. With a limit of 10, 41
    // bytes fail here, while 40 ASCII letters pass and fail the exact check below.
    if (!v.is_string() || qsizetype(v.get_ref<const std::string &>().size()) > maxChars * 4)
        return std::nullopt;
    QString text = QString::fromStdString(v.get<std::string>());
    if (text.size() > maxChars)
        return std::nullopt;
    return text;
}
} // namespace

std::optional<FavoriteItem> FavoriteItem::fromRemote(const OJson &r)
{
    const OJson &id = json::member(r, "vod_id");
    std::optional<QString> vodId;
    // Ids are compared as text throughout, so the number 42 becomes "42" and matches a local entry
    // with that id. A fractional number is neither an integer nor text and makes the record
    // unusable.
    if (id.is_number_integer())
        vodId = json::textForm(id);
    else
        vodId = remoteText(r, "vod_id", maxIdChars);
    const std::optional<QString> name = remoteText(r, "vod_name", maxNameChars);
    const std::optional<QString> api = remoteText(r, "source_api_url", maxAddressChars);
    // Id, name and source address are required and must not be blank. The picture and source name
    // are optional: if missing or too long they become empty and the record is still used.
    if (!vodId || vodId->trimmed().isEmpty() || !name || name->trimmed().isEmpty() || !api
        || api->trimmed().isEmpty())
        return std::nullopt;
    FavoriteItem item{*vodId,
                      *name,
                      remoteText(r, "vod_pic", maxAddressChars).value_or(QString()),
                      *api,
                      remoteText(r, "source_name", maxNameChars).value_or(QString()),
                      0};
    const OJson &t = json::member(r, "add_time");
    // The time may come as an integer or as text holding one; "12x", like any other type, leaves
    // it at 0.
    if (t.is_number_integer()) {
        item.addTime = t.get<qint64>();
    } else if (t.is_string()) {
        bool ok = false;
        const qint64 n = json::textForm(t).toLongLong(&ok);
        item.addTime = ok ? n : 0;
    }
    return item;
}

FavoriteService::FavoriteService(SettingsStore &settings, FavoriteBackend &backend, Clock &clock)
    : m_list(settings, QLatin1StringView(key), StoredList::Needs::IdAndName, kFields)
    , m_backend(backend)
    , m_clock(clock)
{}

QList<FavoriteItem> FavoriteService::read() const
{
    return m_list.items<FavoriteItem>();
}

void FavoriteService::write(const QList<FavoriteItem> &items)
{
    m_list.writeItems(items);
}

// Shared by live changes and the replay after a merge, so both follow the same rules. The list
// runs from newest to oldest, and an id occurs once after an add: adding B to [A, B, C] gives [B,
// A, C]. Past `maxItems` the entries at the end drop off.
void FavoriteService::applyChange(QList<FavoriteItem> &items, const Change &change)
{
    switch (change.kind) {
    case Change::Kind::Clear:
        items.clear();
        return;
    case Change::Kind::Remove:
        items.removeIf([&](const FavoriteItem &i) { return i.vodId == change.item.vodId; });
        return;
    case Change::Kind::Add:
        items.removeIf([&](const FavoriteItem &i) { return i.vodId == change.item.vodId; });
        items.prepend(change.item);
        if (items.size() > maxItems)
            items.resize(maxItems);
        return;
    }
}

void FavoriteService::record(Change::Kind kind, FavoriteItem item)
{
    // Numbers rise by one per change, whether or not it is journalled, which lets a merge tell
    // changes made after its start from earlier ones.
    Change change{kind, std::move(item), m_nextSeq++};
    QList<FavoriteItem> items = read();
    applyChange(items, change);
    if (kind == Change::Kind::Clear)
        m_list.remove();
    else
        write(items);
    // Outside a merge nothing would replay the change, so it is not kept. This step comes last
    // because it moves `change` away.
    if (m_mergesRunning > 0)
        m_journal.push_back(std::move(change));
}

QCoro::Task<QList<FavoriteItem>> FavoriteService::getFavorites()
{
    co_return read();
}

QCoro::Task<bool> FavoriteService::isFavorited(QString vodId)
{
    const QList<FavoriteItem> items = read();
    co_return std::any_of(items.begin(), items.end(),
                          [&](const FavoriteItem &i) { return i.vodId == vodId; });
}

QCoro::Task<void> FavoriteService::addFavorite(VodModel vod)
{
    FavoriteItem item{vod.vodId,        vod.vodName,    vod.vodPic,
                      vod.sourceApiUrl, vod.sourceName, m_clock.epochMs()};
    // The local list is already written when the remote call starts, so a failing backend does not
    // undo the favourite.
    record(Change::Kind::Add, item);
    if (!m_syncToken.isEmpty())
        startDetached(m_backend.addFavoriteRemote(m_syncToken, item.vodId, item.vodName, item.vodPic,
                                                  item.sourceApiUrl, item.sourceName));
    co_return;
}

QCoro::Task<void> FavoriteService::removeFavorite(QString vodId)
{
    FavoriteItem item;
    item.vodId = vodId;
    record(Change::Kind::Remove, std::move(item));
    if (!m_syncToken.isEmpty())
        startDetached(m_backend.removeFavoriteRemote(m_syncToken, vodId));
    co_return;
}

QCoro::Task<void> FavoriteService::clearFavorites()
{
    // Taken before the clear, since the ids are needed afterwards for the remote removals.
    const QList<FavoriteItem> cleared = read();
    record(Change::Kind::Clear, {});
    // The backend forgets them too, or the next merge would bring them back.
    forgetRemotely(cleared);
    co_return;
}

void FavoriteService::forgetRemotely(const QList<FavoriteItem> &items)
{
    if (m_syncToken.isEmpty())
        return;
    // One request goes out per entry, and none is waited for.
    for (const FavoriteItem &item : items)
        startDetached(m_backend.removeFavoriteRemote(m_syncToken, item.vodId));
}

QCoro::Task<void> FavoriteService::syncFromServer(QString token)
{
    // Stored even when empty: an empty token turns off the remote half of later adds, removals and
    // clears.
    m_syncToken = token;
    if (token.isEmpty())
        co_return;

    OJson favs = OJson::array();
    for (const FavoriteItem &item : read())
        favs.push_back(item.toJson());

    // Marks where the upload ends and later changes begin; no wait lies between reading the list
    // and this line. Merges may overlap and share the journal: if one starts at 5, change 5 is
    // made and a second starts at 6, the first replays that change and the second skips it, having
    // uploaded its effect.
    const quint64 since = m_nextSeq;
    ++m_mergesRunning;
    std::optional<OJson> merged;
    try {
        merged = co_await m_backend.mergeFavoritesRemote(token, std::move(favs));
    } catch (...) {
        // A failed request counts as no answer, so the local list stays as it is.
        merged.reset();
    }
    --m_mergesRunning;

    if (merged && merged->is_array()) {
        // Read again after the wait, so it already includes whatever the user changed meanwhile.
        const QList<FavoriteItem> local = read();
        QList<FavoriteItem> items;
        QSet<QString> seen;
        for (const OJson &record : *merged) {
            if (items.size() >= maxItems)
                break;
            if (!record.is_object())
                continue;
            std::optional<FavoriteItem> item = FavoriteItem::fromRemote(record);
            if (!item) {
                // An unusable record of a title kept here leaves the local entry in its place.
                const QString id = json::textForm(json::member(record, "vod_id"));
                const auto kept = std::find_if(local.begin(), local.end(),
                                               [&](const FavoriteItem &i) { return i.vodId == id; });
                if (id.isEmpty() || kept == local.end())
                    continue;
                item = *kept;
            }
            // The first record of an id wins and sets its position; later duplicates are dropped.
            if (seen.contains(item->vodId))
                continue;
            seen.insert(item->vodId);
            items.append(std::move(*item));
        }
        // An answer without a usable record must not wipe existing favourites. Nothing is replayed
        // in this case, because the stored list already holds the journalled changes.
        if (items.isEmpty() && !local.isEmpty()) {
            consoleLine(lcApp(), QStringLiteral("favourites merge: no usable favourite in the answer, "
                                                "the local list stays"));
        } else {
            // What the user changed while the backend was answering stays changed.
            for (const Change &change : m_journal) {
                if (change.seq < since)
                    continue;
                // A clear made meanwhile also covers what only the backend held.
                if (change.kind == Change::Kind::Clear)
                    forgetRemotely(items);
                // Applying a clear empties `items`, so the remote removals above have to come
                // first.
                applyChange(items, change);
            }
            write(items);
        }
    }
    // Another merge still waiting needs the journal, so only the last one to finish empties it,
    // whether or not its answer was usable.
    if (m_mergesRunning == 0)
        m_journal.clear();
}

} // namespace vorlu
