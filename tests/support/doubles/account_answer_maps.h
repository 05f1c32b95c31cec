// The account records as plain maps with every field, so a table can state a whole answer in
// one compact JSON text (answerText) and a mismatch shows the field that differs.
#pragma once

#include "models/account_answers.h"

#include <QJsonDocument>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace vorlu::test {

inline QVariantMap answerMap(const ActionAnswer &a)
{
    return {{QStringLiteral("success"), a.success},
            {QStringLiteral("code"), a.code},
            {QStringLiteral("message"), a.message}};
}

inline QVariantMap answerMap(const SignedInAccount &a)
{
    return {{QStringLiteral("id"), a.id},
            {QStringLiteral("name"), a.name},
            {QStringLiteral("pic"), a.pic},
            {QStringLiteral("fen"), a.fen ? QVariant(*a.fen) : QVariant::fromValue(nullptr)}};
}

inline QVariantMap answerMap(const LoginAnswer &a)
{
    QVariantMap out = answerMap(a.outcome);
    out.insert(QStringLiteral("token"), a.token);
    out.insert(QStringLiteral("account"), answerMap(a.account));
    return out;
}

inline QVariantMap answerMap(const QrCodeAnswer &a)
{
    return {{QStringLiteral("ok"), a.ok}, {QStringLiteral("token"), a.token}, {QStringLiteral("url"), a.url}};
}

inline QVariantMap answerMap(const QrStateAnswer &a)
{
    const char *state = a.state == QrStateAnswer::State::Confirmed ? "confirmed"
                        : a.state == QrStateAnswer::State::Expired ? "expired"
                                                                   : "waiting";
    return {{QStringLiteral("state"), QString::fromLatin1(state)},
            {QStringLiteral("token"), a.token},
            {QStringLiteral("account"), answerMap(a.account)}};
}

inline QVariantList answerMap(const QList<UserMessage> &messages)
{
    QVariantList out;
    for (const UserMessage &m : messages)
        out << QVariantMap{{QStringLiteral("content"), m.content}, {QStringLiteral("reply"), m.reply}};
    return out;
}

// Compact JSON of the map (its keys sorted).
template<typename Answer>
QString answerText(const Answer &answer)
{
    return QString::fromUtf8(
        QJsonDocument::fromVariant(QVariant(answerMap(answer))).toJson(QJsonDocument::Compact));
}

} // namespace vorlu::test
