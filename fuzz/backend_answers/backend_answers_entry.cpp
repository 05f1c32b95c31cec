// One fuzz input as a backend reply's body after the sealed channel: the first byte picks
// the plain body (even) or the body RC4-sealed as hexadecimal (odd, for the start-up
// configuration and the banners, which the backend may send that way); then every
// operation's reader gets it as the client reads that operation's answer, and the account
// records read those answers.
#include "backend/auth_service.h"
#include "backend/crypto_service.h"
#include "fuzz_support.h"
#include "utils/ordered_json.h"

namespace vorlu::fuzz {

namespace {

const QString kRc4Key = QStringLiteral("backend.example"); // the host of the backend address

void requireMap(const QVariantMap &answer, const char *flag)
{
    require(answer.value(QString::fromLatin1(flag)).typeId() == QMetaType::Bool, "a yes/no answer");
}

} // namespace

int backendAnswersEntry(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    QByteArray body = bytes(data + 1, size - 1).toByteArray();
    if (data[0] & 1)
        body = CryptoService::rc4(kRc4Key.toUtf8(), body).toHex();
    if (const auto ini = AuthService::readIni(body, kRc4Key))
        require(ini->is_object(), "a start-up configuration is an object");
    (void)AuthService::readHomeAd(body, kRc4Key);

    const std::optional<OJson> envelope = AuthService::parseResponse(body);
    if (!envelope)
        return 0;
    require(envelope->is_object(), "an envelope is an object");
    (void)AuthService::readNotices(*envelope);
    (void)AuthService::readMessages(*envelope);
    requireMap(AuthService::readLogin(*envelope), "success");
    requireMap(AuthService::readRegistration(*envelope), "success");
    requireMap(AuthService::readUserInfo(*envelope), "success");
    requireMap(AuthService::readFeedback(*envelope), "success");
    requireMap(AuthService::readClock(*envelope, QStringLiteral("ok"), QStringLiteral("no")), "success");
    requireMap(AuthService::readQrCreate(*envelope), "ok");
    requireMap(AuthService::readQrStatus(*envelope), "ok");
    // The records the screens get, read from those maps.
    (void)UserMessage::listFrom(AuthService::readMessages(*envelope));
    (void)LoginAnswer::read(AuthService::readLogin(*envelope));
    (void)ActionAnswer::read(AuthService::readClock(*envelope, QStringLiteral("ok"), QStringLiteral("no")));
    (void)QrCodeAnswer::read(AuthService::readQrCreate(*envelope));
    (void)QrStateAnswer::read(AuthService::readQrStatus(*envelope));
    return 0;
}

} // namespace vorlu::fuzz
