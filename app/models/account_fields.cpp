/*
 * Reads an account record field by field and can write the result back as a map of texts. Each
 * field is tested on its own, so a bad one stays unset while the others are kept.
 */
#include "models/account_fields.h"

namespace vorlu {

AccountFields AccountFields::read(const OJson &record)
{
    AccountFields out;
    const OJson &id = json::member(record, "id");
    if (id.is_number_integer() || (id.is_string() && !id.get_ref<const std::string &>().empty())) {
        const QString text = json::textForm(id);
        // Too long an id is dropped whole, since a shortened one would be a different id.
        if (text.size() <= maxIdChars)
            out.id = text;
    }
    const OJson &name = json::member(record, "name");
    if (name.is_string()) {
        const QString text = QString::fromStdString(name.get<std::string>()).trimmed();
        // When the 64th UTF-16 unit is the first half of a surrogate pair, the cut falls at 63 so
        // no half character remains.
        if (!text.isEmpty())
            out.name = text.left(text.at(std::min(text.size(), maxNameChars) - 1).isHighSurrogate()
                                     ? maxNameChars - 1
                                     : maxNameChars);
    }
    const OJson &pic = json::member(record, "pic");
    // The limit counts UTF-8 bytes here, not characters.
    if (pic.is_string() && qsizetype(pic.get_ref<const std::string &>().size()) <= maxPicChars)
        out.pic = QString::fromStdString(pic.get<std::string>());
    const OJson &fen = json::member(record, "fen");
    if ((fen.is_number() || fen.is_string()) && qsizetype(json::textForm(fen).size()) <= maxIdChars) {
        out.fenText = json::textForm(fen);
        bool ok = false;
        // "12.5" keeps its fenText but leaves fen unset.
        const int n = out.fenText->trimmed().toInt(&ok);
        if (ok)
            out.fen = n;
    }
    return out;
}

QVariantMap AccountFields::toMap() const
{
    return {{QStringLiteral("id"), id.value_or(QString())},
            {QStringLiteral("name"), name.value_or(QString())},
            {QStringLiteral("pic"), pic.value_or(QString())},
            {QStringLiteral("fen"), fenText.value_or(QString())}};
}

} // namespace vorlu
