/*
 * Plays the server for tests: attach() puts handlers on a TestHttpServer, and they take each
 * request apart, log it, note departures from the expected form as violations, and answer. An api
 * call is turned into a BackendCall from its sealed, multipart or plain form, has its sign
 * checked, and goes to the handler that addAct() stored under its act. The answer to a sealed call
 * is sealed with a key from the same key agreement, unless the handler gave a raw reply. The box
 * requests use one fixed key derived from the configured secret instead. The fault settings spoil
 * one feature of a reply, so that a test can see how the client takes it. Violations are recorded
 * and by themselves do not stop a call.
 */
#include "fake_backend.h"

#include "build_settings.h"
#include "demo_splash.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <set>

namespace vorlu::test {

namespace {

// ---- cryptography of the server side (OpenSSL, independent of the application) -------------

template<typename T, void (*F)(T *)>
struct Free
{
    // The free function is a template argument, so the deleter holds no state; unique_ptr does not
    // call it for a null pointer.
    void operator()(T *p) const { F(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY, EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Free<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, Free<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;

// Supplies the 12-byte GCM nonces, drawn anew for each sealed message: a GCM key must not meet the
// same nonce twice.
QByteArray random(int n)
{
    QByteArray out(n, '\0');
    RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), n);
    return out;
}

// HKDF with SHA-256, cut to the 32 bytes an AES-256 key takes. Different info labels give
// unrelated keys from the same input, which is how requests and replies get a key each. Answers an
// empty array on failure, which gcmOpen refuses by its size check.
QByteArray hkdf(const QByteArray &ikm, const QByteArray &salt, const QByteArray &info)
{
    EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    EVP_KDF_CTX *ctx = EVP_KDF_CTX_new(kdf);
    // The context holds its own reference to the algorithm, so this one can go at once.
    EVP_KDF_free(kdf);
    char md[] = "SHA256";
    // The parameters only point at the callers' bytes, which must stay alive until the derivation
    // is done. The casts are there because OSSL_PARAM takes non-const pointers; the derivation
    // reads these inputs without writing them.
    OSSL_PARAM params[]
        = {OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, md, 0),
           OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char *>(ikm.data()),
                                             size_t(ikm.size())),
           OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char *>(salt.data()),
                                             size_t(salt.size())),
           OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char *>(info.data()),
                                             size_t(info.size())),
           OSSL_PARAM_construct_end()};
    QByteArray out(32, '\0');
    const bool ok = EVP_KDF_derive(ctx, reinterpret_cast<unsigned char *>(out.data()), 32, params) > 0;
    EVP_KDF_CTX_free(ctx);
    return ok ? out : QByteArray();
}

// Answers ciphertext and the 16-byte tag separately.
bool gcmSeal(const QByteArray &key, const QByteArray &iv, const QByteArray &plain, const QByteArray &aad,
             QByteArray &cipher, QByteArray &tag)
{
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    // GCM output is as long as the plaintext; the spare block is cut off again below.
    cipher = QByteArray(plain.size() + 16, '\0');
    tag = QByteArray(16, '\0');
    auto *c = reinterpret_cast<unsigned char *>(cipher.data());
    // The order matters: the cipher first, then the nonce length, and only then key and nonce, as
    // the nonce is read with the length set before. The additional data goes in with a null output
    // and must come before the plaintext.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(iv.size()), nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr,
                              reinterpret_cast<const unsigned char *>(key.data()),
                              reinterpret_cast<const unsigned char *>(iv.data()))
               != 1
        || EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(aad.data()),
                             int(aad.size()))
               != 1
        || EVP_EncryptUpdate(ctx.get(), c, &len, reinterpret_cast<const unsigned char *>(plain.data()),
                             int(plain.size()))
               != 1)
        return false;
    int total = len;
    // The tag exists only once the encryption is finished, so it is fetched after the final call.
    if (EVP_EncryptFinal_ex(ctx.get(), c + total, &len) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, tag.data()) != 1)
        return false;
    cipher.truncate(total + len);
    return true;
}

// Answers the plaintext only when the tag fits key, nonce, ciphertext and additional data
// together. The tag is taken by value because the control call wants a writable pointer.
std::optional<QByteArray> gcmOpen(const QByteArray &key, const QByteArray &iv, const QByteArray &cipher,
                                  QByteArray tag, const QByteArray &aad)
{
    // OpenSSL reads 32 key bytes and 16 tag bytes whatever the arrays hold, so shorter ones must
    // be turned away first. A failed hkdf(), being empty, ends here too.
    if (key.size() != 32 || tag.size() != 16 || iv.isEmpty())
        return std::nullopt;
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    QByteArray plain(cipher.size() + 16, '\0');
    auto *p = reinterpret_cast<unsigned char *>(plain.data());
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(iv.size()), nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr,
                              reinterpret_cast<const unsigned char *>(key.data()),
                              reinterpret_cast<const unsigned char *>(iv.data()))
               != 1
        || EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(aad.data()),
                             int(aad.size()))
               != 1
        || EVP_DecryptUpdate(ctx.get(), p, &len, reinterpret_cast<const unsigned char *>(cipher.data()),
                             int(cipher.size()))
               != 1)
        return std::nullopt;
    int total = len;
    // The expected tag has to be set before the final call, which compares it. The bytes decrypted
    // so far are unproven until then and are dropped on a mismatch.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), p + total, &len) != 1)
        return std::nullopt;
    plain.truncate(total + len);
    return plain;
}

// Builds a P-256 public key from an encoded point. Answers a null pointer when the bytes are not a
// point of the curve, which handleApi treats as a request that does not open.
PkeyPtr peerKey(const QByteArray &encoded)
{
    OSSL_PARAM_BLD *bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, "P-256", 0);
    OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, encoded.data(), size_t(encoded.size()));
    OSSL_PARAM *params = OSSL_PARAM_BLD_to_param(bld);
    // The finished parameter array carries its own copies, so the builder can go; the array itself
    // is freed after the key has been made from it.
    OSSL_PARAM_BLD_free(bld);
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    EVP_PKEY *key = nullptr;
    if (EVP_PKEY_fromdata_init(ctx.get()) <= 0
        || EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params) <= 0)
        key = nullptr;
    OSSL_PARAM_free(params);
    return PkeyPtr(key);
}

// Answers the raw 32-byte shared secret, which is meant as input for hkdf() and not as a key
// itself, or an empty array on failure.
QByteArray ecdh(EVP_PKEY *own, EVP_PKEY *peer)
{
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr));
    // Holds the room in the buffer on the way in and the bytes written on the way out, hence the
    // check for 32 afterwards.
    size_t len = 32;
    QByteArray out(32, '\0');
    if (EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_derive_set_peer(ctx.get(), peer) <= 0
        || EVP_PKEY_derive(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &len) <= 0 || len != 32)
        return {};
    return out;
}

QByteArray md5Hex(const QByteArray &data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), size_t(data.size()), digest, &len, EVP_md5(), nullptr);
    return QByteArray(reinterpret_cast<const char *>(digest), int(len)).toHex();
}

// ---- JSON helpers -----------------------------------------------------------------------------

QByteArray dump(const Json &j)
{
    // Bytes that are not valid UTF-8 are replaced; the library's default would throw. Texts taken
    // from a request may contain such bytes.
    return QByteArray::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<Json> parse(const QByteArray &text)
{
    try {
        // A parse error becomes an empty optional, so that a broken request is handled as a
        // violation and no exception leaves the request handler.
        return Json::parse(text.toStdString());
    } catch (...) {
        return std::nullopt;
    }
}

// The text a field is signed as: texts as they are, integers in decimal.
QString signText(const Json &v)
{
    // The text "5" and the number 5 both give 5, so they sign alike. Null gives an empty text;
    // booleans, arrays and objects give their compact JSON.
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (v.is_null())
        return {};
    return QString::fromStdString(v.dump());
}

QByteArray b64u(const QByteArray &bytes, bool padded = false)
{
    return bytes.toBase64(padded ? QByteArray::Base64UrlEncoding
                                 : QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Decodes strictly: a value that is no text, or one with a character outside the URL alphabet,
// gives an empty optional, where Qt's default would skip such characters.
std::optional<QByteArray> fromB64u(const Json &v)
{
    if (!v.is_string())
        return std::nullopt;
    auto r = QByteArray::fromBase64Encoding(QByteArray::fromStdString(v.get<std::string>()),
                                            QByteArray::Base64UrlEncoding
                                                | QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return std::nullopt;
    return *r;
}

// Lists the keys in the object's own iteration order. The callers compare the result with a fixed
// list, so a different order counts as a difference. Anything but an object gives an empty list.
QStringList keysOf(const Json &object)
{
    QStringList out;
    if (object.is_object())
        for (const auto &item : object.items())
            out.append(QString::fromStdString(item.key()));
    return out;
}

// Splits a multipart body at its boundary. Stops at the closing delimiter or at the first part
// that is cut short, and answers the parts found up to there.
QList<MultipartItem> parseMultipart(const RecordedRequest &request)
{
    QList<MultipartItem> parts;
    const QByteArray type = request.header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return parts;
    // Skips the nine characters of "boundary=". The value may be quoted: for "abc" in quotes the
    // closing quote is at 4, so three characters from position 1 are taken.
    QByteArray boundary = type.mid(at + 9);
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    const QByteArray delimiter = "--" + boundary;
    const QByteArray &body = request.body;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // Two dashes right after the delimiter mark the end of the whole body.
        if (body.mid(pos, 2) == "--")
            break;
        pos += 2; // CRLF
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        // The line break before a delimiter belongs to the delimiter, so it is part of the search
        // text. Data that ends in a line break of its own keeps it.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headerEnd);
        if (headerEnd < 0 || next < 0)
            break;
        MultipartItem item;
        item.headers = body.mid(pos, headerEnd - pos);
        item.data = body.mid(headerEnd + 4, next - headerEnd - 4);
        static const QRegularExpression name(QStringLiteral("name=\"([^\"]*)\""));
        static const QRegularExpression file(QStringLiteral("filename=\"([^\"]*)\""));
        const QString headers = QString::fromUtf8(item.headers);
        const auto fileMatch = file.match(headers);
        if (fileMatch.hasMatch())
            item.fileName = fileMatch.captured(1).toUtf8();
        // "name=" also occurs inside "filename="; the first match that is not preceded by "file".
        auto it = name.globalMatch(headers);
        while (it.hasNext()) {
            const auto m = it.next();
            if (m.capturedStart() >= 4 && headers.mid(m.capturedStart() - 4, 4) == QLatin1String("file"))
                continue;
            item.name = m.captured(1).toUtf8();
            break;
        }
        parts.append(item);
        // Steps over that line break to the dashes of the next delimiter, where the loop expects
        // to start.
        pos = next + 2;
    }
    return parts;
}

Reply jsonReply(const Json &j, int status = 200)
{
    return Reply::json(dump(j), status);
}

} // namespace

// ---- public helpers ---------------------------------------------------------------------------

QStringList BackendCall::keys() const
{
    return keysOf(fields);
}

// An absent field and one that is null both answer an empty text; look into fields to tell them
// apart.
QString BackendCall::text(const std::string &key) const
{
    if (!fields.is_object() || !fields.contains(key))
        return {};
    return signText(fields.at(key));
}

// Fills the envelope and leaves raw unset, so handleApi seals the answer if the request was
// sealed.
ActReply ActReply::code(int code, Json msg)
{
    ActReply r;
    r.envelope = Json::object();
    r.envelope["code"] = code;
    r.envelope["msg"] = std::move(msg);
    return r;
}

ActReply ActReply::envelopeOf(Json envelope)
{
    ActReply r;
    r.envelope = std::move(envelope);
    return r;
}

// Sets raw, which goes out exactly as given, even in answer to a sealed request.
ActReply ActReply::body(QByteArray body, int status)
{
    ActReply r;
    r.raw = Reply::text(std::move(body), status);
    return r;
}

ActReply ActReply::http(Reply reply)
{
    ActReply r;
    r.raw = std::move(reply);
    return r;
}

// Defined here so that the OpenSSL key type stays within this source file.
struct FakeBackend::KeyPair
{
    PkeyPtr key;
};

// Takes the labels and the secret from the build's own settings, so that keys and signs match
// those of an application built with the same ones. The RC4 key is not set here.
FakeBackend::Config FakeBackend::buildConfig()
{
    Config c;
    c.appId = QString::fromUtf8(vorlu::build::appId);
    c.secret = vorlu::build::signSecret;
    c.channelRequestLabel = vorlu::build::channelRequestLabel;
    c.channelResponseLabel = vorlu::build::channelResponseLabel;
    c.uploadMarker = vorlu::build::uploadMarker;
    c.boxSaltLabel = vorlu::build::boxSaltLabel;
    c.boxInfoLabel = vorlu::build::boxInfoLabel;
    c.boxRequestAad = vorlu::build::boxRequestAad;
    c.boxReplyAad = vorlu::build::boxReplyAad;
    return c;
}

FakeBackend::FakeBackend(Config config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_key(std::make_unique<KeyPair>())
{
    // Each backend makes a new key pair, so a public key fetched from an earlier instance does not
    // work with this one.
    m_key->key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    m_box = Json::object();
    m_box["f"] = "vorlu3";
    m_box["s"] = Json::array();
    m_box["l"] = Json::array();
    setIni(Json::object());
    setHomeAd(Json::array());
    // The false has handleApi answer this act without a valid sign.
    addAct(
        QStringLiteral("heartbeat"), [](const BackendCall &) { return ActReply::ok("ok"); }, false);
    addAct(
        QStringLiteral("crashlog"), [](const BackendCall &) { return ActReply::ok("ok"); }, false);
    installAccountActs();
}

// Plausible answers of the account acts (tests replace them per case with addAct).
void FakeBackend::installAccountActs()
{
    const Json info{{"id", "1"}, {"name", "demo"}, {"pic", ""}, {"fen", "10"}};
    // Makes a handler that holds a copy of the message and gives the same answer whatever the call
    // contains.
    const auto ok = [](Json msg) { return [msg](const BackendCall &) { return ActReply::ok(msg); }; };
    addAct(QStringLiteral("notice"), ok(Json::array({Json{{"title", "Vorlu"}, {"content", "demo notice"}}})));
    addAct(QStringLiteral("user_logon"), ok(Json{{"token", "demo-token"}, {"info", info}}));
    addAct(QStringLiteral("user_reg"), ok("ok"));
    addAct(QStringLiteral("user_state"), ok("ok"));
    addAct(QStringLiteral("get_info"), ok(info));
    addAct(QStringLiteral("fav_add"), ok("ok"));
    addAct(QStringLiteral("fav_del"), ok("ok"));
    addAct(QStringLiteral("fav_merge"), ok(Json::array()));
    addAct(QStringLiteral("msg_add"), ok("ok"));
    addAct(QStringLiteral("msg_list"), ok(Json::array()));
    addAct(QStringLiteral("get_clock"), ok("ok"));
    addAct(QStringLiteral("clock"), ok("ok"));
    addAct(QStringLiteral("alter_name"), ok("ok"));
    addAct(QStringLiteral("upic"), ok("ok"));
}

// Must stand here, where KeyPair is complete: destroying the unique_ptr needs its definition.
FakeBackend::~FakeBackend() = default;

// The routes keep a bare pointer to this object, so the backend must outlive the serving of
// requests. The box is reachable both at its fixed path and under the /box/ prefix.
void FakeBackend::attach(TestHttpServer &server)
{
    server.route("/api.php", [this](const RecordedRequest &r) { return handleApi(r); });
    server.route("/qr.php", [this](const RecordedRequest &r) { return handleQr(r); });
    server.route("/js/index.json", [this](const RecordedRequest &r) { return handleBox(r); });
    server.routePrefix("/box/", [this](const RecordedRequest &r) { return handleBox(r); });
}

// A second handler for the same act replaces the first, which is how installDemo puts its own
// answers in place of the constructor's.
void FakeBackend::addAct(const QString &act, ActHandler handler, bool signedAct)
{
    m_acts.insert(act, Act{std::move(handler), signedAct});
}

QList<BackendCall> FakeBackend::calls(const QString &act) const
{
    QList<BackendCall> out;
    for (const auto &c : m_calls)
        if (c.act == act)
            out.append(c);
    return out;
}

// Forgets what was recorded. Handlers, faults, the key pair and the contents served stay as they
// are.
void FakeBackend::clearLog()
{
    m_calls.clear();
    m_boxRequests.clear();
    m_violations.clear();
    m_keyRequests = 0;
}

// The uncompressed point: a 0x04 byte, then 32 bytes each for X and Y, 65 in total.
QByteArray FakeBackend::publicKey() const
{
    QByteArray out(65, '\0');
    size_t len = 0;
    EVP_PKEY_get_octet_string_param(m_key->key.get(), OSSL_PKEY_PARAM_PUB_KEY,
                                    reinterpret_cast<unsigned char *>(out.data()), 65, &len);
    out.truncate(int(len));
    return out;
}

QByteArray FakeBackend::privateScalar() const
{
    BIGNUM *bn = nullptr;
    EVP_PKEY_get_bn_param(m_key->key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &bn);
    QByteArray out(32, '\0');
    // Pads with leading zeros, so a small scalar also fills 32 bytes.
    BN_bn2binpad(bn, reinterpret_cast<unsigned char *>(out.data()), 32);
    BN_clear_free(bn);
    return out;
}

// RC4 is its own inverse, so the same call encrypts and decrypts. The key must not be empty, as
// its bytes are picked modulo its length.
QByteArray FakeBackend::rc4(const QByteArray &key, const QByteArray &data)
{
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        // The cast matters because char may be signed: a key byte of 0x80 or more would otherwise
        // count as negative and could push j below zero.
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) % 256;
        std::swap(s[i], s[j]);
    }
    QByteArray out = data;
    for (int k = 0, i = 0, j = 0; k < out.size(); ++k) {
        i = (i + 1) % 256;
        j = (j + s[i]) % 256;
        std::swap(s[i], s[j]);
        out[k] = char(static_cast<unsigned char>(out[k]) ^ s[(s[i] + s[j]) % 256]);
    }
    return out;
}

QByteArray FakeBackend::rc4Hex(const QByteArray &plain, bool upper) const
{
    const QByteArray hex = rc4(m_config.rc4Key, plain).toHex();
    return upper ? hex.toUpper() : hex;
}

// Joins key=value& for the fields in the object's order, leaves out sign, app and act, appends the
// secret and takes the MD5 in hex. With an id of 5 as the one signed field, the hashed text is
// "id=5&" followed by the secret. Reordering the fields changes the result.
QString FakeBackend::expectedSign(const Json &fields) const
{
    QByteArray text;
    for (const auto &item : fields.items()) {
        if (item.key() == "sign" || item.key() == "app" || item.key() == "act")
            continue;
        text += QByteArray::fromStdString(item.key()) + '=' + signText(item.value()).toUtf8() + '&';
    }
    return QString::fromLatin1(md5Hex(text + m_config.secret));
}

// Builds the answer once and serves it until the next call. The two hex forms encrypt the whole
// envelope and send it as a raw body, so it is not sealed again. The text form wraps the encrypted
// envelope as msg in a second, readable one, so the code 200 appears both outside and inside.
void FakeBackend::setIni(Json config, IniForm form)
{
    m_ini = config;
    Json envelope = Json::object();
    envelope["code"] = 200;
    envelope["msg"] = config;
    ActReply reply;
    switch (form) {
    case IniForm::Plain:
        reply = ActReply::envelopeOf(envelope);
        break;
    case IniForm::HexLower:
    case IniForm::HexUpper:
        reply = ActReply::body(rc4Hex(dump(envelope), form == IniForm::HexUpper));
        break;
    case IniForm::MsgText: {
        Json outer = Json::object();
        outer["code"] = 200;
        outer["msg"] = rc4Hex(dump(envelope)).toStdString();
        reply = ActReply::envelopeOf(outer);
        break;
    }
    }
    addAct(
        QStringLiteral("ini"), [reply](const BackendCall &) { return reply; }, false);
}

// With hex set, the whole envelope goes out RC4-encrypted as a raw body; otherwise it is an
// ordinary envelope that may be sealed.
void FakeBackend::setHomeAd(Json banners, int code, bool hex)
{
    const ActReply envelope = ActReply::code(code, std::move(banners));
    const ActReply reply = hex ? ActReply::body(rc4Hex(dump(envelope.envelope))) : envelope;
    addAct(
        QStringLiteral("homead"), [reply](const BackendCall &) { return reply; }, false);
}

// ---- the key act and the sealed channel -------------------------------------------------------

Reply FakeBackend::keyReply()
{
    QByteArray pub = publicKey();
    switch (m_keyFault) {
    case KeyFault::Pub64:
        // Leaves 64 bytes, one fewer than an uncompressed point has.
        pub.chop(1);
        break;
    case KeyFault::Pub66:
        pub.append('\x01');
        break;
    case KeyFault::NotUncompressed:
        // 0x02 announces a compressed point, while the length stays at 65, so prefix and size
        // contradict each other.
        pub[0] = 0x02;
        break;
    case KeyFault::OffCurve:
        // Flips the lowest bit of Y: length and prefix stay right, and only a check against the
        // curve equation notices.
        pub[64] = char(pub[64] ^ 0x01);
        break;
    case KeyFault::Malformed:
        return Reply::json("{\"code\":200,\"msg\":{\"e\":3,");
    case KeyFault::Status500:
        return Reply::json("{\"code\":500}", 500);
    case KeyFault::Hang:
        return Reply::withFault(Fault::Hang);
    // The remaining faults change the JSON around the key and are applied below.
    default:
        break;
    }
    Json msg = Json::object();
    msg["e"] = 3;
    if (m_keyFault == KeyFault::TextE)
        msg["e"] = "3";
    msg["pub"] = pub.toBase64().toStdString();
    Json reply = Json::object();
    reply["code"] = m_keyFault == KeyFault::WrongCode ? 500 : 200;
    reply["msg"] = msg;
    if (m_keyFault == KeyFault::MsgNotObject)
        reply["msg"] = "key";
    return jsonReply(reply);
}

Reply FakeBackend::sealReply(const Json &envelope, const QByteArray &responseKey, const QByteArray &aad)
{
    // Answers in the clear although the request was sealed.
    if (m_sealFault == SealFault::Plain)
        return jsonReply(envelope);
    const QByteArray iv = random(12);
    QByteArray cipher, tag;
    gcmSeal(responseKey, iv, dump(envelope), aad, cipher, tag);
    if (m_sealFault == SealFault::FlippedTag)
        tag[15] = char(tag[15] ^ 0x01);
    // The layout is 12 bytes of nonce, the ciphertext, then 16 bytes of tag, the same as handleApi
    // expects of a request.
    QByteArray d = iv + cipher + tag;
    if (m_sealFault == SealFault::ShortD)
        d = d.left(27);
    Json body = Json::object();
    body["e"] = 3;
    if (m_sealFault == SealFault::TextE)
        body["e"] = "3";
    body["d"] = d.toBase64().toStdString();
    QByteArray text = dump(body);
    // JSON allows white space in front, so the text still parses; a check of the very first byte
    // for a brace would fail.
    if (m_sealFault == SealFault::LeadingSpace)
        text.prepend(" \n\t");
    return Reply::json(text);
}

Reply FakeBackend::handleApi(const RecordedRequest &request)
{
    const auto query = request.queryItems();
    QString act;
    // If act occurs more than once, the last one counts.
    for (const auto &[k, v] : query)
        if (k == QLatin1String("act"))
            act = v;
    if (query.size() < 2 || query[0].first != QLatin1String("act") || query[1].first != QLatin1String("app"))
        violation(QStringLiteral("%1: the query does not start with act, app").arg(act));
    // Answered before a BackendCall is made, so key requests are counted in m_keyRequests and do
    // not appear in calls(). The answer is not sealed, as the client needs this key before it can
    // seal.
    if (act == QLatin1String("key")) {
        ++m_keyRequests;
        if (request.method != "GET" || query.size() != 2)
            violation(QStringLiteral("key: not a GET with exactly act and app"));
        return keyReply();
    }

    BackendCall call;
    call.path = request.path;
    call.act = act;
    call.raw = request;
    const bool multipart = request.header("Content-Type").startsWith("multipart/");
    const auto form = multipart ? QList<QPair<QString, QString>>() : request.formItems();
    QByteArray responseKey, aad;

    // The name of the first form field alone decides that a request is sealed. Whether its value
    // and the other fields are right is checked afterwards and only recorded.
    const bool sealed = request.method == "POST" && !form.isEmpty() && form[0].first == QLatin1String("e");
    if (sealed) {
        call.sealed = true;
        if (query.size() != 2)
            violation(QStringLiteral("%1: the sealed query carries more than act and app").arg(act));
        if (form.size() != 3 || form[0] != qMakePair(QStringLiteral("e"), QStringLiteral("3"))
            || form[1].first != QLatin1String("p") || form[2].first != QLatin1String("d"))
            violation(QStringLiteral("%1: the sealed form is not e=3, p, d").arg(act));
        const QByteArray p = QByteArray::fromBase64(form.value(1).second.toLatin1());
        const QByteArray d = QByteArray::fromBase64(form.value(2).second.toLatin1());
        // Only a 65-byte point is tried; for the rest the shared secret stays empty and the
        // request counts as not opened.
        PkeyPtr peer = p.size() == 65 ? peerKey(p) : PkeyPtr();
        const QByteArray shared = peer ? ecdh(m_key->key.get(), peer.get()) : QByteArray();
        std::optional<QByteArray> plain;
        if (!shared.isEmpty() && d.size() >= 28) {
            const QByteArray requestKey = hkdf(shared, m_config.secret, m_config.channelRequestLabel);
            // For a d of 33 bytes this takes 12 as nonce, 5 as ciphertext and the last 16 as tag.
            // The client's point serves as additional data, so a message cannot be paired with
            // another point.
            plain = gcmOpen(requestKey, d.left(12), d.mid(12, d.size() - 28), d.right(16), p);
            // Both keys come from the same shared secret and differ by their label. This one and
            // the point are kept for sealing the answer.
            responseKey = hkdf(shared, m_config.secret, m_config.channelResponseLabel);
            aad = p;
        }
        const auto object = plain ? parse(*plain) : std::nullopt;
        // Logged before the fields are filled in, and answered in the clear without asking a
        // handler.
        if (!object || !object->is_object()) {
            violation(QStringLiteral("%1: the sealed request does not open").arg(act));
            m_calls.append(call);
            return jsonReply(Json{{"code", 400}, {"msg", "bad sealed request"}});
        }
        call.plaintext = *object;
        const Json &o = *object;
        // The order of the keys is compared as well as their names.
        if (keysOf(o) != QStringList{"act", "app", "t", "n", "params"})
            violation(QStringLiteral("%1: sealed plaintext keys are %2").arg(act, keysOf(o).join(u',')));
        // The type is checked first because reading a number as a text would throw; the same holds
        // for the app and n checks below.
        if (!o.value("act", Json()).is_string() || QString::fromStdString(o.value("act", "")) != act)
            violation(QStringLiteral("%1: sealed act differs from the query").arg(act));
        if (!o.value("app", Json()).is_number_integer()
            || QString::number(o.value("app", 0LL)) != m_config.appId)
            violation(QStringLiteral("%1: sealed app is not the number %2").arg(act, m_config.appId));
        if (!o.value("t", Json()).is_number_integer())
            violation(QStringLiteral("%1: sealed t is not an integer").arg(act));
        static const QRegularExpression nonce(QStringLiteral("^[0-9a-f]{32}$"));
        if (!o.value("n", Json()).is_string()
            || !nonce.match(QString::fromStdString(o.value("n", ""))).hasMatch())
            violation(QStringLiteral("%1: sealed n is not 32 lower-case hex digits").arg(act));
        if (!o.value("params", Json()).is_object())
            violation(QStringLiteral("%1: sealed params is not an object").arg(act));
        else
            call.fields = o.at("params");
    } else {
        // Query fields go in first, then multipart texts, then form fields; a later one overwrites
        // an earlier one of the same name.
        for (const auto &[k, v] : query)
            if (k != QLatin1String("act") && k != QLatin1String("app"))
                call.fields[k.toStdString()] = v.toStdString();
        if (multipart) {
            call.parts = parseMultipart(request);
            // A part with a file name stays out of the fields and therefore out of the sign; it
            // can be found in parts.
            for (const auto &part : std::as_const(call.parts))
                if (!part.fileName)
                    call.fields[part.name.toStdString()] = part.data.toStdString();
        }
        for (const auto &[k, v] : form)
            call.fields[k.toStdString()] = v.toStdString();
    }

    if (act == QLatin1String("upic") && call.text("upt") != QString::fromUtf8(m_config.uploadMarker))
        violation(QStringLiteral("upic: upt is not the upload marker"));
    if (call.fields.contains("sign")) {
        // In a sealed call the sign is looked for in params, and what it covers is params without
        // the three keys expectedSign leaves out.
        call.hasSign = true;
        call.signatureOk = signText(call.fields.at("sign")) == expectedSign(call.fields);
    }
    // Logged before the handler runs, so calls refused for their act or sign are on record too,
    // and a handler that asks calls() finds its own.
    m_calls.append(call);

    ActReply reply;
    const auto it = m_acts.constFind(act);
    // The codes 404 and 401 are in the envelope; the HTTP status of these answers is 200.
    if (it == m_acts.constEnd())
        reply = ActReply::code(404, "unknown act");
    else if (it->signedAct && !call.signatureOk)
        reply = ActReply::code(401, "sign error");
    else
        reply = it->handler(call);

    if (reply.raw)
        return *reply.raw;
    if (sealed)
        return sealReply(reply.envelope, responseKey, aad);
    return jsonReply(reply.envelope);
}

// ---- QR login ---------------------------------------------------------------------------------

Reply FakeBackend::handleQr(const RecordedRequest &request)
{
    BackendCall call;
    call.path = request.path;
    // Login calls have their act in a different query item, but share the log with the api calls,
    // so calls("create") finds them. No sign is checked here.
    call.act = request.queryValue(QStringLiteral("a"));
    call.raw = request;
    for (const auto &[k, v] : request.queryItems())
        call.fields[k.toStdString()] = v.toStdString();
    m_calls.append(call);
    if (m_qrHandler) {
        ActReply reply = m_qrHandler(call);
        return reply.raw ? *reply.raw : jsonReply(reply.envelope);
    }
    if (call.act == QLatin1String("create"))
        return jsonReply(
            Json{{"code", 200}, {"token", "qr-token"}, {"url", "https://example.invalid/qr/qr-token"}});
    // Without a handler of its own, every other call answers status 0, so polling never gets
    // further; installDemo sets a handler that does.
    return jsonReply(Json{{"code", 200}, {"status", 0}});
}

// ---- the source box ---------------------------------------------------------------------------

QByteArray FakeBackend::boxKey() const
{
    // Derived from the secret and two labels with no key exchange, so it is the same for every
    // request and both directions; the label in the additional data tells request from reply.
    return hkdf(m_config.secret, m_config.boxSaltLabel, m_config.boxInfoLabel);
}

// For a ts of 1700000000 the result is 3|label|1700000000. It ties the version, the direction and
// the time to the tag, so a change to the ts in the envelope makes opening fail.
static QByteArray boxAad(const QByteArray &label, qint64 ts)
{
    return "3|" + label + "|" + QByteArray::number(ts);
}

Json FakeBackend::sealBox(const Json &plain, qint64 ts, const QByteArray &label) const
{
    const QByteArray iv = random(12);
    QByteArray cipher, tag;
    gcmSeal(boxKey(), iv, dump(plain), boxAad(label, ts), cipher, tag);
    Json env = Json::object();
    env["v"] = 3;
    env["iv"] = b64u(iv).toStdString();
    env["ct"] = b64u(cipher).toStdString();
    env["tag"] = b64u(tag).toStdString();
    env["ts"] = ts;
    return env;
}

std::optional<Json> FakeBackend::openBox(const Json &envelope, const QByteArray &label) const
{
    // The integer check has to come with the comparison, since the JSON library holds 3.0 equal to
    // 3. The ts must be a positive integer, as it goes into the additional data.
    if (!envelope.is_object() || !envelope.value("v", Json()).is_number_integer() || envelope.at("v") != 3
        || !envelope.value("ts", Json()).is_number_integer() || envelope.at("ts").get<qint64>() <= 0)
        return std::nullopt;
    // An absent entry is read as null, which fromB64u refuses like other values that are no text.
    const auto iv = fromB64u(envelope.value("iv", Json()));
    const auto ct = fromB64u(envelope.value("ct", Json()));
    const auto tag = fromB64u(envelope.value("tag", Json()));
    if (!iv || !ct || !tag || iv->size() != 12 || tag->size() != 16)
        return std::nullopt;
    const auto plain = gcmOpen(boxKey(), *iv, *ct, *tag, boxAad(label, envelope.at("ts").get<qint64>()));
    if (!plain)
        return std::nullopt;
    auto object = parse(*plain);
    if (!object || !object->is_object())
        return std::nullopt;
    return object;
}

Reply FakeBackend::handleBox(const RecordedRequest &request)
{
    const auto envelope = parse(request.body.trimmed());
    const auto plain = envelope ? openBox(*envelope, m_config.boxRequestAad) : std::nullopt;
    // Only requests that open are added to m_boxRequests; the rest get HTTP status 400 and a
    // violation.
    if (!plain) {
        violation(QStringLiteral("box: the request does not open"));
        return jsonReply(Json{{"e", "bad request"}}, 400);
    }
    m_boxRequests.append(*plain);
    const QStringList keys = keysOf(*plain);
    // did may be left out; the others must be present and in this order.
    if (keys != QStringList{"f", "q", "did", "pv", "pl"} && keys != QStringList{"f", "q", "pv", "pl"})
        violation(QStringLiteral("box: request keys are %1").arg(keys.join(u',')));
    if (plain->value("f", "") != "vorlu3" || plain->value("q", "") != "cfg"
        || plain->value("pl", "") != "windows")
        violation(QStringLiteral("box: request values are wrong"));
    if (request.header("Content-Type") != "application/json" || request.header("User-Agent") != "vorlutv")
        violation(QStringLiteral("box: headers are wrong"));

    // Works on a copy, so a fault changes this answer and leaves the stored box alone. The wrong
    // marker is put in before sealing: that reply opens properly and fails on its content. The
    // faults below act on the finished envelope.
    Json box = m_box;
    if (m_boxFault == BoxFault::WrongMarker)
        box["f"] = "vorlu2";
    const qint64 ts = QDateTime::currentSecsSinceEpoch();
    Json reply = sealBox(box, ts, m_config.boxReplyAad);
    int status = 200;
    switch (m_boxFault) {
    case BoxFault::ErrorE:
        reply["e"] = "denied";
        break;
    case BoxFault::Status404:
        status = 404;
        break;
    case BoxFault::Status500:
        status = 500;
        break;
    case BoxFault::Html:
        return Reply::text("<html><body>502 Bad Gateway</body></html>", 200, "text/html");
    case BoxFault::VText:
        reply["v"] = "3";
        break;
    case BoxFault::VReal:
        // Equal to 3 in value but written as a real number, for a reader that insists on an
        // integer.
        reply["v"] = 3.0;
        break;
    case BoxFault::TsZero:
        reply["ts"] = 0;
        break;
    case BoxFault::TsMissing:
        reply.erase("ts");
        break;
    case BoxFault::Iv16:
        reply["iv"] = b64u(random(16)).toStdString();
        break;
    case BoxFault::Tag12:
        reply["tag"] = b64u(fromB64u(reply["tag"])->left(12)).toStdString();
        break;
    case BoxFault::Padded:
        // Changes only the spelling of the base64, not the bytes: a 16-byte tag gains two padding
        // signs, while a 12-byte nonce needs none and looks the same.
        for (const char *k : {"iv", "ct", "tag"})
            reply[k] = b64u(*fromB64u(reply[k]), true).toStdString();
        break;
    case BoxFault::FlippedTag: {
        QByteArray tag = *fromB64u(reply["tag"]);
        tag[0] = char(tag[0] ^ 0x80);
        reply["tag"] = b64u(tag).toStdString();
        break;
    }
    default:
        break;
    }
    QByteArray text = dump(reply);
    if (m_boxFault == BoxFault::LeadingSpace)
        text.prepend("\r\n  ");
    return Reply::json(text, status);
}

// ---- demo content -----------------------------------------------------------------------------

void FakeBackend::installDemo(const QString &baseUrl)
{
    Json ini = Json::object();
    // Leads the client to the path where attach() serves the box; the /demo/ addresses further
    // down have no route there.
    ini["app_json"] = (baseUrl + QStringLiteral("/js/index.json")).toStdString();
    ini["ui_startad"] = demo::splashStartImageUrl(baseUrl).toStdString();
    ini["ui_logo"] = demo::splashLogoUrl(baseUrl).toStdString();
    ini["app_about"] = "VorluTV demo backend";
    ini["ui_kefu"] = "demo@example.invalid";
    setIni(ini);
    Json banner = Json::object();
    banner["title"] = "VorluTV";
    banner["pic"] = "";
    banner["url"] = "";
    setHomeAd(Json::array({banner}));
    Json site = Json::object();
    site["key"] = "demo";
    site["name"] = "Demo";
    site["type"] = 1;
    site["api"] = (baseUrl + QStringLiteral("/demo/config.json")).toStdString();
    site["searchable"] = 1;
    Json live = Json::object();
    live["name"] = "Demo";
    live["url"] = (baseUrl + QStringLiteral("/demo/live.txt")).toStdString();
    Json box = Json::object();
    box["f"] = "vorlu3";
    box["s"] = Json::array({site});
    box["l"] = Json::array({live});
    setBox(box);
    // Shared because the handler lives on after this function and counts across calls.
    auto polls = std::make_shared<int>(0);
    setQrHandler([polls](const BackendCall &call) {
        if (call.act == QLatin1String("create")) {
            *polls = 0;
            return ActReply::envelopeOf(
                Json{{"code", 200}, {"token", "demo-qr"}, {"url", "https://example.invalid/qr/demo-qr"}});
        }
        // Polls one and two after a create answer status 0; the third and later ones answer status
        // 1 with the token, until another create resets the count.
        if (++*polls < 3)
            return ActReply::envelopeOf(Json{{"code", 200}, {"status", 0}});
        Json info = Json{{"id", "1"}, {"name", "demo"}, {"pic", ""}, {"fen", "0"}};
        return ActReply::envelopeOf(
            Json{{"code", 200}, {"status", 1}, {"msg", Json{{"token", "demo-token"}, {"info", info}}}});
    });
    installDemoFavourites();
}

// Each user's favourites (by token), kept as a backend keeps them: the merge answers the union
// of what the client sent (its entries first) and what is held, one entry per vod_id.
void FakeBackend::installDemoFavourites()
{
    // The three handlers share this table and keep it alive. It starts empty, so installing again
    // forgets earlier favourites.
    auto held = std::make_shared<QHash<QString, Json>>();
    // The number 7 and the text "7" give the same id. A record without vod_id gives an empty one,
    // which the merge drops.
    const auto idOf = [](const Json &record) {
        const auto it = record.find("vod_id");
        return it == record.end() ? std::string() : it->is_string() ? it->get<std::string>() : it->dump();
    };
    addAct(QStringLiteral("fav_merge"), [held, idOf](const BackendCall &call) {
        const QString token = call.text("token");
        // Parsing does not throw here: a malformed list yields a discarded value that is no array,
        // and the merge then answers just what is held.
        Json sent = Json::parse(call.text("favs").toStdString(), nullptr, false);
        Json merged = Json::array();
        std::set<std::string> seen;
        // The first record of an id wins. With 5 and 7 sent and 7 and 9 held, the result is 5, 7,
        // 9, where 7 is the client's record.
        const auto keep = [&](Json record) {
            const std::string id = idOf(record);
            if (id.empty() || !seen.insert(id).second)
                return;
            merged.push_back(std::move(record));
        };
        if (sent.is_array()) {
            for (const Json &local : sent) {
                if (!local.is_object())
                    continue;
                // The client's records use other key names than the held ones, so they are
                // translated; a missing key becomes an empty text.
                const auto field = [&local](const char *key) {
                    const auto it = local.find(key);
                    return it == local.end() ? Json("") : *it;
                };
                keep(Json{{"vod_id", field("vodId")},
                          {"vod_name", field("vodName")},
                          {"vod_pic", field("vodPic")},
                          {"source_api_url", field("sourceApiUrl")},
                          {"source_name", field("sourceName")},
                          {"add_time", field("addTime")}});
            }
        }
        for (const Json &record : held->value(token, Json::array()))
            keep(record);
        // Kept as the new list, so a merge also adds the client's entries for good, and the next
        // one starts from them.
        held->insert(token, merged);
        return ActReply::ok(merged);
    });
    addAct(QStringLiteral("fav_add"), [held, idOf](const BackendCall &call) {
        const QString token = call.text("token");
        Json list = held->value(token, Json::array());
        Json record{{"vod_id", call.text("vod_id").toStdString()},
                    {"vod_name", call.text("vod_name").toStdString()},
                    {"vod_pic", call.text("vod_pic").toStdString()},
                    {"source_api_url", call.text("source_api_url").toStdString()},
                    {"source_name", call.text("source_name").toStdString()},
                    {"add_time", QDateTime::currentSecsSinceEpoch()}};
        // The new record goes in front and an older one with the same id is left out, so adding a
        // favourite again moves it to the top with a new time.
        Json updated = Json::array({record});
        for (const Json &r : list) {
            if (idOf(r) != idOf(record))
                updated.push_back(r);
        }
        held->insert(token, updated);
        return ActReply::ok("ok");
    });
    // Removing an id that is not held changes nothing in the list and still answers ok.
    addAct(QStringLiteral("fav_del"), [held, idOf](const BackendCall &call) {
        const QString token = call.text("token");
        const std::string id = call.text("vod_id").toStdString();
        Json updated = Json::array();
        for (const Json &r : held->value(token, Json::array())) {
            if (idOf(r) != id)
                updated.push_back(r);
        }
        held->insert(token, updated);
        return ActReply::ok("ok");
    });
}

} // namespace vorlu::test
