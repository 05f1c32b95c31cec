// The backend operations against the fake backend, plain and sealed: what each sends (field
// order and signature, checked at the fixture) and what each answers for every reply variant
// (codes, msg shapes, malformed JSON, a hang with its time-out, HTTP 500). None throws.
#include "account_answer_maps.h"
#include "backend_fixture.h"
#include "utils/http_client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTest>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// Runs each AuthService operation against canned backend replies and compares its answer with
// expected JSON. Most tests list Variant rows in a _data slot and pass the operation, made uniform
// by wrap, to check, which runs it once plain and once sealed on fresh fixtures and also inspects
// the request. The remaining tests send single requests, to examine values, optional fields, the
// multipart layout or the QR addresses. The records test covers the typed results, while the rows
// before it mostly cover the answer maps those results are read from.
const QByteArray kNet = "تور خاتالىقى: ";

// One reply variant of the backend.
struct Variant
{
    QByteArray body;
    // The defaults let a row give just a body and mean a normal HTTP 200 reply.
    int status = 200;
    // When this is set, body and status are not used: the fake accepts the request and never
    // answers.
    bool hang = false;
};

using Op = std::function<QCoro::Task<QVariant>(AuthService &)>;

// The general case stores the value as it is. Plain maps and lists go through here.
template<typename T>
QVariant toVariant(const T &value)
{
    return QVariant::fromValue(value);
}
// For an optional list this overload wins over the template. No value becomes an invalid QVariant,
// later JSON null, while an empty list stays a list. It must be declared before wrap, because
// argument-dependent lookup would not find it in this unnamed namespace.
QVariant toVariant(const std::optional<QVariantList> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// Hides the result type of an operation, so that check can handle maps, lists and optional lists
// alike.
template<typename T>
Op wrap(std::function<QCoro::Task<T>(AuthService &)> f)
{
    // The returned lambda is itself a coroutine and reads f from its closure after suspending. The
    // Op must therefore outlive the task; check keeps to this by waiting for the result before it
    // returns.
    return [f](AuthService &a) -> QCoro::Task<QVariant> {
        auto task = f(a);
        T value = co_await std::move(task);
        co_return toVariant(value);
    };
}

// Expected values: texts ending in "…" match by prefix.
bool matches(const QJsonValue &actual, const QJsonValue &expected, QString &why)
{
    // Used where the tail is a parser or network error text that may vary. "abc…" accepts every
    // string that starts with "abc"; the ellipsis itself is cut off before the comparison.
    if (expected.isString() && expected.toString().endsWith(QChar(0x2026))) {
        const QString prefix = expected.toString().chopped(1);
        if (actual.isString() && actual.toString().startsWith(prefix))
            return true;
        why = QStringLiteral("%1 does not start with %2").arg(actual.toString(), prefix);
        return false;
    }
    if (expected.isObject() && actual.isObject()) {
        const QJsonObject a = actual.toObject(), e = expected.toObject();
        // The key sets must be equal, so an unexpected extra field fails just like a missing one.
        // QJsonObject sorts its keys, so field order plays no part here.
        if (a.keys() != e.keys()) {
            why = QStringLiteral("keys %1 != %2").arg(a.keys().join(u','), e.keys().join(u','));
            return false;
        }
        // Recursion lets a prefix text sit inside a nested object. The first mismatch fills why
        // and stops the search.
        for (const QString &k : e.keys())
            if (!matches(a.value(k), e.value(k), why))
                return false;
        return true;
    }
    // Arrays are compared here as a whole, so an ellipsis inside an array is an ordinary character
    // and not a prefix mark.
    if (actual != expected) {
        // The values are wrapped in an array because QJsonDocument holds an object or an array at
        // its top, not a bare text or number.
        why = QStringLiteral("%1 != %2")
                  .arg(QString::fromUtf8(QJsonDocument(QJsonArray{actual}).toJson(QJsonDocument::Compact)),
                       QString::fromUtf8(QJsonDocument(QJsonArray{expected}).toJson(QJsonDocument::Compact)));
        return false;
    }
    return true;
}

// An invalid QVariant stands for "no answer" and becomes null. An empty list is valid and stays
// [], a difference the merge rows depend on.
QJsonValue toJson(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    return QJsonValue::fromVariant(v);
}

} // namespace

// Makes the local struct usable as a column type in the data tables.
Q_DECLARE_METATYPE(Variant)

class TstBackendOperations : public QObject
{
    Q_OBJECT

    // Adds the rows every signed operation shares, with the operation's answers for them.
    // `noBody` answers replies read as an empty envelope (white space before "{", HTML).
    static void commonRows(const QByteArray &noCode, const QByteArray &malformed, const QByteArray &http500,
                           const QByteArray &hang, QByteArray noBody = {})
    {
        // Most operations answer an empty envelope just as they answer a missing code. Only an
        // operation that uses the msg object in its text needs a separate value, as feedback does.
        if (noBody.isEmpty())
            noBody = noCode;
        QTest::newRow("no code") << Variant{"{\"msg\":{}}"} << noCode;
        // The body carries code 200, yet the leading space makes it read as an empty envelope, so
        // the operation must not report success.
        QTest::newRow("space before {") << Variant{" {\"code\":200,\"msg\":{}}"} << noBody;
        QTest::newRow("malformed json") << Variant{"{\"code\":200,"} << malformed;
        QTest::newRow("html") << Variant{"<html>oops</html>"} << noBody;
        // The HTTP status is decisive: code 200 in the body does not rescue a reply with status
        // 500.
        QTest::newRow("http 500") << Variant{"{\"code\":200}", 500} << http500;
        QTest::newRow("hang") << Variant{{}, 200, true} << hang;
    }

    // Has to run before the first newRow of a table. The types must match the two QFETCH lines in
    // check.
    static void columns()
    {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<QByteArray>("expected");
    }

    // Runs `op` against the variant, plain and sealed; checks the answer, the sent field order
    // and the signature.
    void check(const QString &act, const Op &op, const QStringList &fields, bool signedAct = true,
               bool neverSealed = false)
    {
        // QFETCH reads the current row of whichever slot is running, so this helper works only
        // when called from a slot whose table was set up by columns.
        QFETCH(Variant, variant);
        QFETCH(QByteArray, expected);
        for (const bool sealed : {false, true}) {
            // A new fixture for each pass keeps the key state, the settings and the recorded calls
            // of the plain pass out of the sealed one.
            BackendFixture f;
            // With the key request failing, the client sends plain requests; the sealed flag is
            // compared further down to prove it.
            if (!sealed)
                f.fake.setKeyFault(KeyFault::Status500);
            // A stored mark code makes the markcode field of login and registration predictable,
            // so no code has to be generated during the test.
            f.settings->setString(QStringLiteral("device_markcode"),
                                  QStringLiteral("1700000000000_1700000000000000"));
            const Variant v = variant;
            const auto handler = [v](const BackendCall &) {
                if (v.hang)
                    return ActReply::http(Reply::withFault(Fault::Hang));
                return ActReply::body(v.body, v.status);
            };
            // QR calls go to a page of their own, so the fake takes their handler separately and
            // not by act name.
            if (act == QLatin1String("qr"))
                f.fake.setQrHandler(handler);
            else
                f.fake.addAct(act, handler, signedAct);
            // The operation is started and not run to its end, because a hanging one finishes only
            // after the clock has been moved below.
            auto pending = backend_test::start(op(*f.auth));
            if (variant.hang) {
                // The request must have reached the fake before time moves, so that its own
                // time-out is the one that expires. The short second spin proves that the
                // operation really waits and has not already given up.
                QVERIFY(backend_test::spinUntil([&] { return f.fake.calls().size() >= 1; }));
                QVERIFY(!backend_test::spinUntil([&] { return pending.done(); }, 20));
                // One millisecond past the limit is enough. The fake clock spares the test the
                // real waiting time.
                f.clock.advance(AuthService::kTimeoutMs + 1);
            }
            const auto result = pending.wait();
            // A failed check returns from this helper only, not from the slot that called it. The
            // slots therefore call check as their last statement.
            QVERIFY2(result, "the operation did not finish");
            // The expected text "null" is neither an object nor an array and so ends as JSON null.
            // Malformed JSON in a row would end the same way, so a new row needs care.
            const QJsonDocument want = QJsonDocument::fromJson(expected);
            const QJsonValue wantValue = want.isObject()  ? QJsonValue(want.object())
                                         : want.isArray() ? QJsonValue(want.array())
                                                          : QJsonValue::Null;
            QString why;
            QVERIFY2(matches(toJson(*result), wantValue, why),
                     qPrintable((sealed ? "sealed: " : "plain: ") + why));
            // The query and method of QR calls are examined in qrRequests. An empty field list
            // likewise means that there is no form body to compare.
            if (act == QLatin1String("qr") || fields.isEmpty())
                continue;
            const auto calls = f.fake.calls(act);
            // Exactly one request also shows that a failed or refused call is not repeated.
            QCOMPARE(calls.size(), 1);
            // An operation marked neverSealed must stay plain even in the pass where a key is
            // available.
            QCOMPARE(calls[0].sealed, sealed && !neverSealed);
            // keys() gives the fields in the order sent. The order matters because the signature
            // is computed over the fields in that order.
            QCOMPARE(calls[0].keys(), fields);
            QVERIFY(calls[0].signatureOk);
            // Collects whatever the fake found wrong with the requests; one entry fails the row
            // even if the answer was right.
            QCOMPARE(f.fake.violations(), QStringList());
        }
    }

private Q_SLOTS:
    void notice_data()
    {
        columns();
        QTest::newRow("list") << Variant{"{\"code\":200,\"msg\":[{\"title\":\"t\",\"content\":\"c\"}]}"}
                              << QByteArray("[{\"title\":\"t\",\"content\":\"c\"}]");
        // The code is checked before the list: a usable list with code 500 is discarded.
        QTest::newRow("code 500 with list")
            << Variant{"{\"code\":500,\"msg\":[{\"title\":\"t\"}]}"} << QByteArray("[]");
        QTest::newRow("msg a text") << Variant{"{\"code\":200,\"msg\":\"none\"}"} << QByteArray("[]");
        // A single element that is not an object makes the whole answer empty.
        QTest::newRow("element not an object") << Variant{"{\"code\":200,\"msg\":[1]}"} << QByteArray("[]");
        commonRows("[]", "[]", "[]", "[]");
    }
    void notice()
    {
        // getNotice returns typed records, so they are turned back into maps here to be compared
        // with the expected JSON.
        check(QStringLiteral("notice"), wrap<QVariantList>([](AuthService &a) -> QCoro::Task<QVariantList> {
                  QVariantList rows;
                  for (const Notice &n : co_await a.getNotice())
                      rows << QVariantMap{{QStringLiteral("title"), n.title},
                                          {QStringLiteral("content"), n.content}};
                  co_return rows;
              }),
              {"pg", "t", "sign"});
    }

    void login_data()
    {
        columns();
        // The map holds texts only: the number 7 becomes "7" and 1.5 becomes "1.5". The missing
        // pic becomes an empty text, so all four user fields are present.
        QTest::newRow("ok") << Variant{"{\"code\":200,\"msg\":{\"token\":\"tk\",\"info\":{\"id\":7,\"name\":"
                                       "\"n\",\"fen\":1.5}}}"}
                            << QByteArray("{\"success\":true,\"token\":\"tk\",\"user\":{\"id\":\"7\","
                                          "\"name\":\"n\",\"pic\":\"\",\"fen\":\"1.5\"}}");
        // Wrong types are blanked field by field and do not fail the sign-in. The name is stricter
        // than the id: the number 12345 gives an empty name, while a numeric id is accepted.
        QTest::newRow("wrong-typed info")
            << Variant{"{\"code\":200,\"msg\":{\"token\":\"tk\",\"info\":{\"id\":{\"a\":1},\"name\":12345,"
                       "\"pic\":[1],\"fen\":true}}}"}
            << QByteArray(
                   "{\"success\":true,\"token\":\"tk\",\"user\":{\"id\":\"\",\"name\":\"\",\"pic\":\"\","
                   "\"fen\":\"\"}}");
        // A sign-in without token and info still counts as successful here; the caller receives
        // empty texts.
        QTest::newRow("ok without info") << Variant{"{\"code\":200,\"msg\":{}}"}
                                         << QByteArray("{\"success\":true,\"token\":\"\",\"user\":{\"id\":"
                                                       "\"\",\"name\":\"\",\"pic\":\"\",\"fen\":\"\"}}");
        // With code 200 a msg that is no object cannot hold a token. The answer is a failure with
        // a fixed text, and "x" is not shown.
        QTest::newRow("200 with text msg") << Variant{"{\"code\":200,\"msg\":\"x\"}"}
                                           << QByteArray("{\"success\":false,\"message\":\"سانلىق بۇزۇق\"}");
        // On refusal the message comes from msg.result if msg is an object, from msg itself if it
        // is a text, and otherwise from a fixed text. This row and the next two cover one case
        // each.
        QTest::newRow("result text") << Variant{"{\"code\":400,\"msg\":{\"result\":\"خاتا\"}}"}
                                     << QByteArray("{\"success\":false,\"message\":\"خاتا\"}");
        QTest::newRow("object without result")
            << Variant{"{\"code\":400,\"msg\":{}}"}
            << QByteArray("{\"success\":false,\"message\":\"كىرىش مەغلۇپ بولدى\"}");
        QTest::newRow("text msg") << Variant{"{\"code\":400,\"msg\":\"no\"}"}
                                  << QByteArray("{\"success\":false,\"message\":\"no\"}");
        // A reply that cannot be parsed and a network failure start with different texts, so the
        // user can tell them apart. HTTP 500 is counted among the network failures.
        commonRows("{\"success\":false,\"message\":\"كىرىش مەغلۇپ بولدى\"}",
                   "{\"success\":false,\"message\":\"كىرىش مەغلۇپ بولدى: …\"}",
                   "{\"success\":false,\"message\":\"تور خاتالىقى: HTTP status 500\"}",
                   "{\"success\":false,\"message\":\"تور خاتالىقى: …\"}");
    }
    void login()
    {
        // The password has a space in it, which must survive both the form encoding and the
        // signature.
        check(QStringLiteral("user_logon"), wrap<QVariantMap>([](AuthService &a) {
                  return a.loginReply(QStringLiteral("u"), QStringLiteral("p w"));
              }),
              {"account", "password", "markcode", "t", "sign"});
    }

    // When the mark code cannot be read, login and registration leave the field out.
    void withoutMarkcode()
    {
        BackendFixture f;
        // An empty text from the reader means that the mark code could not be read.
        f.auth->setMarkcodeReader([]() -> QCoro::Task<QString> { co_return QString(); });
        QVERIFY(backend_test::run(f.auth->login(QStringLiteral("a"), QStringLiteral("b"))));
        QVERIFY(backend_test::run(
            f.auth->registerUser(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("5"))));
        const auto login = f.fake.calls(QStringLiteral("user_logon")).at(0);
        // The field is left out entirely and not sent empty, and t and sign still come last.
        QCOMPARE(login.keys(), (QStringList{"account", "password", "t", "sign"}));
        QVERIFY(login.signatureOk);
        const auto reg = f.fake.calls(QStringLiteral("user_reg")).at(0);
        // An invite code of 5 still stands in its place after the name, so only markcode
        // disappears.
        QCOMPARE(reg.keys(), (QStringList{"user", "password", "name", "inv", "t", "sign"}));
        QVERIFY(reg.signatureOk);
    }

    void registration_data()
    {
        QTest::addColumn<QString>("invite");
        QTest::addColumn<bool>("hasInvite");
        QTest::addColumn<QStringList>("fields");
        const QStringList withInv{"user", "password", "name", "inv", "markcode", "t", "sign"};
        const QStringList without{"user", "password", "name", "markcode", "t", "sign"};
        // The spaces are trimmed and the value is sent as the number 12.
        QTest::newRow(" 12 ") << QStringLiteral(" 12 ") << true << withInv;
        // Only a whole number above zero is sent as inv. With 0, -1 or letters the field is left
        // out and the registration goes ahead.
        QTest::newRow("0") << QStringLiteral("0") << true << without;
        QTest::newRow("-1") << QStringLiteral("-1") << true << without;
        QTest::newRow("letters") << QStringLiteral("ab") << true << without;
        // hasInvite false passes no argument at all, which differs from passing an empty text.
        QTest::newRow("none") << QString() << false << without;
    }
    void registration()
    {
        QFETCH(QString, invite);
        QFETCH(bool, hasInvite);
        QFETCH(QStringList, fields);
        BackendFixture f;
        // Code 200 with a null msg has no text to show, so the fixed success message checked below
        // must appear.
        f.fake.addAct(QStringLiteral("user_reg"),
                      [](const BackendCall &) { return ActReply::code(200, Json()); });
        const auto r = backend_test::run(
            f.auth->registerUser(QStringLiteral("139"), QStringLiteral("pw"),
                                 hasInvite ? std::optional<QString>(invite) : std::nullopt));
        QVERIFY(r);
        QCOMPARE(r->success, true);
        QCOMPARE(r->message, QStringLiteral("تىزىملىتىش مۇۋەپپەقىيەتلىك"));
        const auto call = f.fake.calls(QStringLiteral("user_reg")).at(0);
        QCOMPARE(call.keys(), fields);
        QVERIFY(call.signatureOk);
        // The name field repeats the account, "139", since registration asks for no separate name.
        QCOMPARE(call.text("name"), QStringLiteral("139"));
        if (fields.contains("inv")) {
            QCOMPARE(call.text("inv"), QStringLiteral("12"));
            // The invite code must be a JSON integer; a text "12" would look the same in the line
            // above.
            QVERIFY(call.fields["inv"].is_number_integer());
        }
    }

    void registrationReplies_data()
    {
        columns();
        // A text msg is shown as it came, even on success.
        QTest::newRow("ok text") << Variant{"{\"code\":200,\"msg\":\"welcome\"}"}
                                 << QByteArray("{\"success\":true,\"message\":\"welcome\"}");
        // An object in msg offers no text, so the fixed failure message is used.
        QTest::newRow("refused") << Variant{"{\"code\":300,\"msg\":{}}"}
                                 << QByteArray("{\"success\":false,\"message\":\"تىزىملىتىش مەغلۇپ\"}");
        commonRows("{\"success\":false,\"message\":\"تىزىملىتىش مەغلۇپ\"}",
                   "{\"success\":false,\"message\":\"تىزىملىتىش مەغلۇپ: …\"}",
                   "{\"success\":false,\"message\":\"تور خاتالىقى: HTTP status 500\"}",
                   "{\"success\":false,\"message\":\"تور خاتالىقى: …\"}");
    }
    void registrationReplies()
    {
        // The invite code 3 is valid, so inv is among the expected fields in every row.
        check(QStringLiteral("user_reg"), wrap<QVariantMap>([](AuthService &a) {
                  return a.registerUserReply(QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("3"));
              }),
              {"user", "password", "name", "inv", "markcode", "t", "sign"});
    }

    void userState_data()
    {
        columns();
        // A text msg goes to message and an object msg goes to data; the other of the two stays
        // empty or null.
        QTest::newRow("banned") << Variant{"{\"code\":114,\"msg\":\"reason\"}"}
                                << QByteArray("{\"code\":114,\"message\":\"reason\",\"data\":null}");
        QTest::newRow("object") << Variant{"{\"code\":200,\"msg\":{\"a\":1}}"}
                                << QByteArray("{\"code\":200,\"message\":\"\",\"data\":{\"a\":1}}");
        // A reply without a code is reported as code 0, so 0 means that the backend answered
        // without giving a state.
        QTest::newRow("no code") << Variant{"{\"msg\":\"x\"}"}
                                 << QByteArray("{\"code\":0,\"message\":\"x\",\"data\":null}");
        QTest::newRow("html") << Variant{"<html>"}
                              << QByteArray("{\"code\":0,\"message\":\"\",\"data\":null}");
        // Code -1 marks a reply that could not be read or never came. Such an answer has no data
        // key at all.
        QTest::newRow("malformed json")
            << Variant{"{\"code\""} << QByteArray("{\"code\":-1,\"message\":\"…\"}");
        QTest::newRow("http 500") << Variant{"{}", 500}
                                  << QByteArray("{\"code\":-1,\"message\":\"HTTP status 500\"}");
        QTest::newRow("hang") << Variant{{}, 200, true} << QByteArray("{\"code\":-1,\"message\":\"…\"}");
    }
    void userState()
    {
        check(QStringLiteral("user_state"),
              wrap<QVariantMap>([](AuthService &a) { return a.userState(QStringLiteral("tok")); }),
              {"token", "t", "sign"});
    }

    void userInfo_data()
    {
        columns();
        // The msg object is passed on unchanged: the points stay the number 3, where login would
        // make them a text.
        QTest::newRow("ok") << Variant{"{\"code\":200,\"msg\":{\"id\":\"1\",\"fen\":3}}"}
                            << QByteArray("{\"success\":true,\"data\":{\"id\":\"1\",\"fen\":3}}");
        // On refusal the backend's code is handed on beside its text, so the caller can react to
        // particular codes.
        QTest::newRow("invalid login") << Variant{"{\"code\":127,\"msg\":\"gone\"}"}
                                       << QByteArray("{\"success\":false,\"code\":127,\"message\":\"gone\"}");
        // A missing code is kept as null here, not turned into 0 as in userState.
        QTest::newRow("no code") << Variant{
            "{}"} << QByteArray("{\"success\":false,\"code\":null,\"message\":\"ئېلىش مەغلۇپ\"}");
        // If no reply could be read there is no code key, which separates this case from a reply
        // that lacks a code.
        QTest::newRow("malformed json")
            << Variant{"{"}
            << QByteArray("{\"success\":false,\"message\":\"ئىشلەتكۈچى ئۇچۇرىنى ئېلىش مەغلۇپ: …\"}");
        QTest::newRow("http 500") << Variant{"{}", 500}
                                  << QByteArray("{\"success\":false,\"message\":\"ئىشلەتكۈچى ئۇچۇرىنى ئېلىش "
                                                "مەغلۇپ: HTTP status 500\"}");
        QTest::newRow("hang") << Variant{
            {},
            200,
            true} << QByteArray("{\"success\":false,\"message\":\"ئىشلەتكۈچى ئۇچۇرىنى ئېلىش مەغلۇپ: …\"}");
    }
    void userInfo()
    {
        check(QStringLiteral("get_info"),
              wrap<QVariantMap>([](AuthService &a) { return a.getUserInfo(QStringLiteral("tok")); }),
              {"token", "t", "sign"});
    }

    // The favourites mirror: fixed field order whatever the arguments; the reply is not read.
    void favourites()
    {
        BackendFixture f;
        // The picture and source addresses are passed after the name, and the expected key list
        // below fixes the same order on the wire.
        QVERIFY(backend_test::runVoid(
            f.auth->addFavoriteRemote("tok", "v1", "نام", "http://p", "http://api", "S")));
        QVERIFY(backend_test::runVoid(f.auth->removeFavoriteRemote("tok", "v1")));
        const auto add = f.fake.calls(QStringLiteral("fav_add")).at(0);
        QCOMPARE(add.keys(), (QStringList{"token", "vod_id", "vod_name", "vod_pic", "source_api_url",
                                          "source_name", "t", "sign"}));
        QCOMPARE(add.text("vod_name"), QStringLiteral("نام"));
        // No key fault is set in this fixture, so the call has to arrive sealed.
        QVERIFY(add.signatureOk && add.sealed);
        const auto del = f.fake.calls(QStringLiteral("fav_del")).at(0);
        QCOMPARE(del.keys(), (QStringList{"token", "vod_id", "t", "sign"}));
        QVERIFY(del.signatureOk);
        // Errors are swallowed.
        f.fake.addAct(QStringLiteral("fav_del"),
                      [](const BackendCall &) { return ActReply::body("{", 500); });
        // The handler now gives broken JSON with status 500. Finishing without an exception is all
        // that is required, since the operation returns nothing.
        QVERIFY(backend_test::runVoid(f.auth->removeFavoriteRemote("tok", "v1")));
    }

    void merge_data()
    {
        columns();
        QTest::newRow("list") << Variant{"{\"code\":200,\"msg\":[{\"vod_id\":\"1\"}]}"}
                              << QByteArray("[{\"vod_id\":\"1\"}]");
        // Null tells the caller that there is no merged list. An empty list would be a valid
        // result and must not be confused with it.
        QTest::newRow("msg not a list") << Variant{"{\"code\":200,\"msg\":{}}"} << QByteArray("null");
        // Even a proper empty list is refused when the code is not 200.
        QTest::newRow("code 500") << Variant{"{\"code\":500,\"msg\":[]}"} << QByteArray("null");
        commonRows("null", "null", "null", "null");
    }
    void merge()
    {
        // The keys here are those of the local records; check looks at the order of the form
        // fields, in which favs holds this array.
        const OJson local = OJson::array({OJson{{"vodId", "1"}, {"vodName", "n"}, {"addTime", 5}}});
        // The list is captured by value, because the operation is started once for each channel
        // mode.
        check(QStringLiteral("fav_merge"), wrap<std::optional<QVariantList>>([local](AuthService &a) {
                  return a.mergeFavoritesRemote(QStringLiteral("tok"), local);
              }),
              {"token", "favs", "t", "sign"});
    }

    void feedback_data()
    {
        columns();
        QTest::newRow("ok") << Variant{"{\"code\":200,\"msg\":\"thanks\"}"}
                            << QByteArray("{\"success\":true,\"message\":\"thanks\"}");
        // A numeric msg is shown as text, so 5 becomes "5".
        QTest::newRow("number msg") << Variant{"{\"code\":300,\"msg\":5}"}
                                    << QByteArray("{\"success\":false,\"message\":\"5\"}");
        QTest::newRow("no msg") << Variant{"{\"code\":200}"}
                                << QByteArray("{\"success\":true,\"message\":\"يوللاش مەغلۇپ\"}");
        // This operation turns an object msg into its JSON text, so the row without a code shows
        // "{}". A reply read as empty has no msg and gets the fixed text, hence the separate last
        // argument.
        commonRows("{\"success\":false,\"message\":\"{}\"}",
                   "{\"success\":false,\"message\":\"تور خاتالىقى: …\"}",
                   "{\"success\":false,\"message\":\"تور خاتالىقى: HTTP status 500\"}",
                   "{\"success\":false,\"message\":\"تور خاتالىقى: …\"}",
                   "{\"success\":false,\"message\":\"يوللاش مەغلۇپ\"}");
    }
    void feedback()
    {
        check(QStringLiteral("msg_add"), wrap<QVariantMap>([](AuthService &a) {
                  return a.sendFeedbackReply(QStringLiteral("نەتىجە"), QStringLiteral("tok"));
              }),
              {"content", "token", "t", "sign"});
    }

    void feedbackWithoutToken()
    {
        BackendFixture f;
        // HTML is read as an empty envelope without a code, so the answer is a refusal with the
        // fixed text and not a network error.
        f.fake.addAct(QStringLiteral("msg_add"),
                      [](const BackendCall &) { return ActReply::body("<html>"); });
        const auto r = backend_test::run(f.auth->sendFeedback(QStringLiteral("c"), QString()));
        QCOMPARE(r->message, QStringLiteral("يوللاش مەغلۇپ"));
        QCOMPARE(r->success, false);
        // An empty token is left out of the form and not sent as an empty field.
        QCOMPARE(f.fake.calls(QStringLiteral("msg_add")).at(0).keys(), (QStringList{"content", "t", "sign"}));
    }

    void messages_data()
    {
        columns();
        QTest::newRow("list") << Variant{"{\"code\":200,\"msg\":[{\"content\":\"c\",\"reply\":\"r\"}]}"}
                              << QByteArray("[{\"content\":\"c\",\"reply\":\"r\"}]");
        // The list has an element, yet code 500 makes the answer empty: the code is looked at
        // first.
        QTest::newRow("code 500") << Variant{"{\"code\":500,\"msg\":[{}]}"} << QByteArray("[]");
        commonRows("[]", "[]", "[]", "[]");
    }
    void messages()
    {
        // Uses the reply form of the call, which still holds maps; the trimming of texts is
        // covered in the records test.
        check(QStringLiteral("msg_list"),
              wrap<QVariantList>([](AuthService &a) { return a.getMyMessagesReply(QStringLiteral("tok")); }),
              {"token", "t", "sign"});
    }

    void checkIn_data()
    {
        columns();
        // An empty object in msg gives no text, so the fixed success message is used.
        QTest::newRow("ok") << Variant{"{\"code\":200,\"msg\":{}}"}
                            << QByteArray("{\"success\":true,\"code\":200,\"message\":\"كۈندىلىك تىزىملىتىش "
                                          "مۇۋەپپەقىيەتلىك\"}");
        // Code 201 is not a success, but it is passed on so that a check-in already done can be
        // told from other refusals.
        QTest::newRow("done today") << Variant{"{\"code\":201,\"msg\":\"done\"}"}
                                    << QByteArray("{\"success\":false,\"code\":201,\"message\":\"done\"}");
        QTest::newRow("no code")
            << Variant{"{}"}
            << QByteArray("{\"success\":false,\"code\":null,\"message\":\"كۈندىلىك تىزىملىتىش مەغلۇپ\"}");
        QTest::newRow("malformed json")
            << Variant{"{"}
            << QByteArray("{\"success\":false,\"message\":\"كۈندىلىك تىزىملىتىش مەغلۇپ: …\"}");
        // The time-out text follows the same prefix as a parse error, and no code key is present
        // because no reply arrived.
        QTest::newRow("hang") << Variant{
            {}, 200, true} << QByteArray("{\"success\":false,\"message\":\"كۈندىلىك تىزىملىتىش مەغلۇپ: …\"}");
    }
    void checkIn()
    {
        // The act for the check-in is get_clock. It is easily confused with clock, which belongs
        // to doClock below.
        check(QStringLiteral("get_clock"),
              wrap<QVariantMap>([](AuthService &a) { return a.checkInReply(QStringLiteral("tok")); }),
              {"token", "t", "sign"});
    }

    void doClock_data()
    {
        columns();
        QTest::newRow("ok")
            << Variant{"{\"code\":200}"}
            << QByteArray("{\"success\":true,\"code\":200,\"message\":\"قىسقۇرۇش مۇۋەپپەقىيەتلىك\"}");
        // A list in msg is no usable text, so the fixed failure message takes its place while the
        // code 300 is still reported.
        QTest::newRow("refused") << Variant{"{\"code\":300,\"msg\":[]}"}
                                 << QByteArray(
                                        "{\"success\":false,\"code\":300,\"message\":\"قىسقۇرۇش مەغلۇپ\"}");
        QTest::newRow("http 500") << Variant{
            "{}", 500} << QByteArray("{\"success\":false,\"message\":\"قىسقۇرۇش مەغلۇپ: HTTP status 500\"}");
    }
    void doClock()
    {
        check(QStringLiteral("clock"),
              wrap<QVariantMap>([](AuthService &a) { return a.doClockReply(QStringLiteral("tok")); }),
              {"token", "t", "sign"});
    }

    void alterName_data()
    {
        columns();
        // Without a msg the success text is a fixed one. The failure text for a missing code comes
        // from the same operation and is equally fixed.
        QTest::newRow("ok") << Variant{"{\"code\":200}"}
                            << QByteArray("{\"success\":true,\"message\":\"修改成功\"}");
        QTest::newRow("refused") << Variant{"{\"code\":300,\"msg\":\"taken\"}"}
                                 << QByteArray("{\"success\":false,\"message\":\"taken\"}");
        commonRows("{\"success\":false,\"message\":\"修改失败\"}",
                   "{\"success\":false,\"message\":\"ئىسىم ئۆزگەرتىشتە خاتالىق: …\"}",
                   "{\"success\":false,\"message\":\"ئىسىم ئۆزگەرتىشتە خاتالىق: HTTP status 500\"}",
                   "{\"success\":false,\"message\":\"ئىسىم ئۆزگەرتىشتە خاتالىق: …\"}");
    }
    void alterName()
    {
        // The name has spaces around it on purpose; alterNameValues checks what is sent for such a
        // name.
        check(QStringLiteral("alter_name"), wrap<QVariantMap>([](AuthService &a) {
                  return a.alterNameReply(QStringLiteral("  ئالىم "), QStringLiteral("tok"));
              }),
              {"token", "name", "t", "sign"});
    }

    void alterNameValues()
    {
        BackendFixture f;
        const auto blank = backend_test::run(f.auth->alterName(QStringLiteral("   "), QStringLiteral("tok")));
        // A name made of spaces is refused on the client. The call count of 0 on the next line
        // proves that no request left it.
        QCOMPARE(blank->message, QStringLiteral("ئىسىم بوش بولمىسۇن"));
        QCOMPARE(f.fake.callCount(QStringLiteral("alter_name")), 0);
        QVERIFY(backend_test::run(f.auth->alterName(QStringLiteral(" ئالىم "), QStringLiteral("tok"))));
        const auto call = f.fake.calls(QStringLiteral("alter_name")).at(0);
        // The name is trimmed first, then encoded as UTF-8 and Base64. Without the trim the spaces
        // would become part of the encoded text.
        QCOMPARE(call.text("name"), QString::fromLatin1(QStringLiteral("ئالىم").toUtf8().toBase64()));
        QVERIFY(call.signatureOk);
    }

    void avatar_data()
    {
        columns();
        QTest::newRow("ok") << Variant{"{\"code\":200}"}
                            << QByteArray("{\"success\":true,\"message\":\"上传成功\"}");
        QTest::newRow("refused") << Variant{"{\"code\":300,\"msg\":\"big\"}"}
                                 << QByteArray("{\"success\":false,\"message\":\"big\"}");
        // HTML reads as an empty envelope, so this is a failure with the fixed text and without
        // the error prefix of a network failure.
        QTest::newRow("no code") << Variant{"<html>"}
                                 << QByteArray("{\"success\":false,\"message\":\"上传失败\"}");
        QTest::newRow("http 500")
            << Variant{"{}", 500}
            << QByteArray("{\"success\":false,\"message\":\"باش سۈرەت يۈكلەشتە خاتالىق: HTTP status 500\"}");
    }
    void avatar()
    {
        // The last two arguments say that the act is signed but never sealed. The file itself is
        // not among the fields, because the signature covers only the four listed here.
        check(QStringLiteral("upic"), wrap<QVariantMap>([](AuthService &a) {
                  return a.uploadAvatarReply("\x89PNG", QStringLiteral("tok"), QStringLiteral("42"));
              }),
              {"token", "upt", "t", "sign"}, true, true);
    }

    // The multipart layout at the fixture: part names in order, the file name, no part type.
    void avatarLayout_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QByteArray>("fileName");
        // The file name is made from the user id, and without an id a fixed name is used.
        QTest::newRow("with id") << QStringLiteral("42") << QByteArray("42.png");
        QTest::newRow("without id") << QString() << QByteArray("avatar.png");
    }
    void avatarLayout()
    {
        QFETCH(QString, userId);
        QFETCH(QByteArray, fileName);
        BackendFixture f;
        // The length of 10 is given because the data contains a zero byte; without it the array
        // would end there and lose two bytes.
        const QByteArray png("\x89PNG\r\n\x1a\n\0\x01", 10);
        const auto r = backend_test::run(f.auth->uploadAvatar(png, QStringLiteral("tok"), userId));
        QVERIFY2(r->success, qPrintable(r->message));
        const auto call = f.fake.calls(QStringLiteral("upic")).at(0);
        // The fixture has a working key exchange, so a plain call here is the upload's own choice
        // and not a fallback.
        QVERIFY(!call.sealed);
        QVERIFY(call.raw.header("Content-Type").startsWith("multipart/form-data; boundary="));
        // act and app stand in the address and not in the form, in keeping with their being left
        // out of the signature.
        QCOMPARE(call.raw.target, QByteArray("/api.php?act=upic&app=10000"));
        QCOMPARE(call.parts.size(), 5);
        QStringList names;
        for (const auto &p : call.parts) {
            names << QString::fromUtf8(p.name);
            // A type header on a part would be an addition to the expected layout. The headers are
            // lowered first, so the check does not depend on their case.
            QVERIFY2(!p.headers.toLower().contains("content-type"), p.headers.constData());
        }
        // The file comes last, after sign. Reading the parts in order, the server has all signed
        // fields before the file data.
        QCOMPARE(names, (QStringList{"token", "upt", "t", "sign", "uploadedfile"}));
        QCOMPARE(call.parts[4].fileName.value_or(QByteArray()), fileName);
        // The comparison covers the zero byte and the line breaks, so it shows that the picture
        // passes through unaltered.
        QCOMPARE(call.parts[4].data, png);
        QCOMPARE(call.text("upt"), QString::fromUtf8(f.config().uploadMarker));
        QVERIFY(call.signatureOk);
        QCOMPARE(f.fake.violations(), QStringList());
    }

    void qrCreate_data()
    {
        columns();
        QTest::newRow("ok") << Variant{"{\"code\":200,\"token\":\"q1\",\"url\":\"https://x/q1\"}"}
                            << QByteArray("{\"ok\":true,\"token\":\"q1\",\"url\":\"https://x/q1\"}");
        // The address may be missing and is then empty; only the token decides whether the call
        // succeeded.
        QTest::newRow("no url") << Variant{"{\"code\":200,\"token\":\"q1\"}"}
                                << QByteArray("{\"ok\":true,\"token\":\"q1\",\"url\":\"\"}");
        // An empty token is as good as none, since a later status call needs it.
        QTest::newRow("empty token") << Variant{"{\"code\":200,\"token\":\"\"}"}
                                     << QByteArray("{\"ok\":false}");
        // A numeric token is refused and not converted to text, unlike the numeric id of a user.
        QTest::newRow("number token")
            << Variant{"{\"code\":200,\"token\":5}"} << QByteArray("{\"ok\":false}");
        QTest::newRow("malformed json") << Variant{"{"} << QByteArray("{\"ok\":false}");
        QTest::newRow("http 500") << Variant{"{}", 500} << QByteArray("{\"ok\":false}");
        QTest::newRow("hang") << Variant{{}, 200, true} << QByteArray("{\"ok\":false}");
    }
    void qrCreate()
    {
        // The empty field list makes check stop after comparing the answer, as these calls carry
        // no signed form.
        check(QStringLiteral("qr"), wrap<QVariantMap>([](AuthService &a) { return a.qrCreateReply(); }), {});
    }

    void qrStatus_data()
    {
        columns();
        // The status is accepted as the text "1" as well as the number 1.
        QTest::newRow("status text 1")
            << Variant{"{\"code\":200,\"status\":\"1\",\"msg\":{\"token\":\"t\",\"info\":{}}}"}
            << QByteArray("{\"ok\":true,\"status\":1,\"login\":{\"token\":\"t\",\"info\":{}}}");
        // The id becomes a text, but the name of the wrong type is dropped from the map and not
        // set to an empty text as in login.
        QTest::newRow("status 1, wrong-typed info")
            << Variant{"{\"code\":200,\"status\":1,\"msg\":{\"token\":\"t\",\"info\":{\"id\":7,\"name\":"
                       "12345}}}"}
            << QByteArray("{\"ok\":true,\"status\":1,\"login\":{\"token\":\"t\",\"info\":{\"id\":\"7\"}}}");
        QTest::newRow("status 1 without msg") << Variant{"{\"code\":200,\"status\":1}"}
                                              << QByteArray("{\"ok\":true,\"status\":1,\"login\":{}}");
        // Status 2 and a missing status both become 0, so the caller keeps waiting.
        QTest::newRow("status 2") << Variant{"{\"code\":200,\"status\":2}"}
                                  << QByteArray("{\"ok\":true,\"status\":0}");
        QTest::newRow("no status") << Variant{"{\"code\":200}"} << QByteArray("{\"ok\":true,\"status\":0}");
        // Code 402 alone adds the expired mark. Other failures, time-outs included, give just ok
        // false, so they are not mistaken for an expired code.
        QTest::newRow("expired") << Variant{"{\"code\":402}"}
                                 << QByteArray("{\"ok\":false,\"expired\":true}");
        QTest::newRow("code 500") << Variant{"{\"code\":500}"} << QByteArray("{\"ok\":false}");
        QTest::newRow("http 500") << Variant{"{}", 500} << QByteArray("{\"ok\":false}");
        QTest::newRow("hang") << Variant{{}, 200, true} << QByteArray("{\"ok\":false}");
    }
    void qrStatus()
    {
        check(QStringLiteral("qr"),
              wrap<QVariantMap>([](AuthService &a) { return a.qrStatusReply(QStringLiteral("q 1")); }), {});
    }

    // What the screens get: each account operation's record, read from the answer map that
    // the rows above check (texts as sent, points a whole number or none, a confirmed QR
    // sign-in).
    void records_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // The points arrive as the text "12" and end as the number 12. The code is 0 because the
        // login map has no code key.
        QTest::newRow("login")
            << "login"
            << QByteArray("{\"code\":200,\"msg\":{\"token\":\"tk\",\"info\":{\"id\":7,\"name\":\"n\","
                          "\"pic\":\"http://p/a.png\",\"fen\":\"12\"}}}")
            << "{\"account\":{\"fen\":12,\"id\":\"7\",\"name\":\"n\",\"pic\":\"http://p/a.png\"},\"code\":0,"
               "\"message\":\"\",\"success\":true,\"token\":\"tk\"}";
        // Points of 1.5 are not a whole number, so the record holds none. They are neither rounded
        // nor cut to 1.
        QTest::newRow("login, points not whole")
            << "login" << QByteArray("{\"code\":200,\"msg\":{\"token\":\"tk\",\"info\":{\"fen\":1.5}}}")
            << "{\"account\":{\"fen\":null,\"id\":\"\",\"name\":\"\",\"pic\":\"\"},\"code\":0,\"message\":"
               "\"\","
               "\"success\":true,\"token\":\"tk\"}";
        // A refused sign-in still carries an account with empty texts and no points, so a screen
        // can read it without testing for its presence.
        QTest::newRow("login refused")
            << "login" << QByteArray("{\"code\":400,\"msg\":\"no\"}")
            << "{\"account\":{\"fen\":null,\"id\":\"\",\"name\":\"\",\"pic\":\"\"},"
               "\"code\":0,\"message\":\"no\","
               "\"success\":false,\"token\":\"\"}";
        QTest::newRow("registration") << "registerUser" << QByteArray("{\"code\":200,\"msg\":\"welcome\"}")
                                      << "{\"code\":0,\"message\":\"welcome\",\"success\":true}";
        QTest::newRow("feedback refused") << "sendFeedback" << QByteArray("{\"code\":300,\"msg\":5}")
                                          << "{\"code\":0,\"message\":\"5\",\"success\":false}";
        // The reply " r " is trimmed to "r", and a message without a reply gets an empty text.
        QTest::newRow("messages")
            << "getMyMessages"
            << QByteArray(
                   "{\"code\":200,\"msg\":[{\"content\":\"c\",\"reply\":\" r \"},{\"content\":\"d\"}]}")
            << "[{\"content\":\"c\",\"reply\":\"r\"},{\"content\":\"d\",\"reply\":\"\"}]";
        // The operations that report a code keep it in the record; the two clock rows show 201 and
        // 200 where others show 0.
        QTest::newRow("check-in done today") << "checkIn" << QByteArray("{\"code\":201,\"msg\":\"done\"}")
                                             << "{\"code\":201,\"message\":\"done\",\"success\":false}";
        QTest::newRow("clock") << "doClock" << QByteArray("{\"code\":200}")
                               << "{\"code\":200,\"message\":\"قىسقۇرۇش مۇۋەپپەقىيەتلىك\",\"success\":true}";
        QTest::newRow("rename refused") << "alterName" << QByteArray("{\"code\":300,\"msg\":\"taken\"}")
                                        << "{\"code\":0,\"message\":\"taken\",\"success\":false}";
        QTest::newRow("picture") << "uploadAvatar" << QByteArray("{\"code\":200}")
                                 << "{\"code\":0,\"message\":\"上传成功\",\"success\":true}";
        QTest::newRow("qr code") << "qrCreate"
                                 << QByteArray("{\"code\":200,\"token\":\"q1\",\"url\":\"https://x/q1\"}")
                                 << "{\"ok\":true,\"token\":\"q1\",\"url\":\"https://x/q1\"}";
        QTest::newRow("qr code, number token") << "qrCreate" << QByteArray("{\"code\":200,\"token\":5}")
                                               << "{\"ok\":false,\"token\":\"\",\"url\":\"\"}";
        // The points text "30" becomes 30, and the name that the map left out becomes empty, so
        // the record again has all its fields.
        QTest::newRow("qr confirmed, wrong-typed name")
            << "qrStatus"
            << QByteArray(
                   "{\"code\":200,\"status\":\"1\",\"msg\":{\"token\":\"t\",\"info\":{\"id\":7,\"name\":"
                   "12345,\"fen\":\"30\"}}}")
            << "{\"account\":{\"fen\":30,\"id\":\"7\",\"name\":\"\",\"pic\":\"\"},\"state\":\"confirmed\","
               "\"token\":\"t\"}";
        QTest::newRow("qr expired") << "qrStatus" << QByteArray("{\"code\":402}")
                                    << "{\"account\":{\"fen\":null,\"id\":\"\",\"name\":\"\",\"pic\":\"\"},"
                                       "\"state\":\"expired\",\"token\":\"\"}";
        // A waiting sign-in is a state of its own with an empty account, separate from an expired
        // one.
        QTest::newRow("qr waiting") << "qrStatus" << QByteArray("{\"code\":200,\"status\":2}")
                                    << "{\"account\":{\"fen\":null,\"id\":\"\",\"name\":\"\",\"pic\":\"\"},"
                                       "\"state\":\"waiting\",\"token\":\"\"}";
    }
    void records()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        using Text = std::function<QCoro::Task<QString>(AuthService &)>;
        // The task is taken by value, so the coroutine owns it while suspended. answerText then
        // turns any record type into one comparable text.
        const auto text
            = [](auto task) -> QCoro::Task<QString> { co_return answerText(co_await std::move(task)); };
        // Maps the name in a row to the act the fake must answer and to the call to make. The
        // lambdas hold text by reference, which works because the call is finished before this
        // slot ends.
        const QHash<QString, QPair<QString, Text>> ops{
            {"login", {"user_logon", [&](AuthService &a) { return text(a.login("u", "p")); }}},
            {"registerUser",
             {"user_reg", [&](AuthService &a) { return text(a.registerUser("u", "p", {})); }}},
            {"sendFeedback", {"msg_add", [&](AuthService &a) { return text(a.sendFeedback("c", "tok")); }}},
            {"getMyMessages", {"msg_list", [&](AuthService &a) { return text(a.getMyMessages("tok")); }}},
            {"checkIn", {"get_clock", [&](AuthService &a) { return text(a.checkIn("tok")); }}},
            {"doClock", {"clock", [&](AuthService &a) { return text(a.doClock("tok")); }}},
            {"alterName", {"alter_name", [&](AuthService &a) { return text(a.alterName("n", "tok")); }}},
            {"uploadAvatar",
             {"upic", [&](AuthService &a) { return text(a.uploadAvatar("\x89PNG", "tok", "7")); }}},
            {"qrCreate", {"qr", [&](AuthService &a) { return text(a.qrCreate()); }}},
            {"qrStatus", {"qr", [&](AuthService &a) { return text(a.qrStatus("q1")); }}},
        };
        // A misspelt name in a row fails here with a clear message. Otherwise the lookup below
        // would give an empty function, and calling it throws.
        QVERIFY(ops.contains(op));
        BackendFixture f;
        const auto handler = [body](const BackendCall &) { return ActReply::body(body); };
        // The same split as in check: both QR operations share the page handler, the others are
        // answered by act.
        if (ops[op].first == QLatin1String("qr"))
            f.fake.setQrHandler(handler);
        else
            f.fake.addAct(ops[op].first, handler, true);
        const auto answer = backend_test::run(ops[op].second(*f.auth));
        QVERIFY2(answer, "the operation did not finish");
        QCOMPARE(*answer, expected);
    }

    // QR calls go to "/qr.php" unsealed, with their queries.
    void qrRequests()
    {
        BackendFixture f;
        // The key is made ready first, so calls that arrive plain are plain by design and not for
        // want of a key.
        QVERIFY(backend_test::run(f.auth->channel().ensureReady()).value_or(false));
        QVERIFY(backend_test::run(f.auth->qrCreate()));
        QVERIFY(backend_test::run(f.auth->qrStatus(QStringLiteral("q 1"))));
        const auto calls = f.fake.calls();
        // Only the two QR calls are recorded; the key exchange before them does not count as a
        // call.
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].raw.method, QByteArray("POST"));
        // Creating a code is a POST with an empty body, and the action is given in the query
        // alone.
        QCOMPARE(calls[0].raw.target, QByteArray("/qr.php?a=create"));
        QVERIFY(calls[0].raw.body.isEmpty());
        QCOMPARE(calls[1].raw.method, QByteArray("GET"));
        // The space in "q 1" is sent as "+", the form encoding of a query, and not as %20.
        QCOMPARE(calls[1].raw.target, QByteArray("/qr.php?a=status&t=q+1"));
    }
};

// The operations need an event loop but no GUI, and the .moc include must follow the class defined
// above.
QTEST_GUILESS_MAIN(TstBackendOperations)
#include "tst_backend_operations.moc"
