// The answers of the account operations as the backend client hands them over: the outcome of
// an action (registration, rename, picture upload, check-in, feedback), a sign-in with its
// token and account, a QR code, a QR code's state with the sign-in it confirmed, and the
// user's messages. Each reads its answer map once, so callers name none of its keys; a member
// of another kind than expected reads as its empty value.
#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

namespace vorlu {

// The outcome of an action: whether it succeeded, the backend's code and its message.
struct ActionAnswer
{
    bool success = false;
    int code = 0;
    QString message;

    // The message, or `fallback` when the answer has none.
    QString messageOr(const QString &fallback) const { return message.isEmpty() ? fallback : message; }

    static ActionAnswer read(const QVariantMap &answer);
};

// The account a sign-in names: its id, name, picture and points (none unless a whole number:
// null, another kind or a word is not read as 0).
struct SignedInAccount
{
    QString id;
    QString name;
    QString pic;
    std::optional<int> fen;

    // The points to store for this sign-in: its own when it has them; without, those of the
    // account signed in now when it is the same one (`currentId`), else 0.
    int fenFor(const QString &currentId, int currentFen) const;

    static SignedInAccount read(const QVariantMap &info);
};

// A sign-in with account and password: the outcome, the token and the account.
struct LoginAnswer
{
    ActionAnswer outcome;
    QString token;
    SignedInAccount account;

    static LoginAnswer read(const QVariantMap &answer);
};

// A new QR code: its token (polled for its state) and the text the code shows.
struct QrCodeAnswer
{
    bool ok = false;
    QString token;
    QString url;

    static QrCodeAnswer read(const QVariantMap &answer);
};

// A QR code's state: confirmed (with the sign-in it carries), expired, or neither (still
// waiting, or a failed poll).
struct QrStateAnswer
{
    enum class State { Waiting, Confirmed, Expired };

    State state = State::Waiting;
    // Of a confirmed code: the sign-in's token ("" when it carries none) and account.
    QString token;
    SignedInAccount account;

    static QrStateAnswer read(const QVariantMap &answer);
};

// One of the user's feedback messages and the reply to it (trimmed; "" while unanswered).
struct UserMessage
{
    QString content;
    QString reply;

    bool answered() const { return !reply.isEmpty(); }

    static UserMessage read(const QVariantMap &message);
    static QList<UserMessage> listFrom(const QVariantList &messages);
};

} // namespace vorlu
