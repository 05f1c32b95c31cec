/*
 * Fetches a configuration object from a box address in one sealed round trip. fetch() takes the
 * key from key(), seals the fields of request() with the current time, posts the envelope as JSON
 * and hands the answer to open(). seal() and open() share one envelope layout, with ciphertext and
 * tag in separate fields and the timestamp bound in through aad(). The derived key and the HTTP
 * client are made on first use and kept for later fetches.
 */
#include "backend/source_box.h"

#include "backend/backend_crypto.h"
#include "utils/http_client.h"

#include <cmath>
#include <limits>

namespace vorlu {

SourceBox::SourceBox(BackendConfig config, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_clock(clock)
{}

SourceBox::~SourceBox() = default;

HttpClient &SourceBox::http()
{
    if (!m_http) {
        HttpClient::Options options;
        options.connectTimeoutMs = kConnectTimeoutMs;
        options.receiveTimeoutMs = kReceiveTimeoutMs;
        options.headers = {{"Content-Type", "application/json"}, {"User-Agent", kAppUserAgent}};
        // A refusal comes as a 4xx answer with a body that is read like any other.
        options.acceptStatus = [](int status) { return status < 500; };
        m_http = new HttpClient(std::move(options), this, m_clock);
    }
    return *m_http;
}

bool SourceBox::isBoxUrl(const QString &address)
{
    const QString lower = address.toLower();
    return lower.startsWith(QLatin1String("vorlu3://")) || lower.contains(QLatin1String("/js/index.json"));
}

// Derives 32 bytes, the AES-256 key size, and keeps them with the secret they came from; a
// different secret in the configuration makes the next call derive again. A failed derivation
// leaves the cache as it was.
std::optional<QByteArray> SourceBox::key()
{
    if (!m_key.isEmpty() && m_keySecret == m_config.secret)
        return m_key;
    const auto derived
        = crypto::hkdfSha256(m_config.secret, m_config.boxSaltLabel, m_config.boxInfoLabel, 32);
    if (!derived)
        return std::nullopt;
    m_keySecret = m_config.secret;
    m_key = *derived;
    return m_key;
}

OJson SourceBox::request(const QString &did, const QString &pv)
{
    OJson out = OJson::object();
    out["f"] = "vorlu3";
    out["q"] = "cfg";
    // The mark code is left out when it could not be read (the server accepts both forms).
    if (!did.isEmpty())
        out["did"] = did.toStdString();
    out["pv"] = pv.toStdString();
    out["pl"] = "windows";
    return out;
}

// Label "x" and ts 1700000000 give "3|x|1700000000". Both ends must build these bytes alike, or
// the tag does not verify.
QByteArray SourceBox::aad(const QByteArray &label, qint64 ts)
{
    return "3|" + label + '|' + QByteArray::number(ts);
}

QString SourceBox::b64uEncode(const QByteArray &bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> SourceBox::b64u(const QString &text)
{
    // toLatin1() replaces characters that Latin-1 lacks, so the way back differs from the input
    // and the text is refused. The missing padding is then restored: a 16-byte tag comes as 22
    // characters and gets two "=".
    QByteArray standard = text.toLatin1();
    if (QString::fromLatin1(standard) != text)
        return std::nullopt;
    standard.replace('-', '+').replace('_', '/');
    while (standard.size() % 4 != 0)
        standard.append('=');
    return crypto::base64Strict(standard);
}

qint64 SourceBox::toInt(const OJson &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        // The bound lies under the qint64 limit of about 9.22e18, beyond which the cast would be
        // undefined. 3.9 gives 3; an unreadable value gives 0, which open() refuses both as
        // version and as time.
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d) || std::abs(d) > 9.0e18)
            return 0;
        return qint64(d);
    }
    bool ok = false;
    const qint64 n = json::textForm(value).toLongLong(&ok, 10);
    return ok ? n : 0;
}

std::optional<OJson> SourceBox::seal(const QByteArray &key, const OJson &request, qint64 ts) const
{
    // A fresh IV for each call, because the key is reused and GCM breaks when a pair of key and IV
    // repeats.
    const auto iv = crypto::randomBytes(12);
    if (!iv)
        return std::nullopt;
    const auto out = crypto::aesGcmEncrypt(key, *iv, json::dump(request), aad(m_config.boxRequestAad, ts));
    if (!out || out->size() < 16)
        return std::nullopt;
    // The cipher's output ends in the 16-byte tag: 40 bytes of JSON give 56, split into 40 for ct
    // and 16 for tag.
    OJson envelope = OJson::object();
    envelope["v"] = 3;
    envelope["iv"] = b64uEncode(*iv).toStdString();
    envelope["ct"] = b64uEncode(out->first(out->size() - 16)).toStdString();
    envelope["tag"] = b64uEncode(out->last(16)).toStdString();
    envelope["ts"] = ts;
    return envelope;
}

std::optional<OJson> SourceBox::open(const QByteArray &key, const OJson &envelope) const
{
    if (toInt(json::member(envelope, "v")) != 3)
        return std::nullopt;
    // ts is read from the envelope and goes back into the additional data, so a changed value
    // makes the decryption fail.
    const qint64 ts = toInt(json::member(envelope, "ts"));
    if (ts <= 0)
        return std::nullopt;
    const auto iv = b64u(json::textForm(json::member(envelope, "iv")));
    const auto ct = b64u(json::textForm(json::member(envelope, "ct")));
    const auto tag = b64u(json::textForm(json::member(envelope, "tag")));
    if (!iv || !ct || !tag || iv->size() != 12 || tag->size() != 16)
        return std::nullopt;
    const auto plain = crypto::aesGcmDecrypt(key, *iv, *ct + *tag, aad(m_config.boxReplyAad, ts));
    if (!plain)
        return std::nullopt;
    auto opened = json::parse(*plain, json::Outside::SourceConfig);
    if (!opened || !opened->is_object())
        return std::nullopt;
    return opened;
}

QCoro::Task<std::optional<OJson>> SourceBox::fetch(QString address, QString did, QString pv)
{
    const auto boxKey = key();
    if (!boxKey)
        co_return std::nullopt;
    const qint64 ts = m_clock.epochMs() / 1000;
    const auto envelope = seal(*boxKey, request(did, pv), ts);
    if (!envelope)
        co_return std::nullopt;

    HttpRequest post;
    post.method = "POST";
    post.url = address;
    post.body = json::dump(*envelope);
    post.contentType = "application/json";
    const HttpResponse response = co_await http().send(std::move(post));
    if (!response.ok())
        co_return std::nullopt;

    const QByteArrayView body = QByteArrayView(response.body).trimmed();
    if (!body.startsWith('{'))
        co_return std::nullopt;
    const auto answer = json::parse(body, json::Outside::SourceConfig);
    if (!answer || !answer->is_object())
        co_return std::nullopt;
    // A null e is let through; another value ends the fetch before anything is decrypted.
    if (answer->contains("e") && !answer->at("e").is_null())
        co_return std::nullopt;
    auto opened = open(*boxKey, *answer);
    if (!opened || json::textForm(json::member(*opened, "f")) != QLatin1String("vorlu3"))
        co_return std::nullopt;
    co_return opened;
}

} // namespace vorlu
