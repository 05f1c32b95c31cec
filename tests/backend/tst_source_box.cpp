// The encrypted source box: the box-address rule, a full round trip with the fake box server,
// the envelope faults that answer none (and the variants that are accepted), and the
// python3-cryptography cross-check of the envelope in both directions.
#include "backend/source_box.h"
#include "backend_fixture.h"

#include <QTest>

using namespace vorlu;
using namespace vorlu::test;
using backend_test::run;

// Tests SourceBox from the outside in: the address rule, fetch() against a fake box server, the
// small helpers, and sealing and opening on their own against Python. fetch() posts a sealed
// request and opens the envelope that comes back. It reports trouble as an empty optional inside
// the one that run() returns, so the tests look at both levels. The fake server keeps the requests
// it opened, which lets the round trip check keys and values as they arrived.
Q_DECLARE_METATYPE(vorlu::test::BoxFault)

namespace {
// The non-ASCII name and the empty array both have to come back unchanged.
Json demoBox()
{
    return Json{
        {"f", "vorlu3"}, {"s", Json::array({Json{{"key", "a"}, {"name", "ئا"}}})}, {"l", Json::array()}};
}
} // namespace

class TstSourceBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An address qualifies by the vorlu3 scheme or by a path ending in /js/index.json, in any
    // letter case and with a query behind it. The last three rows match neither.
    void isBoxUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("box");
        QTest::newRow("vorlu3 scheme") << "vorlu3://cfg" << true;
        QTest::newRow("vorlu3 in capitals") << "VORLU3://CFG" << true;
        QTest::newRow("index.json over https") << "https://h/js/index.json" << true;
        QTest::newRow("index.json any scheme") << "ftp://h/a/js/index.json?x=1" << true;
        QTest::newRow("index.json in capitals") << "https://h/JS/INDEX.JSON" << true;
        QTest::newRow("plain https") << "https://h/config.json" << false;
        QTest::newRow("vorlu2") << "vorlu2://x" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isBoxUrl()
    {
        QFETCH(QString, address);
        QFETCH(bool, box);
        QCOMPARE(SourceBox::isBoxUrl(address), box);
    }

    // A full round trip: the request's keys and values at the server, the opened box here.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("did");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("with mark code") << "1_2" << QStringList{"f", "q", "did", "pv", "pl"};
        // Without a mark code the did key is left out altogether instead of being sent empty.
        QTest::newRow("without mark code") << "" << QStringList{"f", "q", "pv", "pl"};
    }
    void roundTrip()
    {
        QFETCH(QString, did);
        QFETCH(QStringList, keys);
        BackendFixture f;
        f.fake.setBox(demoBox());
        SourceBox box(f.config(), f.clock);
        const auto opened = run(box.fetch(f.server.url("/js/index.json"), did, QStringLiteral("2.1.21.33")));
        QVERIFY(opened && opened->has_value());
        QCOMPARE_JSON(**opened, demoBox());
        QCOMPARE(f.fake.violations(), QStringList());
        const Json request = f.fake.boxRequests().at(0);
        QStringList sent;
        for (const auto &item : request.items())
            sent << QString::fromStdString(item.key());
        // The lists are compared in order, so the position of did between q and pv counts too.
        QCOMPARE(sent, keys);
        QCOMPARE(QString::fromStdString(request.at("pv")), QStringLiteral("2.1.21.33"));
        const RecordedRequest raw = f.server.lastRequest();
        QCOMPARE(raw.method, QByteArray("POST"));
        const Json envelope = Json::parse(raw.body.toStdString());
        // The envelope carries whole seconds, cut and not rounded: 1,700,000,000,999 ms would give
        // 1,700,000,000.
        QCOMPARE(envelope.at("ts").get<qint64>(), f.clock.epochMs() / 1000);
        // Our own envelope states v as a number, although a reply may state it as a text.
        QCOMPARE_JSON(envelope.at("v"), Json(3));
    }

    // The first six rows mark what is tolerated. The HTTP status alone does not decide: an
    // envelope opens with status 404 but not with 500.
    void envelopeVariants_data()
    {
        QTest::addColumn<BoxFault>("fault");
        QTest::addColumn<bool>("opens");
        QTest::newRow("proper") << BoxFault::None << true;
        QTest::newRow("404 with an envelope") << BoxFault::Status404 << true;
        QTest::newRow("v as text 3") << BoxFault::VText << true;
        QTest::newRow("v as 3.0") << BoxFault::VReal << true;
        QTest::newRow("padded base64url") << BoxFault::Padded << true;
        QTest::newRow("white space before {") << BoxFault::LeadingSpace << true;
        QTest::newRow("error e") << BoxFault::ErrorE << false;
        QTest::newRow("500 with an envelope") << BoxFault::Status500 << false;
        QTest::newRow("html") << BoxFault::Html << false;
        QTest::newRow("other marker") << BoxFault::WrongMarker << false;
        // A ts of 0 counts as no time at all and is refused just like a missing one.
        QTest::newRow("ts 0") << BoxFault::TsZero << false;
        QTest::newRow("ts missing") << BoxFault::TsMissing << false;
        QTest::newRow("16-byte iv") << BoxFault::Iv16 << false;
        QTest::newRow("12-byte tag") << BoxFault::Tag12 << false;
        QTest::newRow("flipped tag") << BoxFault::FlippedTag << false;
    }
    void envelopeVariants()
    {
        QFETCH(BoxFault, fault);
        QFETCH(bool, opens);
        BackendFixture f;
        f.fake.setBox(demoBox());
        f.fake.setBoxFault(fault);
        SourceBox box(f.config(), f.clock);
        const auto opened
            = run(box.fetch(f.server.url("/box/cfg"), QStringLiteral("d"), QStringLiteral("1")));
        // A refused envelope still lets the fetch end normally; only the inner optional is empty.
        QVERIFY(opened);
        QCOMPARE(opened->has_value(), opens);
    }

    // Addresses that cannot be fetched answer none without a request.
    void unreachable()
    {
        BackendFixture f;
        SourceBox box(f.config(), f.clock);
        // This passes as a box address, yet no HTTP request can be made from it, so the server
        // must not see any.
        QVERIFY(!run(box.fetch(QStringLiteral("vorlu3://cfg"), "d", "1"))->has_value());
        QCOMPARE(f.server.requestCount(), 0);
        // This address does reach the server, and a connection closed without a reply gives none
        // as well.
        f.server.route("/js/index.json",
                       [](const RecordedRequest &) { return Reply::withFault(Fault::Close); });
        QVERIFY(!run(box.fetch(f.server.url("/js/index.json"), "d", "1"))->has_value());
    }

    // toInt() cuts towards zero, so -3.9 gives -3 and not -4, and it answers 0 for null or for a
    // text that is not a number as a whole, such as "4x".
    void helpers()
    {
        QCOMPARE(SourceBox::toInt(Json(3)), 3);
        QCOMPARE(SourceBox::toInt(Json(3.9)), 3);
        QCOMPARE(SourceBox::toInt(Json(-3.9)), -3);
        QCOMPARE(SourceBox::toInt(Json("42")), 42);
        QCOMPARE(SourceBox::toInt(Json("4x")), 0);
        QCOMPARE(SourceBox::toInt(Json()), 0);
        // The AAD joins version, label and time, so an envelope opens only under the label and ts
        // it was sealed with.
        QCOMPARE(SourceBox::aad("req", 1700000000), QByteArray("3|req|1700000000"));
        // The bits of FB FF split into 62, 63 and 60, which base64url writes as "-", "_" and "8".
        // The first two are where it differs from plain base64, which has "+" and "/".
        QCOMPARE(SourceBox::b64uEncode(QByteArray("\xfb\xff", 2)), QStringLiteral("-_8"));
        QCOMPARE(*SourceBox::b64u(QStringLiteral("-_8")), QByteArray("\xfb\xff", 2));
        QCOMPARE(*SourceBox::b64u(QStringLiteral("-_8=")), QByteArray("\xfb\xff", 2));
        // One foreign character makes the whole text invalid; no partly decoded bytes come back.
        QVERIFY(!SourceBox::b64u(QStringLiteral("a*b")));
    }

    // What we seal opens in python; what python seals opens here; and python and the fake
    // box server understand each other.
    void crossCheckWithPython()
    {
        BackendFixture f;
        SourceBox box(f.config(), f.clock);
        const BackendConfig c = f.config();
        // Python gets the secret and the labels but not the finished key, so the key derivation is
        // cross-checked along with the envelope.
        const Json common{{"secret", c.secret.toStdString()},
                          {"salt_label", c.boxSaltLabel.toStdString()},
                          {"info_label", c.boxInfoLabel.toStdString()}};
        const auto key = box.key();
        QVERIFY(key);
        const Json request = SourceBox::request("1_2", "9");
        const auto sealed = box.seal(*key, request, 1'700'000'001);
        QVERIFY(sealed);
        Json ask = common;
        ask["mode"] = "box_open";
        ask["label"] = c.boxRequestAad.toStdString();
        ask["envelope"] = *sealed;
        const auto opened = backend_test::crosscheck(ask);
        QVERIFY(opened);
        // The plain text is compared as bytes of JSON, so key order and escaping have to survive
        // too.
        QCOMPARE(QString::fromStdString(opened->at("plain").get<std::string>()),
                 QString::fromUtf8(json::dump(request)));

        Json seal = common;
        seal["mode"] = "box_seal";
        seal["label"] = c.boxReplyAad.toStdString();
        seal["ts"] = 1'700'000'002;
        seal["plain"] = json::dump(demoBox()).toStdString();
        const auto reply = backend_test::crosscheck(seal);
        QVERIFY(reply);
        const auto mine = box.open(*key, reply->at("envelope"));
        QVERIFY(mine);
        QCOMPARE_JSON(*mine, demoBox());
        // The reply label is not the request label: python's reply does not open as a request.
        QVERIFY(!f.fake.openBox(reply->at("envelope"), c.boxRequestAad));
        QVERIFY(f.fake.openBox(reply->at("envelope"), c.boxReplyAad));

        // Python as client of the fake server's sealing.
        seal["label"] = c.boxRequestAad.toStdString();
        // seal keeps its mode and ts from the reply above; only the label and the text change.
        seal["plain"] = json::dump(request).toStdString();
        const auto pyRequest = backend_test::crosscheck(seal);
        QVERIFY(pyRequest);
        QCOMPARE_JSON(*f.fake.openBox(pyRequest->at("envelope"), c.boxRequestAad), request);
        // Now the fake server seals and Python opens, which closes the circle: all three sides
        // read each other's envelopes.
        ask["label"] = c.boxReplyAad.toStdString();
        ask["envelope"] = f.fake.sealBox(demoBox(), 1'700'000'003, c.boxReplyAad);
        const auto fromFake = backend_test::crosscheck(ask);
        QVERIFY(fromFake);
        QCOMPARE(QString::fromStdString(fromFake->at("plain").get<std::string>()),
                 QString::fromUtf8(json::dump(demoBox())));
    }
};

QTEST_GUILESS_MAIN(TstSourceBox)
#include "tst_source_box.moc"
