// The server side of the system's own backend for tests and the demo backend: "/api.php" with
// the key act, the signature check over the fields in wire order, the sealed channel in both
// directions, the start-up configuration and banners in all their forms, the account acts,
// "/qr.php", the heartbeat, the crash log and the encrypted source box, with fault modes.
// Its cryptography is OpenSSL used directly, written apart from the application's, so the two
// cannot share one misreading. Attaches to a TestHttpServer; lives on its thread.
#pragma once

#include "test_http_server.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

namespace vorlu::test {

using Json = nlohmann::ordered_json;

// One part of a multipart body as the backend parsed it.
struct MultipartItem
{
    QByteArray headers; // the part's header lines as sent
    QByteArray name;
    std::optional<QByteArray> fileName;
    QByteArray data;
};

// One call as the backend understood it.
struct BackendCall
{
    QByteArray path;              // "/api.php", "/qr.php" or the box path
    QString act;                  // query `act` (`a` on "/qr.php")
    bool sealed = false;          // arrived through the sealed channel
    Json fields = Json::object(); // parameters in wire order: sealed `params`, else query + form
    Json plaintext;               // the opened sealed plaintext (sealed calls)
    bool hasSign = false;
    bool signatureOk = false;   // `sign` equals MD5 over the fields in wire order + secret
    QList<MultipartItem> parts; // multipart bodies: every part in order
    RecordedRequest raw;

    QStringList keys() const;                   // field names in order
    QString text(const std::string &key) const; // a field's text form ("" when absent)
};

// What an act answers.
struct ActReply
{
    Json envelope;            // {code, msg}: sealed when the call was sealed
    std::optional<Reply> raw; // sent exactly as given (never sealed)

    static ActReply ok(Json msg) { return code(200, std::move(msg)); }
    static ActReply code(int code, Json msg);
    static ActReply envelopeOf(Json envelope);
    static ActReply body(QByteArray body, int status = 200); // plain text, never sealed
    static ActReply http(Reply reply);
};

enum class KeyFault {
    None,
    Pub64,           // the key is 64 bytes
    Pub66,           // the key is 66 bytes
    NotUncompressed, // first byte 0x02 instead of 0x04
    OffCurve,        // 65 bytes, 0x04, but not a point of the curve
    TextE,           // `e` is the text "3"
    WrongCode,       // `code` 500 in a 200 answer
    MsgNotObject,    // `msg` is a text
    Malformed,       // not JSON
    Status500,       // HTTP 500
    Hang,            // never answers
};

enum class SealFault {
    None,
    TextE,        // `e` is the text "3"
    ShortD,       // `d` holds 27 bytes
    FlippedTag,   // one bit of the tag flipped
    LeadingSpace, // white space before "{" (still opens)
    Plain,        // the envelope is sent unsealed
};

enum class IniForm {
    Plain,    // {"code":200,"msg":{…}}
    HexLower, // the whole envelope RC4-encrypted, lower-case hex
    HexUpper, // the same, upper-case hex
    MsgText,  // {"code":200,"msg":"<RC4 hex of {"code":200,"msg":{…}}>"}
};

enum class BoxFault {
    None,
    ErrorE,    // {"e":"denied"}
    Status404, // a proper envelope with status 404
    Status500,
    Html,        // an HTML page
    WrongMarker, // the opened box's `f` is another marker
    VText,       // `v` as the text "3"
    VReal,       // `v` as 3.0
    TsZero,
    TsMissing,
    Iv16,   // a 16-byte IV
    Tag12,  // a 12-byte tag
    Padded, // base64url with "=" padding
    LeadingSpace,
    FlippedTag,
};

class FakeBackend : public QObject
{
public:
    struct Config
    {
        QString appId;
        QByteArray secret;
        QByteArray channelRequestLabel;
        QByteArray channelResponseLabel;
        QByteArray uploadMarker;
        QByteArray boxSaltLabel;
        QByteArray boxInfoLabel;
        QByteArray boxRequestAad;
        QByteArray boxReplyAad;
        QByteArray rc4Key = "127.0.0.1"; // the host part of the backend address
    };
    static Config buildConfig(); // the build's values (the demo defaults)

    using ActHandler = std::function<ActReply(const BackendCall &)>;

    explicit FakeBackend(Config config = buildConfig(), QObject *parent = nullptr);
    ~FakeBackend() override;

    // Installs "/api.php", "/qr.php" and the box paths ("/js/index.json", "/box/…") on `server`.
    void attach(TestHttpServer &server);
    // The demo content: a start-up configuration pointing at the box, banners, a box with a
    // placeholder configuration and a QR flow that logs in after a few polls.
    void installDemo(const QString &baseUrl);

    // Adds or replaces an act of "/api.php". Signed acts answer an error when `sign` is wrong.
    void addAct(const QString &act, ActHandler handler, bool signedAct = true);
    // Handler of "/qr.php" (by `a`), of the heartbeat and the crash log.
    void setQrHandler(ActHandler handler) { m_qrHandler = std::move(handler); }

    void setKeyFault(KeyFault fault) { m_keyFault = fault; }
    void setSealFault(SealFault fault) { m_sealFault = fault; }
    void setBoxFault(BoxFault fault) { m_boxFault = fault; }
    void setIni(Json config, IniForm form = IniForm::Plain);
    // The start-up configuration last set.
    Json ini() const { return m_ini; }
    void setHomeAd(Json banners, int code = 200, bool hex = false);
    void setBox(Json box) { m_box = std::move(box); }

    QList<BackendCall> calls() const { return m_calls; }
    QList<BackendCall> calls(const QString &act) const;
    int callCount(const QString &act) const { return int(calls(act).size()); }
    int keyRequests() const { return m_keyRequests; }
    // Everything the backend found wrong in a request (query order, sealed plaintext layout,
    // AAD, types); a correct client leaves it empty.
    QStringList violations() const { return m_violations; }
    void clearLog();

    // The backend's static P-256 key: public point (65 bytes) and private scalar (32 bytes).
    QByteArray publicKey() const;
    QByteArray privateScalar() const;

    // Helpers for tests and the demo.
    static QByteArray rc4(const QByteArray &key, const QByteArray &data);
    QByteArray rc4Hex(const QByteArray &plain, bool upper = false) const;
    QString expectedSign(const Json &fields) const;
    // The box key and the server's sealing/opening of box envelopes.
    QByteArray boxKey() const;
    Json sealBox(const Json &plain, qint64 ts, const QByteArray &label) const;
    std::optional<Json> openBox(const Json &envelope, const QByteArray &label) const;
    QList<Json> boxRequests() const { return m_boxRequests; }

private:
    void installDemoFavourites();
    void installAccountActs();
    Reply handleApi(const RecordedRequest &request);
    Reply handleQr(const RecordedRequest &request);
    Reply handleBox(const RecordedRequest &request);
    Reply keyReply();
    Reply sealReply(const Json &envelope, const QByteArray &responseKey, const QByteArray &aad);
    void violation(const QString &text) { m_violations.append(text); }

    struct Act
    {
        ActHandler handler;
        bool signedAct = true;
    };
    struct KeyPair;

    Config m_config;
    std::unique_ptr<KeyPair> m_key;
    QHash<QString, Act> m_acts;
    ActHandler m_qrHandler;
    KeyFault m_keyFault = KeyFault::None;
    SealFault m_sealFault = SealFault::None;
    BoxFault m_boxFault = BoxFault::None;
    Json m_box;
    Json m_ini = Json::object();
    QList<BackendCall> m_calls;
    QList<Json> m_boxRequests;
    QStringList m_violations;
    int m_keyRequests = 0;
};

} // namespace vorlu::test
