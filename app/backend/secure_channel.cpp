/*
 * Encrypts backend requests and decrypts their replies with keys agreed from the server's P-256
 * public key. ensureReady has to succeed first: it runs probe, which fetches and stores that key,
 * and callers arriving meanwhile share the outcome. seal then makes a new key pair for each
 * request and returns, next to the body, the response key and associated data that the caller must
 * keep and pass to open with the matching reply.
 */
#include "backend/secure_channel.h"

#include "utils/http_client.h"

#include <QStringDecoder>

#include <qcorosignal.h>

namespace vorlu {

namespace {

// Accepts 200 as well as 200.0, but not the string "200".
bool numberEquals(const OJson &value, double expected)
{
    return value.is_number() && value.get<double>() == expected;
}

// Decodes only to find errors; the stateless flag makes a sequence cut off at the end count as
// one.
bool strictUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

} // namespace

SecureChannel::SecureChannel(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{}

SecureChannel::~SecureChannel() = default;

HttpClient &SecureChannel::probeHttp()
{
    if (!m_probeHttp) {
        HttpClient::Options options;
        options.connectTimeoutMs = kProbeTimeoutMs;
        options.receiveTimeoutMs = kProbeTimeoutMs;
        m_probeHttp = new HttpClient(std::move(options), this, m_clock);
    }
    return *m_probeHttp;
}

std::optional<QByteArray> SecureChannel::hkdf(QByteArrayView inputKey, QByteArrayView salt,
                                              QByteArrayView label)
{
    return crypto::hkdfSha256(inputKey, salt, label, 32);
}

QCoro::Task<bool> SecureChannel::ensureReady()
{
    if (m_ready)
        co_return true;
    // Waits for the running probe and takes over its result, so no second request goes out.
    if (m_probing) {
        const bool ok = co_await qCoro(this, &SecureChannel::probeFinished);
        co_return ok;
    }
    // Only reached when the last probe failed or none has run; m_probed tells these apart. The
    // pause counts from the start of that probe.
    if (m_probed && m_clock.monotonicMs() - m_lastProbeMono < kProbePauseMs)
        co_return false;
    m_probing = true;
    const bool ok = co_await probe();
    // Cleared before the signal, so a resumed waiter that calls again does not wait for a signal
    // already sent.
    m_probing = false;
    Q_EMIT probeFinished(ok);
    co_return ok;
}

// Needs `code` 200 and, inside `msg`, `e` 3 and a Base64 `pub` of 65 bytes; anything else gives a
// null key.
crypto::Pkey SecureChannel::readKeyProbe(QByteArrayView body)
{
    const auto reply = json::parse(body, json::Outside::Backend);
    if (!reply || !reply->is_object() || !numberEquals(json::member(*reply, "code"), 200))
        return {};
    const OJson &msg = json::member(*reply, "msg");
    if (!msg.is_object() || !numberEquals(json::member(msg, "e"), 3) || !json::member(msg, "pub").is_string())
        return {};
    const auto pub
        = crypto::base64Strict(QByteArray::fromStdString(json::member(msg, "pub").get<std::string>()));
    if (!pub || pub->size() != 65 || quint8(pub->at(0)) != 0x04)
        return {};
    return crypto::p256PublicKey(*pub);
}

QCoro::Task<bool> SecureChannel::probe()
{
    // Recorded before sending, so a failed attempt also starts the pause.
    m_probed = true;
    m_lastProbeMono = m_clock.monotonicMs();
    m_ready = false;

    HttpRequest request;
    request.url = m_config.baseUrl + QStringLiteral("/api.php");
    request.query = {{QStringLiteral("act"), QStringLiteral("key")}, {QStringLiteral("app"), m_config.appId}};
    const HttpResponse response = co_await probeHttp().send(std::move(request));
    if (!response.ok())
        co_return false;

    crypto::Pkey key = readKeyProbe(response.body);
    if (!key)
        co_return false;
    // The deleter goes along with the pointer, so the shared key is still released by
    // EVP_PKEY_free.
    m_serverKey = crypto::SharedPkey(key.release(), crypto::PkeyDeleter());
    m_ready = true;
    co_return true;
}

std::optional<SealedRequest> SecureChannel::seal(const QString &act, const OJson &params) const
{
    if (!m_ready || !m_serverKey)
        return std::nullopt;
    bool appOk = false;
    const qlonglong app = m_config.appId.toLongLong(&appOk);
    if (!appOk)
        return std::nullopt;

    // The null key of a failed generation needs no check of its own, as both calls below then
    // answer none.
    const crypto::Pkey ephemeral = crypto::p256Generate();
    const auto encoded = crypto::p256Encode(ephemeral.get());
    const auto shared = crypto::p256SharedX(ephemeral.get(), m_serverKey.get());
    if (!encoded || !shared)
        return std::nullopt;
    // One shared secret gives two keys, kept apart by their labels; the server needs the same
    // secret and labels to derive them.
    const auto requestKey = hkdf(*shared, m_config.secret, m_config.requestLabel);
    const auto responseKey = hkdf(*shared, m_config.secret, m_config.responseLabel);
    const auto nonce = crypto::randomBytes(16);
    const auto iv = crypto::randomBytes(12);
    if (!requestKey || !responseKey || !nonce || !iv)
        return std::nullopt;

    OJson plain = OJson::object();
    plain["act"] = act.toStdString();
    plain["app"] = app;
    plain["t"] = m_clock.epochMs();
    plain["n"] = hex(*nonce).toStdString();
    plain["params"] = params.is_object() ? params : OJson::object();
    // Using the public point as associated data ties the ciphertext to the `p` sent with it.
    const auto sealed = crypto::aesGcmEncrypt(*requestKey, *iv, json::dump(plain), *encoded);
    if (!sealed)
        return std::nullopt;

    SealedRequest out;
    // `d` is IV, ciphertext and tag: 100 bytes of plaintext make 12 + 100 + 16 = 128 bytes, or 172
    // Base64 characters.
    out.body = {{QStringLiteral("e"), QStringLiteral("3")},
                {QStringLiteral("p"), QString::fromLatin1(encoded->toBase64())},
                {QStringLiteral("d"), QString::fromLatin1((*iv + *sealed).toBase64())}};
    out.responseKey = *responseKey;
    out.aad = *encoded;
    return out;
}

// Answers the decrypted JSON object, or none if any step fails, including a reply that was not
// sealed.
std::optional<OJson> SecureChannel::open(QByteArrayView body, const QByteArray &responseKey,
                                         const QByteArray &aad)
{
    const QByteArrayView text = body.trimmed();
    if (!text.startsWith('{'))
        return std::nullopt;
    const auto reply = json::parse(text, json::Outside::Backend);
    if (!reply || !reply->is_object() || !numberEquals(json::member(*reply, "e"), 3)
        || !json::member(*reply, "d").is_string())
        return std::nullopt;
    const auto data
        = crypto::base64Strict(QByteArray::fromStdString(json::member(*reply, "d").get<std::string>()));
    // 28 is the 12-byte IV plus the 16-byte tag, the least that can be split below.
    if (!data || data->size() < 28)
        return std::nullopt;
    const auto plain = crypto::aesGcmDecrypt(responseKey, data->first(12), data->sliced(12), aad);
    if (!plain || !strictUtf8(*plain))
        return std::nullopt;
    auto envelope = json::parse(*plain, json::Outside::Backend);
    if (!envelope || !envelope->is_object())
        return std::nullopt;
    return envelope;
}

} // namespace vorlu
