/*
 * Sends requests to the backend through one HttpClient and turns the replies into maps, lists and
 * records. A typical account operation builds its fields, signedCall signs and posts them, and the
 * CallResult tells transport errors, unreadable JSON and a parsed envelope apart. A static reader
 * then maps the envelope to an answer, which readAs converts to a record for the public method.
 * The start-up configuration and banners may arrive as RC4 hex, so their readers start from the
 * raw body. iniString and customerContacts read the cache that getIni fills, so getIni must
 * succeed before they have content.
 */
#include "backend/auth_service.h"

#include "backend/crypto_service.h"
#include "models/account_fields.h"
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

// Compares numbers only: 200 and 200.0 both match 200, while the text "200" does not. A reply
// without a numeric code therefore counts as a failure in the readers that ask for 200.
bool isCode(const OJson &envelope, double code)
{
    const OJson &c = json::member(envelope, "code");
    return c.is_number() && c.get<double>() == code;
}

// The minimum of 16 digits, or 8 bytes, keeps a short plain reply such as "404" from being taken
// for ciphertext. Callers trim the text first, since a space would fail the match.
bool isLongHex(const QString &text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]+$"));
    return text.size() >= 16 && hex.match(text).hasMatch();
}

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// An operation's record, read from its answer map once the call is done.
template<typename Record, typename Wire>
QCoro::Task<Record> readAs(QCoro::Task<Wire> reply, Record (*read)(const Wire &))
{
    // The task is a by-value parameter, so it lives in this coroutine's frame until the reply is
    // there; the reader runs after that, on the finished map or list.
    co_return read(co_await std::move(reply));
}

} // namespace

AuthService::AuthService(SettingsStore &settings, Clock &clock, BackendConfig config, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_clock(clock)
    , m_config(std::move(config))
    , m_channel(clock)
    , m_interceptor(m_channel)
{
    // Reads m_config because the config parameter has already been moved from. The interceptor
    // refers to m_channel, which is configured here before any request can be sent.
    m_channel.configure({m_config.baseUrl, m_config.appId, m_config.secret, m_config.channelRequestLabel,
                         m_config.channelResponseLabel});
    HttpClient::Options options;
    options.baseUrl = m_config.baseUrl;
    options.connectTimeoutMs = kTimeoutMs;
    options.receiveTimeoutMs = kTimeoutMs;
    options.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    // This object is passed along as the client's parent, and the interceptor is installed at once
    // so that the client's first request already goes through it.
    m_http = new HttpClient(std::move(options), this, m_clock);
    m_interceptor.install(*m_http);
}

AuthService::~AuthService() = default;

// Both values are filled in by one arg call, so a percent sign inside either is not expanded
// again. For "ini" the path reads "/api.php?act=ini&app=" followed by the app id. generateSign
// leaves out fields with these two names.
QString AuthService::actPath(const char *act) const
{
    return QStringLiteral("/api.php?act=%1&app=%2").arg(QString::fromLatin1(act), m_config.appId);
}

// The host alone, without scheme, port or path. It is the key for both the configuration and the
// banner replies, so changing the host in the base URL also changes how these are decrypted.
QString AuthService::rc4Key() const
{
    return QUrl(m_config.baseUrl).host();
}

// The time has to be in place before generateSign runs, because it is part of the signed text. The
// division drops the milliseconds: 5999 ms gives t = 5. Input that is not an object is treated as
// having no fields, so the result is still a signed object.
OJson AuthService::signedData(const OJson &fields) const
{
    OJson out = fields.is_object() ? fields : OJson::object();
    json::set(out, "t", m_clock.epochMs() / 1000);
    json::set(out, "sign", generateSign(out).toStdString());
    return out;
}

// For the fields token = "ab" and t = 5 the hashed text is "token=ab&t=5&" followed directly by
// the secret; the last "&" stays. Values are hashed in their text form without URL encoding, and
// the field order matters, so adding or reordering fields changes the signature. The result is 32
// lowercase hex digits.
QString AuthService::generateSign(const OJson &fields) const
{
    QByteArray text;
    if (fields.is_object()) {
        for (const auto &[key, value] : fields.items()) {
            if (key == "sign" || key == "app" || key == "act")
                continue;
            text += QByteArray::fromStdString(key) + '=' + json::textForm(value).toUtf8() + '&';
        }
    }
    text += m_config.secret;
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

// The empty object for a body that is not JSON has no code, so such a reply ends in a reader's
// ordinary failure answer, while broken JSON is reported as Malformed by call. The body is not
// trimmed here: a leading space already makes it count as not JSON.
std::optional<OJson> AuthService::parseResponse(QByteArrayView body)
{
    if (!body.startsWith('{'))
        return OJson::object();
    auto parsed = json::parse(body, json::Outside::Backend);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return parsed;
}

// Only a successful read is cached, so after a failure the next call sends the request again.
// Callers that arrive before the first success each send their own request, and the last good
// reply stays in the cache.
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
    // Parsed into a local first, so a reply that cannot be used leaves the cache and its flag as
    // they were.
    std::optional<OJson> ini = readIni(response.body, rc4Key());
    if (!ini)
        co_return std::nullopt;
    m_iniCache = std::move(*ini);
    m_iniLoaded = true;
    co_return std::optional<OJson>(m_iniCache); // a copy: QCoro moves from lvalues
}

// Accepts the envelope as plain JSON or as RC4 hex of that JSON, and within it a msg that is
// either an object or RC4 hex text of a second envelope. The outer code must be 200; the inner
// envelope's code is not looked at, only its msg. The two encryptions are independent, so a plain
// envelope may carry an encrypted msg.
std::optional<OJson> AuthService::readIni(QByteArrayView body, const QString &key)
{
    const QString text = QString::fromUtf8(body).trimmed();
    std::optional<OJson> envelope;
    if (text.startsWith(QLatin1Char('{'))) {
        auto parsed = json::parse(text.toUtf8(), json::Outside::Backend);
        if (parsed && parsed->is_object())
            envelope = std::move(parsed);
    }
    if (!envelope && isLongHex(text)) {
        try {
            QString error;
            auto parsed = json::parse(CryptoService::rc4DecryptHex(key, text).toUtf8(),
                                      json::Outside::Backend, &error);
            // A parse failure is turned into an exception so that it reaches the same log line as
            // an error thrown during decryption. The wrong key usually shows up here, since RC4
            // itself has no check of its output.
            if (!parsed)
                throw std::invalid_argument(error.toStdString());
            if (parsed->is_object())
                envelope = std::move(parsed);
        } catch (const std::exception &e) {
            consoleLine(lcBackend(), QStringLiteral("ini RC4解密失败: ") + errorText(e));
        }
    }
    if (!envelope || !isCode(*envelope, 200))
        return std::nullopt;

    const OJson &msg = json::member(*envelope, "msg");
    if (msg.is_object())
        return msg;
    if (msg.is_string()) {
        try {
            QString error;
            const auto inner = json::parse(
                CryptoService::rc4DecryptHex(key, QString::fromStdString(msg.get<std::string>())).toUtf8(),
                json::Outside::Backend, &error);
            if (!inner)
                throw std::invalid_argument(error.toStdString());
            // Refers into inner, which ends with this block; the return copies the object out
            // before that happens.
            const OJson &innerMsg = json::member(*inner, "msg");
            if (inner->is_object() && innerMsg.is_object())
                return innerMsg;
        } catch (const std::exception &e) {
            consoleLine(lcBackend(), QStringLiteral("ini msg RC4解密失败: ") + errorText(e));
        }
    }
    return std::nullopt;
}

// Before getIni has succeeded the cache is an empty object, so there is no configured value to
// find. Numbers are returned in their text form, and surrounding spaces are removed.
QString AuthService::iniString(const QString &key) const
{
    return json::textForm(json::member(m_iniCache, key.toStdString())).trimmed();
}

// The order is that of the table, not of the reply, and blank values are skipped. If ui_group is
// the only key with a value, the list has one pair: its label and that value.
QList<QPair<QString, QString>> AuthService::customerContacts() const
{
    static const QList<QPair<QString, QString>> labels = {
        {QStringLiteral("ui_kefu"), QStringLiteral("مۇلازىمەت 1")},
        {QStringLiteral("ui_kefu2"), QStringLiteral("مۇلازىمەت 2")},
        {QStringLiteral("ui_group"), QStringLiteral("ئالاقە گۇرۇپپىسى")},
        {QStringLiteral("ui_community"), QStringLiteral("مەھەللە")},
    };
    QList<QPair<QString, QString>> out;
    for (const auto &[key, label] : labels) {
        const QString value = iniString(key);
        if (!value.isEmpty())
            out.append({label, value});
    }
    return out;
}

// Nothing is kept between calls, so each call asks the backend again. A failed request and a reply
// without banners look the same to the caller; the failure is also logged.
QCoro::Task<QList<Banner>> AuthService::getHomeAd()
{
    HttpRequest request;
    request.url = actPath("homead");
    const HttpResponse response = co_await m_http->send(std::move(request));
    if (!response.ok()) {
        consoleLine(lcBackend(), QStringLiteral("获取轮播图失败: ") + response.errorText);
        co_return QList<Banner>();
    }
    co_return readHomeAd(response.body, rc4Key());
}

// Takes plain JSON or RC4 hex like readIni, but does not check the code: a msg that is an array is
// enough. Text that starts with "{" and fails to parse cannot pass the hex test, so it ends in an
// empty list.
QList<Banner> AuthService::readHomeAd(QByteArrayView body, const QString &key)
{
    const QString text = QString::fromUtf8(body).trimmed();
    if (text.isEmpty())
        return {};

    std::optional<OJson> result;
    if (text.startsWith(QLatin1Char('{')))
        result = json::parse(text.toUtf8(), json::Outside::Backend);
    if (!result && isLongHex(text)) {
        try {
            QString error;
            result = json::parse(CryptoService::rc4DecryptHex(key, text).toUtf8(), json::Outside::Backend,
                                 &error);
            if (!result)
                throw std::invalid_argument(error.toStdString());
        } catch (const std::exception &e) {
            consoleLine(lcBackend(), QStringLiteral("轮播图 RC4 解密失败: ") + errorText(e));
        }
    }
    // A null value for msg to refer to when nothing could be decoded, static so that it outlives
    // the expression. The array test below then covers that case too.
    static const OJson none;
    const OJson &msg = result ? json::member(*result, "msg") : none;
    if (!msg.is_array())
        return {};
    QString error;
    // An error here is logged, and whatever banners listFrom returned are still passed on.
    QList<Banner> banners = Banner::listFrom(msg, &error);
    if (!error.isEmpty())
        consoleLine(lcBackend(), QStringLiteral("获取轮播图失败: ") + error);
    return banners;
}

QCoro::Task<QString> AuthService::deviceMarkcode()
{
    // The store is synchronous, so nothing can interleave between the read and the write:
    // callers that find no code at the same moment end up with the one created first.
    const QString stored = m_settings.getString(QString(kMarkcodeKey)).value_or(QString());
    if (!stored.isEmpty())
        co_return stored;
    const qint64 ms = m_clock.epochMs();
    // The clock counts in milliseconds, so the system clock supplies the last three digits, a
    // value from 0 to 999. With the clock at 5000 ms and a remainder of 42 the code becomes
    // "5000_5000042". The clock is read twice, so the second part may belong to a slightly later
    // millisecond than the first.
    const auto sub = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count()
                     % 1000;
    const qint64 us = m_clock.epochMs() * 1000 + sub;
    const QString code = QString::number(ms) + QLatin1Char('_') + QString::number(us);
    m_settings.setString(QString(kMarkcodeKey), code);
    // Reads the code back and gives it out only if the store really holds it. Otherwise each call
    // would hand out a different code; login and registration leave the field out when they get
    // "".
    if (m_settings.getString(QString(kMarkcodeKey)).value_or(QString()) != code)
        co_return QString();
    co_return code;
}

} // namespace vorlu

// ---- backend operations ----------------------------------------------------------------------

namespace vorlu {

namespace {

const QString kNetworkError = QStringLiteral("تور خاتالىقى: ");

// Only text counts as a message: a number, an object or a missing msg gives the fallback. An empty
// text is still text and is returned as it is.
QString msgOr(const OJson &envelope, const QString &fallback)
{
    const OJson &msg = json::member(envelope, "msg");
    return msg.is_string() ? QString::fromStdString(msg.get<std::string>()) : fallback;
}

QVariant codeOf(const OJson &envelope)
{
    return json::toVariant(json::member(envelope, "code"));
}

// Lists the screens show (notices, messages, banners) keep their first items only.
constexpr qsizetype kMaxShownItems = 100;

// A list of maps (its first kMaxShownItems); none when an element is not an object.
std::optional<QVariantList> mapList(const OJson &list)
{
    QVariantList out;
    for (const OJson &item : list) {
        // The limit is tested before the type. A non-object in third place therefore rejects the
        // whole list, while one in place 101 is not reached and does no harm.
        if (out.size() >= kMaxShownItems)
            break;
        if (!item.is_object())
            return std::nullopt;
        out.append(json::toVariant(item));
    }
    return out;
}

// The common shape of a failed answer. Readers that also know the backend's code add it to this
// map themselves.
QVariantMap failure(const QString &message)
{
    return {{QStringLiteral("success"), false}, {QStringLiteral("message"), message}};
}

} // namespace

// Ok means only that a JSON reply, or the empty object standing for one, was received; whether the
// backend accepted the operation is for the readers to decide from its code. In the other two
// cases the envelope stays an empty object, so looking up a member in it finds nothing.
QCoro::Task<AuthService::CallResult> AuthService::call(HttpRequest request)
{
    const HttpResponse response = co_await m_http->send(std::move(request));
    CallResult result;
    if (!response.ok()) {
        result.kind = CallResult::Network;
        result.error = response.errorText;
        co_return result;
    }
    auto parsed = parseResponse(response.body);
    if (!parsed) {
        result.kind = CallResult::Malformed;
        result.error = QStringLiteral("invalid JSON reply");
        co_return result;
    }
    result.envelope = std::move(*parsed);
    co_return result;
}

// The fields are signed at the moment of sending, so t is current for each call. act is a bare
// pointer that must stay valid for the call; the callers here pass string literals.
QCoro::Task<AuthService::CallResult> AuthService::signedCall(const char *act, OJson fields)
{
    HttpRequest request;
    request.method = "POST";
    request.url = actPath(act);
    SecureInterceptor::setTypedForm(request, signedData(fields));
    co_return co_await call(std::move(request));
}

// Asks for page 1 only. A failed call is logged and looks like an empty list to the caller.
QCoro::Task<QList<Notice>> AuthService::getNotice()
{
    OJson fields{{"pg", 1}};
    const CallResult r = co_await signedCall("notice", std::move(fields));
    if (r.kind != CallResult::Ok) {
        consoleLine(lcBackend(), QStringLiteral("获取通知失败: ") + r.error);
        co_return QList<Notice>();
    }
    co_return readNotices(r.envelope);
}

// Needs both code 200 and an array. An error reported by listFrom is logged, but the notices it
// returned are kept.
QList<Notice> AuthService::readNotices(const OJson &envelope)
{
    const OJson &msg = json::member(envelope, "msg");
    if (!isCode(envelope, 200) || !msg.is_array())
        return {};
    QString error;
    QList<Notice> notices = Notice::listFrom(msg, &error);
    if (!error.isEmpty())
        consoleLine(lcBackend(), QStringLiteral("获取通知失败: ") + error);
    return notices;
}

QCoro::Task<QVariantMap> AuthService::loginReply(QString account, QString password)
{
    // (No co_await inside ?: — GCC 12 miscompiles it.)
    QString markcode;
    // A reader that has been set replaces the stored code completely. If it gives "", the request
    // goes out without a markcode field instead of with an empty one.
    if (m_markcodeReader)
        markcode = co_await m_markcodeReader();
    else
        markcode = co_await deviceMarkcode();
    OJson fields{{"account", account.toStdString()}, {"password", password.toStdString()}};
    if (!markcode.isEmpty())
        fields["markcode"] = markcode.toStdString();
    const CallResult r = co_await signedCall("user_logon", std::move(fields));
    const QString fallback = QStringLiteral("كىرىش مەغلۇپ بولدى");
    // The two failures get different prefixes, so the user can tell a connection problem from a
    // reply that could not be read. Neither reaches readLogin.
    if (r.kind == CallResult::Network)
        co_return failure(kNetworkError + r.error);
    if (r.kind == CallResult::Malformed)
        co_return failure(fallback + QStringLiteral(": ") + r.error);
    co_return readLogin(r.envelope);
}

// Code 200 alone is not enough, since the token and the account are inside msg, which must be an
// object. For other codes the message is taken from msg if it is text, then from the text in its
// result member, and last from the fixed fallback.
QVariantMap AuthService::readLogin(const OJson &envelope)
{
    const QString fallback = QStringLiteral("كىرىش مەغلۇپ بولدى");
    const OJson &msg = json::member(envelope, "msg");
    if (isCode(envelope, 200)) {
        if (!msg.is_object())
            return failure(QStringLiteral("سانلىق بۇزۇق"));
        const QVariantMap user = AccountFields::read(json::member(msg, "info")).toMap();
        return QVariantMap{{QStringLiteral("success"), true},
                           {QStringLiteral("token"), json::textForm(json::member(msg, "token"))},
                           {QStringLiteral("user"), user}};
    }
    if (msg.is_string())
        return failure(QString::fromStdString(msg.get<std::string>()));
    if (msg.is_object() && json::member(msg, "result").is_string())
        return failure(QString::fromStdString(json::member(msg, "result").get<std::string>()));
    return failure(fallback);
}

QCoro::Task<QVariantMap> AuthService::registerUserReply(QString user, QString password,
                                                        std::optional<QString> invite)
{
    // (No co_await inside ?: — GCC 12 miscompiles it.)
    QString markcode;
    if (m_markcodeReader)
        markcode = co_await m_markcodeReader();
    else
        markcode = co_await deviceMarkcode();
    bool ok = false;
    // The invite is optional: " 42 " is sent as the number 42, while "abc", "0", "-3", a value too
    // large for 64 bits or no invite at all leaves the field out, and registration goes on without
    // it.
    const qlonglong inv = invite.value_or(QString()).trimmed().toLongLong(&ok, 10);
    OJson fields{
        {"user", user.toStdString()}, {"password", password.toStdString()}, {"name", user.toStdString()}};
    if (ok && inv > 0)
        fields["inv"] = inv;
    if (!markcode.isEmpty())
        fields["markcode"] = markcode.toStdString();
    const CallResult r = co_await signedCall("user_reg", std::move(fields));
    if (r.kind == CallResult::Network)
        co_return failure(kNetworkError + r.error);
    if (r.kind == CallResult::Malformed)
        co_return failure(QStringLiteral("تىزىملىتىش مەغلۇپ: ") + r.error);
    co_return readRegistration(r.envelope);
}

// The backend's own text wins over the fixed one in both outcomes; the fixed texts serve when msg
// is not text.
QVariantMap AuthService::readRegistration(const OJson &envelope)
{
    if (isCode(envelope, 200))
        return QVariantMap{
            {QStringLiteral("success"), true},
            {QStringLiteral("message"), msgOr(envelope, QStringLiteral("تىزىملىتىش مۇۋەپپەقىيەتلىك"))}};
    return failure(msgOr(envelope, QStringLiteral("تىزىملىتىش مەغلۇپ")));
}

// Passes the code through instead of a success flag. -1 means the call itself failed, and 0 that
// the reply had no code. msg lands in message when it is text and in data when it is an object, so
// {"code": 200, "msg": {...}} gives code 200, an empty message and the object as data.
QCoro::Task<QVariantMap> AuthService::userState(QString token)
{
    OJson fields{{"token", token.toStdString()}};
    const CallResult r = co_await signedCall("user_state", std::move(fields));
    if (r.kind != CallResult::Ok)
        co_return QVariantMap{{QStringLiteral("code"), -1}, {QStringLiteral("message"), r.error}};
    const OJson &code = json::member(r.envelope, "code");
    const OJson &msg = json::member(r.envelope, "msg");
    co_return QVariantMap{{QStringLiteral("code"), code.is_null() ? QVariant(0) : json::toVariant(code)},
                          {QStringLiteral("message"),
                           msg.is_string() ? QString::fromStdString(msg.get<std::string>()) : QString()},
                          {QStringLiteral("data"), msg.is_object() ? json::toVariant(msg) : QVariant()}};
}

QCoro::Task<QVariantMap> AuthService::getUserInfo(QString token)
{
    OJson fields{{"token", token.toStdString()}};
    const CallResult r = co_await signedCall("get_info", std::move(fields));
    if (r.kind != CallResult::Ok)
        co_return failure(QStringLiteral("ئىشلەتكۈچى ئۇچۇرىنى ئېلىش مەغلۇپ: ") + r.error);
    co_return readUserInfo(r.envelope);
}

QVariantMap AuthService::readUserInfo(const OJson &envelope)
{
    if (isCode(envelope, 200))
        return QVariantMap{{QStringLiteral("success"), true},
                           {QStringLiteral("data"), json::toVariant(json::member(envelope, "msg"))}};
    // The code lets the caller tell one refusal from another. A call that failed before any
    // envelope arrived is answered in getUserInfo, and that map has no code.
    QVariantMap out = failure(msgOr(envelope, QStringLiteral("ئېلىش مەغلۇپ")));
    out.insert(QStringLiteral("code"), codeOf(envelope));
    return out;
}

QCoro::Task<void> AuthService::addFavoriteRemote(QString token, QString vodId, QString vodName,
                                                 QString vodPic, QString sourceApiUrl, QString sourceName)
{
    OJson fields{{"token", token.toStdString()},
                 {"vod_id", vodId.toStdString()},
                 {"vod_name", vodName.toStdString()},
                 {"vod_pic", vodPic.toStdString()},
                 {"source_api_url", sourceApiUrl.toStdString()},
                 {"source_name", sourceName.toStdString()}};
    // The result is dropped: the task completes the same way whether or not the backend stored the
    // favourite, so the caller learns nothing about the outcome. removeFavoriteRemote works
    // likewise.
    co_await signedCall("fav_add", std::move(fields));
}

QCoro::Task<void> AuthService::removeFavoriteRemote(QString token, QString vodId)
{
    OJson fields{{"token", token.toStdString()}, {"vod_id", vodId.toStdString()}};
    co_await signedCall("fav_del", std::move(fields));
}

QCoro::Task<std::optional<QVariantList>> AuthService::mergeFavoritesRemote(QString token,
                                                                           OJson localFavourites)
{
    // The list travels as one form field holding JSON text, and the signature covers exactly that
    // text.
    OJson fields{{"token", token.toStdString()}, {"favs", json::dump(localFavourites).toStdString()}};
    const CallResult r = co_await signedCall("fav_merge", std::move(fields));
    // Read before the kind is tested, which works because a failed call still carries an empty
    // object. None stands for every failure, including a non-object in the list, so the caller can
    // tell it from a merge that gave an empty list.
    const OJson &msg = json::member(r.envelope, "msg");
    if (r.kind != CallResult::Ok || !isCode(r.envelope, 200) || !msg.is_array())
        co_return std::nullopt;
    co_return mapList(msg);
}

QCoro::Task<QVariantMap> AuthService::sendFeedbackReply(QString content, QString token)
{
    OJson fields{{"content", content.toStdString()}};
    // Feedback may be sent without an account; the token is then left out and does not take part
    // in the signature.
    if (!token.isEmpty())
        fields["token"] = token.toStdString();
    const CallResult r = co_await signedCall("msg_add", std::move(fields));
    if (r.kind != CallResult::Ok)
        co_return failure(kNetworkError + r.error);
    co_return readFeedback(r.envelope);
}

// Uses the text form of msg, so a number or an object is shown too, where msgOr would give its
// fallback.
QVariantMap AuthService::readFeedback(const OJson &envelope)
{
    const OJson &msg = json::member(envelope, "msg");
    return QVariantMap{
        {QStringLiteral("success"), isCode(envelope, 200)},
        {QStringLiteral("message"), msg.is_null() ? QStringLiteral("يوللاش مەغلۇپ") : json::textForm(msg)}};
}

QCoro::Task<QVariantList> AuthService::getMyMessagesReply(QString token)
{
    OJson fields{{"token", token.toStdString()}};
    const CallResult r = co_await signedCall("msg_list", std::move(fields));
    // Failed calls give an empty list without a log line, so the caller cannot tell them from an
    // account that has no messages.
    if (r.kind != CallResult::Ok)
        co_return QVariantList();
    co_return readMessages(r.envelope);
}

QVariantList AuthService::readMessages(const OJson &envelope)
{
    const OJson &msg = json::member(envelope, "msg");
    if (!isCode(envelope, 200) || !msg.is_array())
        return QVariantList();
    // mapList gives none as soon as it meets an element that is not an object, so one bad message
    // empties the whole list.
    return mapList(msg).value_or(QVariantList());
}

// The common body of checkInReply and doClockReply, which differ in the operation and the texts.
// success and fail are used when the backend sends no text of its own; errorPrefix is for calls
// that never got an envelope, and that answer has no code.
QCoro::Task<QVariantMap> AuthService::clockCall(const char *act, QString token, QString success, QString fail,
                                                QString errorPrefix)
{
    OJson fields{{"token", token.toStdString()}};
    const CallResult r = co_await signedCall(act, std::move(fields));
    if (r.kind != CallResult::Ok)
        co_return failure(errorPrefix + r.error);
    co_return readClock(r.envelope, success, fail);
}

QVariantMap AuthService::readClock(const OJson &envelope, const QString &success, const QString &fail)
{
    const bool ok = isCode(envelope, 200);
    return QVariantMap{{QStringLiteral("success"), ok},
                       {QStringLiteral("code"), codeOf(envelope)},
                       {QStringLiteral("message"), msgOr(envelope, ok ? success : fail)}};
}

QCoro::Task<QVariantMap> AuthService::checkInReply(QString token)
{
    co_return co_await clockCall(
        "get_clock", std::move(token), QStringLiteral("كۈندىلىك تىزىملىتىش مۇۋەپپەقىيەتلىك"),
        QStringLiteral("كۈندىلىك تىزىملىتىش مەغلۇپ"), QStringLiteral("كۈندىلىك تىزىملىتىش مەغلۇپ: "));
}

QCoro::Task<QVariantMap> AuthService::doClockReply(QString token)
{
    co_return co_await clockCall("clock", std::move(token), QStringLiteral("قىسقۇرۇش مۇۋەپپەقىيەتلىك"),
                                 QStringLiteral("قىسقۇرۇش مەغلۇپ"), QStringLiteral("قىسقۇرۇش مەغلۇپ: "));
}

QCoro::Task<QVariantMap> AuthService::alterNameReply(QString name, QString token)
{
    // A name of nothing but spaces is refused here without a request.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return failure(QStringLiteral("ئىسىم بوش بولمىسۇن"));
    // The name is sent as Base64 of its UTF-8 bytes, and the signature covers the encoded form.
    // "Ab", for example, is sent as "QWI=".
    OJson fields{{"token", token.toStdString()}, {"name", trimmed.toUtf8().toBase64().toStdString()}};
    const CallResult r = co_await signedCall("alter_name", std::move(fields));
    if (r.kind != CallResult::Ok)
        co_return failure(QStringLiteral("ئىسىم ئۆزگەرتىشتە خاتالىق: ") + r.error);
    if (isCode(r.envelope, 200))
        co_return QVariantMap{{QStringLiteral("success"), true},
                              {QStringLiteral("message"), msgOr(r.envelope, QStringLiteral("修改成功"))}};
    co_return failure(msgOr(r.envelope, QStringLiteral("修改失败")));
}

// Builds its own request because signedCall sends a form, while a file needs multipart parts. The
// text fields are signed as usual; the image is added afterwards and is not part of the signature.
QCoro::Task<QVariantMap> AuthService::uploadAvatarReply(QByteArray png, QString token, QString userId)
{
    OJson plain{{"token", token.toStdString()}, {"upt", m_config.uploadMarker.toStdString()}};
    const OJson fields = signedData(plain);
    HttpRequest request;
    request.method = "POST";
    request.url = actPath("upic");
    // Each value is written with the same textForm that generateSign used, so the parts carry
    // exactly the text that was signed.
    for (const auto &[key, value] : fields.items())
        request.multipart.push_back(
            MultipartPart{QByteArray::fromStdString(key), json::textForm(value).toUtf8(), {}, {}});
    // User id "7" gives "7.png"; without an id the name is "avatar.png".
    const QByteArray fileName = (userId.isEmpty() ? QStringLiteral("avatar") : userId).toUtf8() + ".png";
    request.multipart.push_back(MultipartPart{"uploadedfile", png, fileName, {}});
    // Gives this request 30 seconds to receive its reply instead of the client's usual 10, since
    // the image has to be uploaded first.
    request.receiveTimeoutMs = kUploadTimeoutMs;
    const CallResult r = co_await call(std::move(request));
    if (r.kind != CallResult::Ok)
        co_return failure(QStringLiteral("باش سۈرەت يۈكلەشتە خاتالىق: ") + r.error);
    if (isCode(r.envelope, 200))
        co_return QVariantMap{{QStringLiteral("success"), true},
                              {QStringLiteral("message"), msgOr(r.envelope, QStringLiteral("上传成功"))}};
    co_return failure(msgOr(r.envelope, QStringLiteral("上传失败")));
}

// The QR operations use their own script and carry neither signature nor account token. Their
// answers use the key ok where the account operations use success.
QCoro::Task<QVariantMap> AuthService::qrCreateReply()
{
    HttpRequest request;
    request.method = "POST";
    request.url = QStringLiteral("/qr.php?a=create");
    const CallResult r = co_await call(std::move(request));
    if (r.kind != CallResult::Ok)
        co_return QVariantMap{{QStringLiteral("ok"), false}};
    co_return readQrCreate(r.envelope);
}

// Without a token the status could not be asked for later, so a missing, empty or non-text token
// is a failure even with code 200.
QVariantMap AuthService::readQrCreate(const OJson &envelope)
{
    const OJson &token = json::member(envelope, "token");
    if (!isCode(envelope, 200) || !token.is_string() || token.get<std::string>().empty())
        return QVariantMap{{QStringLiteral("ok"), false}};
    return QVariantMap{{QStringLiteral("ok"), true},
                       {QStringLiteral("token"), QString::fromStdString(token.get<std::string>())},
                       {QStringLiteral("url"), json::textForm(json::member(envelope, "url"))}};
}

QCoro::Task<QVariantMap> AuthService::qrStatusReply(QString qrToken)
{
    HttpRequest request;
    request.url = QStringLiteral("/qr.php");
    request.query = {{QStringLiteral("a"), QStringLiteral("status")}, {QStringLiteral("t"), qrToken}};
    const CallResult r = co_await call(std::move(request));
    if (r.kind != CallResult::Ok)
        co_return QVariantMap{{QStringLiteral("ok"), false}};
    co_return readQrStatus(r.envelope);
}

// Code 402 is kept apart from other failures by the expired key, so the caller knows that this QR
// code is finished and not just that one query failed.
QVariantMap AuthService::readQrStatus(const OJson &envelope)
{
    if (isCode(envelope, 402))
        return QVariantMap{{QStringLiteral("ok"), false}, {QStringLiteral("expired"), true}};
    if (!isCode(envelope, 200))
        return QVariantMap{{QStringLiteral("ok"), false}};
    bool ok = false;
    // Going through the text form accepts both 1 and "1". Anything else, such as 2 or a missing
    // status, is reported as status 0, meaning not confirmed yet.
    const int status = json::textForm(json::member(envelope, "status")).toInt(&ok, 10);
    if (!ok || status != 1)
        return QVariantMap{{QStringLiteral("ok"), true}, {QStringLiteral("status"), 0}};
    const OJson &msg = json::member(envelope, "msg");
    // Starts from the whole msg, so members that are not treated below reach the caller unchanged.
    // A missing msg gives an empty map, not an invalid value.
    QVariant login = msg.is_null() ? QVariant(QVariantMap()) : json::toVariant(msg);
    if (msg.is_object() && json::member(msg, "info").is_object()) {
        // The account fields only when they have their own types.
        const AccountFields fields = AccountFields::read(json::member(msg, "info"));
        QVariantMap record = login.toMap();
        QVariantMap info = record.value(QStringLiteral("info")).toMap();
        // Puts the checked value in place of the raw one, or removes the key when the field had no
        // usable value. An info whose name has the wrong type thus loses name but keeps its other
        // members.
        const auto keep = [&info](const char *key, const std::optional<QString> &value) {
            if (value)
                info.insert(QString::fromLatin1(key), *value);
            else
                info.remove(QString::fromLatin1(key));
        };
        keep("id", fields.id);
        keep("name", fields.name);
        keep("pic", fields.pic);
        keep("fen", fields.fenText);
        // info and record are copies, since the maps have value semantics; without these two
        // assignments the changes would be lost.
        record.insert(QStringLiteral("info"), info);
        login = record;
    }
    return QVariantMap{
        {QStringLiteral("ok"), true}, {QStringLiteral("status"), 1}, {QStringLiteral("login"), login}};
}

// The records the screens get: each reads its operation's answer map.

QCoro::Task<LoginAnswer> AuthService::login(QString account, QString password)
{
    // Not a coroutine itself: it starts loginReply and returns the task of readAs. The methods
    // below follow the same pattern, so a change to what a request sends or how it fails belongs
    // in its Reply method.
    return readAs(loginReply(std::move(account), std::move(password)), &LoginAnswer::read);
}

QCoro::Task<ActionAnswer> AuthService::registerUser(QString user, QString password,
                                                    std::optional<QString> invite)
{
    return readAs(registerUserReply(std::move(user), std::move(password), std::move(invite)),
                  &ActionAnswer::read);
}

QCoro::Task<ActionAnswer> AuthService::sendFeedback(QString content, QString token)
{
    return readAs(sendFeedbackReply(std::move(content), std::move(token)), &ActionAnswer::read);
}

QCoro::Task<QList<UserMessage>> AuthService::getMyMessages(QString token)
{
    // The reader here takes a list, so a failed call becomes an empty list of messages, not an
    // answer with a failure text.
    return readAs(getMyMessagesReply(std::move(token)), &UserMessage::listFrom);
}

QCoro::Task<ActionAnswer> AuthService::checkIn(QString token)
{
    return readAs(checkInReply(std::move(token)), &ActionAnswer::read);
}

QCoro::Task<ActionAnswer> AuthService::doClock(QString token)
{
    return readAs(doClockReply(std::move(token)), &ActionAnswer::read);
}

QCoro::Task<ActionAnswer> AuthService::alterName(QString name, QString token)
{
    return readAs(alterNameReply(std::move(name), std::move(token)), &ActionAnswer::read);
}

QCoro::Task<ActionAnswer> AuthService::uploadAvatar(QByteArray png, QString token, QString userId)
{
    return readAs(uploadAvatarReply(std::move(png), std::move(token), std::move(userId)),
                  &ActionAnswer::read);
}

QCoro::Task<QrCodeAnswer> AuthService::qrCreate()
{
    return readAs(qrCreateReply(), &QrCodeAnswer::read);
}

QCoro::Task<QrStateAnswer> AuthService::qrStatus(QString qrToken)
{
    // Each call makes one status query; repeating it until the code is confirmed or has expired is
    // left to the caller.
    return readAs(qrStatusReply(std::move(qrToken)), &QrStateAnswer::read);
}

} // namespace vorlu
