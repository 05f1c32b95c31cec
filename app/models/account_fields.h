// The account record the backend sends (login, QR login, account refresh): its id, name,
// picture and points, each read only when it has its own type, so a wrong-typed field is
// ignored rather than stored as text ("12345" for a name sent as a number).
#pragma once

#include "utils/ordered_json.h"

#include <QString>
#include <QVariantMap>
#include <optional>

namespace vorlu {

struct AccountFields
{
    static constexpr qsizetype maxIdChars = 64;
    static constexpr qsizetype maxNameChars = 64;
    static constexpr qsizetype maxPicChars = 2048;

    std::optional<QString> id;      // a text or an integer, at most maxIdChars
    std::optional<QString> name;    // a text, trimmed, not empty, cut to maxNameChars
    std::optional<QString> pic;     // a text of at most maxPicChars
    std::optional<QString> fenText; // a number or a text, in its text form
    std::optional<int> fen;         // fenText when it is a whole decimal number

    static AccountFields read(const OJson &record);
    // "id", "name", "pic" and "fen" as texts, "" for a field that was not read.
    QVariantMap toMap() const;
};

} // namespace vorlu
