/*
 * Seals outgoing backend calls and opens their replies through two hooks on an HttpClient.
 * onRequest() gathers the act, the app and the parameters from the URL, the request's own query
 * and the body, has the SecureChannel seal them and rewrites the request into a fixed POST form.
 * The reply key and additional data travel in the request's extras, where onResponse() finds them
 * again, so no state per call is kept here. The request is changed only once sealing has
 * succeeded, so each earlier exit sends it as it came.
 */
#include "backend/secure_interceptor.h"

#include "backend/secure_channel.h"
#include "utils/form_encoder.h"
#include "utils/http_client.h"

#include <QStringDecoder>
#include <QUrl>

namespace vorlu {

namespace {

// The request carries its server's address (http:// or https:// in any case) rather than a
// path under the client's base address.
bool namesServer(const QString &url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// One query component: "+" is a space, %XX a byte; a broken escape or bytes that are not
// UTF-8 make the component (and so the whole text) unreadable.
std::optional<QString> decodeComponent(QByteArrayView encoded)
{
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '+') {
            bytes.append(' ');
        } else if (c == '%') {
            // Both digits must lie inside the text: in "%4" i + 2 equals the size 2, so it is
            // refused; in "%41" the digits give 4 * 16 + 1 = 65, the letter A.
            if (i + 2 >= encoded.size())
                return std::nullopt;
            const int hi = hexDigitValue(encoded[i + 1]);
            const int lo = hexDigitValue(encoded[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            bytes.append(char(hi * 16 + lo));
            i += 2;
        } else {
            bytes.append(c);
        }
    }
    // Decoded as a whole, since one character may span several escapes, as in "%C3%A9". The
    // conversion to QString is what runs the decoder, so hasError() must come after it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Splits a URL query string into an ordered map of texts (a later key replaces an earlier
// one in its place; items with an empty key are skipped). None when it cannot be split.
std::optional<OJson> splitQuery(QByteArrayView query)
{
    OJson out = OJson::object();
    for (QByteArrayView item : QByteArray(query.toByteArray()).split('&')) {
        if (item.isEmpty())
            continue;
        // Only the first "=" divides: "a=b=c" gives a the value "b=c", and a bare "a" gets an
        // empty text.
        const qsizetype eq = item.indexOf('=');
        if (eq == 0)
            continue;
        const auto key = decodeComponent(eq < 0 ? item : item.first(eq));
        const auto value = eq < 0 ? std::optional<QString>(QString()) : decodeComponent(item.sliced(eq + 1));
        if (!key || !value)
            return std::nullopt;
        json::set(out, key->toStdString(), value->toStdString());
    }
    return out;
}

// Cuts the fragment before looking for "?", as a "?" behind "#" starts no query. The returned view
// points into `storage`, which must stay alive and unchanged while the view is used.
QByteArrayView queryOf(const QString &url, QByteArray &storage)
{
    storage = url.toUtf8();
    const qsizetype hash = storage.indexOf('#');
    if (hash >= 0)
        storage.truncate(hash);
    const qsizetype q = storage.indexOf('?');
    return q < 0 ? QByteArrayView() : QByteArrayView(storage).sliced(q + 1);
}

QString ownValue(const FormFields &query, const QString &key)
{
    for (const auto &item : query)
        if (item.first == key)
            return item.second;
    return {};
}

bool hasOwn(const FormFields &query, const QString &key)
{
    for (const auto &item : query)
        if (item.first == key)
            return true;
    return false;
}

} // namespace

void SecureInterceptor::install(HttpClient &client)
{
    client.setRequestInterceptor([this](HttpRequest &request) { return onRequest(request); });
    client.setReplyInterceptor(
        [this](const HttpRequest &request, HttpResponse &response) { return onResponse(request, response); });
}

// Writes the fields twice: {"n":5} becomes text in the body and stays a number in the extra.
// onRequest() prefers the extra to the body, so whoever changes one later must change the other
// too.
void SecureInterceptor::setTypedForm(HttpRequest &request, const OJson &fields)
{
    FormFields form;
    for (const auto &[key, value] : fields.items())
        form.append({QString::fromStdString(key), json::textForm(value)});
    request.setForm(form);
    request.extras.insert(QString::fromLatin1(kFormExtra), json::dump(fields));
}

QCoro::Task<void> SecureInterceptor::onRequest(HttpRequest &request)
{
    QByteArray urlStorage;
    const QByteArrayView urlQuery = queryOf(request.url, urlStorage);
    const QString path = QString::fromUtf8(
        urlStorage.left(urlStorage.indexOf('?') < 0 ? urlStorage.size() : urlStorage.indexOf('?')));
    if (!path.contains(QLatin1String("/api.php")))
        co_return;
    if (request.extras.value(QString::fromLatin1(kSkipExtra)).toBool())
        co_return;
    if (!request.multipart.empty() || request.contentType.toLower().startsWith("multipart/"))
        co_return;

    // The full address's query: what the path carries, then the request's own query items.
    auto fullQuery = splitQuery(urlQuery);
    if (!fullQuery)
        fullQuery = OJson::object();
    for (const auto &[key, value] : request.query)
        json::set(*fullQuery, key.toStdString(), value.toStdString());

    const auto fromFull = [&](const char *key) {
        const OJson &v = json::member(*fullQuery, key);
        return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
    };
    // An act among the request's own items wins even when it is empty, which then leaves the call
    // plain; the URL's act counts only when there is none.
    const QString act = hasOwn(request.query, QStringLiteral("act"))
                            ? ownValue(request.query, QStringLiteral("act"))
                            : fromFull("act");
    if (act.isEmpty() || act == QLatin1String("key"))
        co_return;

    // Asked after the checks above, since it may start a key probe and wait for it; calls they
    // rule out cause none.
    if (!co_await m_channel.ensureReady())
        co_return;

    // act and app stay readable in the new query; the rest is sealed. Body fields are set after
    // the query's, so on an equal key the body wins.
    OJson params = OJson::object();
    for (const auto &[key, value] : fullQuery->items())
        if (key != "act" && key != "app")
            json::set(params, key, value);
    const QVariant typed = request.extras.value(QString::fromLatin1(kFormExtra));
    if (typed.isValid()) {
        const auto fields = json::parse(typed.toByteArray(), json::Outside::Internal);
        if (!fields || !fields->is_object())
            co_return;
        for (const auto &[key, value] : fields->items())
            json::set(params, key, value);
    } else if (!request.body.isEmpty()) {
        const auto fields = splitQuery(request.body);
        if (!fields)
            co_return;
        for (const auto &[key, value] : fields->items())
            json::set(params, key, value);
    }

    const auto sealed = m_channel.seal(act, params);
    if (!sealed)
        co_return;

    QString app = QStringLiteral("10000");
    if (hasOwn(request.query, QStringLiteral("app")))
        app = ownValue(request.query, QStringLiteral("app"));
    else if (fullQuery->contains("app"))
        app = fromFull("app");

    // An absolute URL keeps its scheme, host and port but gets the fixed path:
    // "/x/api.php?act=a#f" ends as "/api.php". The old query has to go, or it would repeat in
    // plain what was just sealed.
    if (namesServer(request.url)) {
        QUrl url(request.url);
        url.setPath(QStringLiteral("/api.php"));
        url.setQuery(QString());
        url.setFragment(QString());
        request.url = url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    } else {
        request.url = QStringLiteral("/api.php");
    }
    request.method = "POST";
    request.query = {{QStringLiteral("act"), act}, {QStringLiteral("app"), app}};
    request.extras.remove(QString::fromLatin1(kFormExtra));
    request.setForm(sealed->body);
    request.contentType = "application/x-www-form-urlencoded";
    request.extras.insert(QString::fromLatin1(kKeyExtra), sealed->responseKey);
    request.extras.insert(QString::fromLatin1(kAadExtra), sealed->aad);
}

QCoro::Task<void> SecureInterceptor::onResponse(const HttpRequest &request, HttpResponse &response)
{
    // For a request that went out plain, value() gives an invalid QVariant, whose type is not
    // QByteArray, so its reply is left as it is.
    const QVariant key = request.extras.value(QString::fromLatin1(kKeyExtra));
    const QVariant aad = request.extras.value(QString::fromLatin1(kAadExtra));
    if (!response.ok() || key.typeId() != QMetaType::QByteArray || aad.typeId() != QMetaType::QByteArray)
        co_return;
    if (const auto opened = SecureChannel::open(response.body, key.toByteArray(), aad.toByteArray()))
        response.body = json::dump(*opened);
}

} // namespace vorlu
