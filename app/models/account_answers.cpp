/*
 * Turns the backend client's answer maps into typed structs, keeping no state between calls. A
 * password sign-in and a confirmed QR code both pass their nested account map to
 * SignedInAccount::read, so the same rules apply to either. A missing key gives an invalid
 * QVariant, which ends as false, 0, an empty text or no points, so a reader reports no error.
 */
#include "models/account_answers.h"

namespace vorlu {

namespace {

// A number is converted, not dropped: an id sent as 15 reads as "15".
QString textOf(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? value.toString() : QString();
}

// A member that is itself a map; any other kind reads as an empty one.
QVariantMap mapOf(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

} // namespace

ActionAnswer ActionAnswer::read(const QVariantMap &answer)
{
    ActionAnswer out;
    out.success = answer.value(QStringLiteral("success")).toBool();
    out.code = answer.value(QStringLiteral("code")).toInt();
    out.message = textOf(answer.value(QStringLiteral("message")));
    return out;
}

SignedInAccount SignedInAccount::read(const QVariantMap &info)
{
    SignedInAccount out;
    out.id = textOf(info.value(QStringLiteral("id")));
    out.name = textOf(info.value(QStringLiteral("name")));
    out.pic = textOf(info.value(QStringLiteral("pic")));
    // Points only when they read as a whole number: null, another kind or a word is no value,
    // not 0 (that would overwrite the points the user has).
    const QVariant fen = info.value(QStringLiteral("fen"));
    bool ok = false;
    int points = 0;
    // The stored type is tested first because toInt would also accept a bool or a fraction; those
    // kinds leave ok false here.
    switch (fen.typeId()) {
    case QMetaType::QString:
        // " 120 " gives 120; "12.5" and "" give no points.
        points = fen.toString().trimmed().toInt(&ok);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        points = fen.toInt(&ok);
        // Narrowing a 64-bit value can wrap: 4294967301 would become 5, and comparing the texts
        // rejects it.
        ok = ok && fen.toString() == QString::number(points);
        break;
    default:
        break;
    }
    if (ok)
        out.fen = points;
    return out;
}

int SignedInAccount::fenFor(const QString &currentId, int currentFen) const
{
    // Tests presence, not value, so points of 0 sent by the backend win over currentFen.
    if (fen)
        return *fen;
    // Two empty ids are not the same account, so they carry no points over.
    return !id.isEmpty() && id == currentId ? currentFen : 0;
}

LoginAnswer LoginAnswer::read(const QVariantMap &answer)
{
    LoginAnswer out;
    out.outcome = ActionAnswer::read(answer);
    out.token = textOf(answer.value(QStringLiteral("token")));
    out.account = SignedInAccount::read(answer.value(QStringLiteral("user")).toMap());
    return out;
}

QrCodeAnswer QrCodeAnswer::read(const QVariantMap &answer)
{
    QrCodeAnswer out;
    out.ok = answer.value(QStringLiteral("ok")).toBool();
    out.token = textOf(answer.value(QStringLiteral("token")));
    out.url = textOf(answer.value(QStringLiteral("url")));
    return out;
}

QrStateAnswer QrStateAnswer::read(const QVariantMap &answer)
{
    QrStateAnswer out;
    // Tested before "expired", so an answer with both reads as confirmed.
    if (answer.value(QStringLiteral("ok")).toBool() && answer.value(QStringLiteral("status")).toInt() == 1) {
        out.state = State::Confirmed;
        // Without a login map the state stays Confirmed with an empty token and account.
        const QVariantMap login = mapOf(answer.value(QStringLiteral("login")));
        out.token = textOf(login.value(QStringLiteral("token")));
        out.account = SignedInAccount::read(mapOf(login.value(QStringLiteral("info"))));
    } else if (answer.value(QStringLiteral("expired")).toBool()) {
        out.state = State::Expired;
    }
    return out;
}

UserMessage UserMessage::read(const QVariantMap &message)
{
    UserMessage out;
    out.content = message.value(QStringLiteral("content")).toString();
    out.reply = message.value(QStringLiteral("reply")).toString().trimmed();
    return out;
}

QList<UserMessage> UserMessage::listFrom(const QVariantList &messages)
{
    QList<UserMessage> out;
    out.reserve(messages.size());
    // An entry without a map becomes a blank message, so the result keeps the length of the input.
    for (const QVariant &message : messages)
        out.append(read(message.toMap()));
    return out;
}

} // namespace vorlu
