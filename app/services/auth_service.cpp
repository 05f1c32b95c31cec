/*
 * Talks to the backend through one HTTP client: requests pass an interceptor bound to the sealed
 * channel, and `actPath` builds the address of each call sent here. Replies may arrive as plain
 * JSON or as hex text of RC4-encrypted JSON, so `getIni` and `getHomeAd` try the plain form first
 * and decrypt only when it does not apply. A successful `getIni` fills the cache that `iniString`
 * and `customerContacts` read, so those two need it to have finished first. Signing and the device
 * mark code stand apart from this flow and send nothing themselves.
 */
#include "services/auth_service.h"

#include "services/crypto_service.h"
#include "utils/http_client.h"
#include "utils/logging.h"
#include "utils/settings_store.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>
#include <chrono>
#include <exception>

Q_LOGGING_CATEGORY(lcBackend, "vorlu.backend")

namespace vorlu {

namespace {

// The comparison is numeric, so 200 and 200.0 both match, while a code sent as the text "200" does
// not.
bool isCode(const OJson &envelope, double code)
{
    const OJson &c = json::member(envelope, "code");
    return c.is_number() && c.get<double>() == code;
}

// Tells an encrypted body from other non-JSON text, such as a short word or an HTML page. Callers
// trim first, because inner or outer blanks are not hex digits.
bool isLongHex(const QString &text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]+$"));
    return text.size() >= 16 && hex.match(text).hasMatch();
}

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

// `config` has been moved from once the initialisers ran, so the body reads `m_config`. The
// interceptor refers to `m_channel`, which therefore has to be declared before it in the class.
AuthService::AuthService(SettingsStore &settings, Clock &clock, BackendConfig config, QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_config(std::move(config)), m_channel(clock),
      m_interceptor(m_channel)
{
    m_channel.configure({m_config.baseUrl, m_config.appId, m_config.secret, m_config.channelRequestLabel,
                         m_config.channelResponseLabel});
    HttpClient::Options options;
    options.baseUrl = m_config.baseUrl;
    options.connectTimeoutMs = kTimeoutMs;
    options.receiveTimeoutMs = kTimeoutMs;
    options.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    m_http = new HttpClient(std::move(options), this, m_clock);
    // The interceptor goes on before the client can be reached through `http()`, so no request
    // leaves without it.
    m_interceptor.install(*m_http);
}

AuthService::~AuthService() = default;

QString AuthService::actPath(const char *act) const
{
    // Both values are filled in by one `arg` call, so a "%" sequence inside the app id is not
    // taken for a placeholder. Neither value is URL-escaped here. Further parameters can be
    // appended with "&", as `getIni` does.
    return QStringLiteral("/api.php?act=%1&app=%2").arg(QString::fromLatin1(act), m_config.appId);
}

QString AuthService::rc4Key() const
{
    // Only the host part counts: a change of scheme, port or path keeps the key, a change of host
    // makes both the configuration and the banner list undecodable.
    return QUrl(m_config.baseUrl).host();
}

OJson AuthService::signedData(const OJson &fields) const
{
    OJson out = fields.is_object() ? fields : OJson::object();
    // `t` has to be in place before the next line, because the signature covers it. The division
    // drops the milliseconds: 1700000000999 gives 1700000000.
    json::set(out, "t", m_clock.epochMs() / 1000);
    json::set(out, "sign", generateSign(out).toStdString());
    return out;
}

QString AuthService::generateSign(const OJson &fields) const
{
    QByteArray text;
    if (fields.is_object()) {
        // Fields are hashed in the object's own order, so the same fields in another order give
        // another signature. With a = "x", sign = "old", b = "y" the hashed text is "a=x&b=y&"
        // followed by the secret; values are not URL-escaped. Skipping `sign` lets an already
        // signed object be signed again.
        for (const auto &[key, value] : fields.items()) {
            if (key == "sign" || key == "app" || key == "act")
                continue;
            text += QByteArray::fromStdString(key) + '=' + json::textForm(value).toUtf8() + '&';
        }
    }
    text += m_config.secret;
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

std::optional<OJson> AuthService::parseResponse(QByteArrayView body)
{
    // The body is not trimmed, so even a blank before the brace gives the empty object, as does an
    // empty body.
    if (!body.startsWith('{'))
        return OJson::object();
    auto parsed = json::parse(body);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return parsed;
}

// Unwraps up to two layers: the body is an envelope, plain or encrypted, and its `msg` is either
// the configuration itself or the encrypted text of a second envelope holding it. Only success
// touches the cache, so a later call tries again after a failure. Calls that overlap before the
// first success each send their own request.
QCoro::Task<std::optional<OJson>> AuthService::getIni()
{
    if (m_iniLoaded)
        co_return std::optional<OJson>(m_iniCache); // a copy: QCoro moves from lvalues

    HttpRequest request;
    request.url = actPath("ini") + QStringLiteral("&platform=phone");
    const HttpResponse response = co_await m_http->send(std::move(request));
    if (!response.ok()) {
        consoleLine(lcBackend(), QStringLiteral("获取初始化配置失败: ") + response.errorText);
        co_return std::nullopt;
    }
    if (response.body.isEmpty())
        co_return std::nullopt;

    const QString text = QString::fromUtf8(response.body).trimmed();
    const QString key = rc4Key();
    std::optional<OJson> envelope;
    if (text.startsWith(QLatin1Char('{'))) {
        auto parsed = json::parse(text.toUtf8());
        if (parsed && parsed->is_object())
            envelope = std::move(parsed);
    }
    // A body that began with a brace but did not parse fails the hex test and ends as none below.
    if (!envelope && isLongHex(text)) {
        try {
            auto parsed = json::parse(CryptoService::rc4DecryptHex(key, text).toUtf8());
            // Thrown so that a wrong key and broken JSON end in the same log line. Valid JSON that
            // is not an object is not logged; it just leaves `envelope` empty.
            if (!parsed)
                throw std::invalid_argument("invalid JSON");
            if (parsed->is_object())
                envelope = std::move(parsed);
        } catch (const std::exception &e) {
            consoleLine(lcBackend(), QStringLiteral("ini RC4解密失败: ") + errorText(e));
        }
    }
    // Only the outer envelope's code is tested; that of an encrypted inner one is not read.
    if (!envelope || !isCode(*envelope, 200))
        co_return std::nullopt;

    const OJson &msg = json::member(*envelope, "msg");
    if (msg.is_object()) {
        m_iniCache = msg;
        m_iniLoaded = true;
        co_return std::optional<OJson>(m_iniCache); // a copy: QCoro moves from lvalues
    }
    if (msg.is_string()) {
        try {
            const auto inner = json::parse(
                    CryptoService::rc4DecryptHex(key, QString::fromStdString(msg.get<std::string>()))
                            .toUtf8());
            if (!inner)
                throw std::invalid_argument("invalid JSON");
            const OJson &innerMsg = json::member(*inner, "msg");
            if (inner->is_object() && innerMsg.is_object()) {
                m_iniCache = innerMsg;
                m_iniLoaded = true;
                co_return std::optional<OJson>(m_iniCache); // a copy: QCoro moves from lvalues
            }
        } catch (const std::exception &e) {
            consoleLine(lcBackend(), QStringLiteral("ini msg RC4解密失败: ") + errorText(e));
        }
    }
    co_return std::nullopt;
}

// Reads the cache alone, which is an empty object until `getIni` has succeeded, and never starts a
// request.
QString AuthService::iniString(const QString &key) const
{
    return json::textForm(json::member(m_iniCache, key.toStdString())).trimmed();
}

QList<QPair<QString, QString>> AuthService::customerContacts() const
{
    static const QList<QPair<QString, QString>> labels = {
            {QStringLiteral("ui_kefu"), QStringLiteral("مۇلازىمەت 1")},
            {QStringLiteral("ui_kefu2"), QStringLiteral("مۇلازىمەت 2")},
            {QStringLiteral("ui_group"), QStringLiteral("ئالاقە گۇرۇپپىسى")},
            {QStringLiteral("ui_community"), QStringLiteral("مەھەللە")},
    };
    QList<QPair<QString, QString>> out;
    // The order of the table is the order of the result. Each pair holds the label and the
    // configured value, not the key, and entries with a blank value are left out.
    for (const auto &[key, label] : labels) {
        const QString value = iniString(key);
        if (!value.isEmpty())
            out.append({label, value});
    }
    return out;
}

// Differs from `getIni` in three ways: nothing is cached, the reply's `code` is not checked, and
// `msg` has to be an array directly, with no second encrypted layer.
QCoro::Task<QVariantList> AuthService::getHomeAd()
{
    HttpRequest request;
    request.url = actPath("homead");
    const HttpResponse response = co_await m_http->send(std::move(request));
    if (!response.ok()) {
        consoleLine(lcBackend(), QStringLiteral("获取轮播图失败: ") + response.errorText);
        co_return QVariantList();
    }
    const QString text = QString::fromUtf8(response.body).trimmed();
    if (text.isEmpty())
        co_return QVariantList();

    std::optional<OJson> result;
    if (text.startsWith(QLatin1Char('{')))
        result = json::parse(text.toUtf8());
    if (!result && isLongHex(text)) {
        try {
            result = json::parse(CryptoService::rc4DecryptHex(rc4Key(), text).toUtf8());
            if (!result)
                throw std::invalid_argument("invalid JSON");
        } catch (const std::exception &e) {
            consoleLine(lcBackend(), QStringLiteral("轮播图 RC4 解密失败: ") + errorText(e));
        }
    }
    static const OJson none;
    // `msg` refers into `result`, which has to stay unchanged until the loop is done. If nothing
    // was decoded it is null and gives the empty list.
    const OJson &msg = result ? json::member(*result, "msg") : none;
    if (!msg.is_array())
        co_return QVariantList();
    QVariantList banners;
    for (const OJson &item : msg) {
        if (!item.is_object()) {
            consoleLine(lcBackend(),
                        QStringLiteral("获取轮播图失败: ") + QStringLiteral("a banner is not an object"));
            // One malformed entry discards the banners already collected, so callers get the whole
            // list or nothing.
            co_return QVariantList();
        }
        banners.append(json::toVariant(item));
    }
    co_return banners;
}

QCoro::Task<QString> AuthService::deviceMarkcode()
{
    // The store is synchronous, so nothing can interleave between the read and the write:
    // callers that find no code at the same moment end up with the one created first.
    const QString stored = m_settings.getString(QString::fromLatin1(kMarkcodeKey)).value_or(QString());
    if (!stored.isEmpty())
        co_return stored;
    const qint64 ms = m_clock.epochMs();
    // Gives the microseconds within the current millisecond, 0 to 999, which `Clock` does not
    // supply.
    const auto sub = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count()
                     % 1000;
    // The clock is read a second time, so this half may be slightly later than `ms`. If both reads
    // give 1700000000123 and `sub` is 456, the code is "1700000000123_1700000000123456".
    const qint64 us = m_clock.epochMs() * 1000 + sub;
    const QString code = QString::number(ms) + QLatin1Char('_') + QString::number(us);
    m_settings.setString(QString::fromLatin1(kMarkcodeKey), code);
    // Reading back shows whether the write took effect. A code that was not kept would differ on
    // the next call, so none is returned.
    if (m_settings.getString(QString::fromLatin1(kMarkcodeKey)).value_or(QString()) != code)
        co_return QString();
    co_return code;
}

} // namespace vorlu
