// The backend client's shared parts: the signature, reply reading, the start-up configuration
// in its plain and RC4 forms with its run-long cache, the banner list and the mark code.
#include "backend/crypto_service.h"
#include "backend_fixture.h"
#include "log_capture.h"
#include "utils/logging.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTest>

using namespace vorlu;
using namespace vorlu::test;
using backend_test::run;

// Drives AuthService over a fake backend and checks what it sends, returns, caches and logs. Tests
// that need a client build a fresh BackendFixture, so cached configuration, settings and call
// counts do not leak from one row or channel mode to the next. A slot ending in _data fills the
// rows that Qt Test feeds one at a time to the slot of the same name. The usual order is to set
// the fake's reply, start the log capture, run the call to its end, then compare result, log and
// recorded calls.
Q_DECLARE_METATYPE(vorlu::test::IniForm)

class TstAuthService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The signature is MD5 of the hand-built string; field order changes it.
    void signature()
    {
        BackendFixture f;
        // The clock holds milliseconds and t is whole seconds: 1700000123456 becomes 1700000123,
        // with the last 456 ms dropped.
        f.clock.setEpochMs(1'700'000'123'456);
        const OJson signedFields = f.auth->signedData(OJson{{"token", "tök en"}, {"vod_id", 42}});
        QStringList keys;
        // OJson keeps insertion order, so this list also proves that t and sign are appended after
        // the caller's own fields.
        for (const auto &item : signedFields.items())
            keys << QString::fromStdString(item.key());
        QCOMPARE(keys, (QStringList{"token", "vod_id", "t", "sign"}));
        QCOMPARE_JSON(signedFields["t"], OJson(1'700'000'123));
        // Values enter the signed text raw: the space and the ö of the token are not
        // percent-encoded, and the secret follows a final "&".
        const QByteArray text = "token=tök en&vod_id=42&t=1700000123&" + f.config().secret;
        QCOMPARE(QString::fromStdString(signedFields["sign"]),
                 QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex()));
        // sign, app and act are left out; another order gives another signature.
        QCOMPARE(f.auth->generateSign(OJson{{"act", "x"}, {"a", "1"}, {"app", "2"}, {"sign", "s"}}),
                 f.auth->generateSign(OJson{{"a", "1"}}));
        QVERIFY(f.auth->generateSign(OJson{{"a", "1"}, {"b", "2"}})
                != f.auth->generateSign(OJson{{"b", "2"}, {"a", "1"}}));
        // The fake works out the signature by its own code, so agreement here is what gives the
        // signatureOk checks of other tests their meaning.
        QCOMPARE(f.fake.expectedSign(signedFields), QString::fromStdString(signedFields["sign"]));
    }

    void parseResponse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("malformed");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("object") << QByteArray("{\"code\":200,\"msg\":[1]}") << false
                                << QByteArray("{\"code\":200,\"msg\":[1]}");
        // Only a body whose very first byte is "{" is parsed. Anything else, even valid JSON after
        // a space, counts as an empty object and not as an error.
        QTest::newRow("space before {") << QByteArray(" {\"code\":200}") << false << QByteArray("{}");
        QTest::newRow("array") << QByteArray("[1]") << false << QByteArray("{}");
        QTest::newRow("empty") << QByteArray() << false << QByteArray("{}");
        QTest::newRow("html") << QByteArray("<html>") << false << QByteArray("{}");
        // A body that starts with "{" but does not parse is the one case that gives no value, so
        // callers can tell a broken reply from an empty one.
        QTest::newRow("malformed") << QByteArray("{\"code\":") << true << QByteArray();
    }
    void parseResponse()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, malformed);
        QFETCH(QByteArray, expected);
        const auto parsed = AuthService::parseResponse(body);
        QCOMPARE(!parsed, malformed);
        if (parsed)
            QCOMPARE(json::dump(*parsed), expected);
    }

    // Every form of the configuration loads; the first success is cached for the run.
    void iniForms_data()
    {
        QTest::addColumn<IniForm>("form");
        QTest::addColumn<bool>("sealed");
        // Four forms times two channel modes give eight rows; the mode is part of the row name so
        // that a failure shows which one broke.
        for (bool sealed : {false, true}) {
            const char *s = sealed ? " sealed" : " plain";
            QTest::addRow("json%s", s) << IniForm::Plain << sealed;
            QTest::addRow("hex lower%s", s) << IniForm::HexLower << sealed;
            QTest::addRow("hex upper%s", s) << IniForm::HexUpper << sealed;
            QTest::addRow("msg rc4 text%s", s) << IniForm::MsgText << sealed;
        }
    }
    void iniForms()
    {
        QFETCH(IniForm, form);
        QFETCH(bool, sealed);
        BackendFixture f;
        // A failing key request makes the client fall back to plain requests. The check of the
        // recorded call's sealed flag below confirms that the intended mode was really used.
        if (!sealed)
            f.fake.setKeyFault(KeyFault::Status500);
        f.fake.setIni(Json{{"app_json", " https://x/js/index.json "},
                           {"ver", 3},
                           {"ui_kefu", "k1"},
                           {"ui_group", ""},
                           {"ui_community", "c"},
                           {"app_about", "ئەپ"}},
                      form);
        // Before the configuration is loaded a lookup gives an empty string and does not start a
        // request.
        QCOMPARE(f.auth->iniString(QStringLiteral("app_about")), QString());
        // The outer optional tells whether the coroutine finished, the inner one whether a
        // configuration was obtained; both have to be checked.
        const auto ini = run(f.auth->getIni());
        QVERIFY(ini && ini->has_value());
        // The stored value has a space at each end, and the lookup returns it trimmed.
        QCOMPARE(f.auth->iniString(QStringLiteral("app_json")), QStringLiteral("https://x/js/index.json"));
        // The number 3 in the configuration is read back as the text "3".
        QCOMPARE(f.auth->iniString(QStringLiteral("ver")), QStringLiteral("3"));
        QCOMPARE(f.auth->iniString(QStringLiteral("missing")), QString());
        QCOMPARE(f.auth->appAbout(), QStringLiteral("ئەپ"));
        // ui_group is empty and so gives no entry. The contacts that remain keep their order: k1
        // from ui_kefu first, then c from ui_community.
        const QList<QPair<QString, QString>> contacts{{QStringLiteral("مۇلازىمەت 1"), QStringLiteral("k1")},
                                                      {QStringLiteral("مەھەللە"), QStringLiteral("c")}};
        QCOMPARE(f.auth->customerContacts(), contacts);
        QCOMPARE(f.fake.calls(QStringLiteral("ini")).at(0).sealed, sealed);
        // Cached: a second call sends nothing.
        QVERIFY(run(f.auth->getIni())->has_value());
        QCOMPARE(f.fake.callCount(QStringLiteral("ini")), 1);
    }

    // Replies that give no configuration leave it unloaded (and the next call asks again),
    // with their console lines.
    void iniFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("logLine");
        // The encrypted text lacks its closing brace. It is valid hex and decrypts, and fails only
        // when the result is parsed as JSON.
        const QByteArray hex16 = FakeBackend::rc4("127.0.0.1", "{\"code\":200,\"msg\":{}").toHex();
        QTest::newRow("15 hex characters") << QByteArray("0123456789abcde") << 200 << QString();
        QTest::newRow("code 500") << QByteArray("{\"code\":500,\"msg\":{\"a\":1}}") << 200 << QString();
        QTest::newRow("msg a list") << QByteArray("{\"code\":200,\"msg\":[]}") << 200 << QString();
        QTest::newRow("hex of broken json") << hex16 << 200 << QStringLiteral("ini RC4解密失败: ");
        QTest::newRow("msg text not hex")
            << QByteArray("{\"code\":200,\"msg\":\"zz\"}") << 200 << QStringLiteral("ini msg RC4解密失败: ");
        // Here the msg text decrypts to a well-formed object whose own msg is a list. That yields
        // no configuration, but it is not logged as a decryption failure.
        QTest::newRow("msg text without inner object") << QByteArray(
            "{\"code\":200,\"msg\":\"" + FakeBackend::rc4("127.0.0.1", "{\"msg\":[1]}").toHex() + "\"}")
                                                       << 200 << QString();
        QTest::newRow("http 500") << QByteArray("{\"code\":200,\"msg\":{}}") << 500
                                  << QStringLiteral("获取初始化配置失败: ");
        QTest::newRow("empty body") << QByteArray() << 200 << QString();
    }
    void iniFailures()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, logLine);
        BackendFixture f;
        // The handler reads body and status by reference. Both are declared before the fixture and
        // so outlive it. The last argument registers the act as unsigned.
        f.fake.addAct(
            QStringLiteral("ini"), [&](const BackendCall &) { return ActReply::body(body, status); }, false);
        LogCapture log;
        const auto ini = run(f.auth->getIni());
        QVERIFY(ini);
        QVERIFY(!ini->has_value());
        QVERIFY(!f.auth->iniLoaded());
        // A row without a log line demands silence: neither word used by the configuration
        // messages may appear.
        if (!logLine.isEmpty())
            QCOMPARE(log.count(logLine), 1);
        else
            QVERIFY(!log.contains(QStringLiteral("ini")) && !log.contains(QStringLiteral("获取")));
        // Requested again, and a success now loads.
        f.fake.setIni(Json{{"k", "v"}});
        QVERIFY(run(f.auth->getIni())->has_value());
        // Two recorded calls prove that the failure was not cached; one call would mean that the
        // second getIni had answered from memory.
        QCOMPARE(f.fake.callCount(QStringLiteral("ini")), 2);
        QCOMPARE(f.auth->iniString(QStringLiteral("k")), QStringLiteral("v"));
    }

    void homeAd_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("logLine");
        const QByteArray list = "{\"code\":500,\"msg\":[{\"pic\":\"a\"},{\"pic\":\"b\"}]}";
        // Code 500 still gives two banners, because the banner list is read without regard to the
        // code.
        QTest::newRow("list whatever the code") << list << 2 << QString();
        // White space before the brace is accepted here, unlike in parseResponse.
        QTest::newRow("space before {") << QByteArray(" \n" + list) << 2 << QString();
        QTest::newRow("rc4 hex") << FakeBackend::rc4("127.0.0.1", list).toHex().toUpper() << 2 << QString();
        QTest::newRow("msg an object") << QByteArray("{\"code\":200,\"msg\":{}}") << 0 << QString();
        // One element that is not an object empties the whole list and is logged, whereas a msg of
        // the wrong type in the row above gives an empty list in silence.
        QTest::newRow("element not an object")
            << QByteArray("{\"code\":200,\"msg\":[1]}") << 0 << QStringLiteral("获取轮播图失败: ");
        QTest::newRow("hex of broken json") << FakeBackend::rc4("127.0.0.1", "{\"msg\":[").toHex() << 0
                                            << QStringLiteral("轮播图 RC4 解密失败: ");
        QTest::newRow("empty") << QByteArray("  ") << 0 << QString();
    }
    void homeAd()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        QFETCH(QString, logLine);
        for (bool sealed : {false, true}) {
            BackendFixture f;
            if (!sealed)
                f.fake.setKeyFault(KeyFault::Status500);
            f.fake.addAct(
                QStringLiteral("homead"), [&](const BackendCall &) { return ActReply::body(body); }, false);
            LogCapture log;
            const auto banners = run(f.auth->getHomeAd());
            QVERIFY(banners);
            QCOMPARE(banners->size(), count);
            // Checking the second banner by its image shows that the order of the reply is kept.
            if (count)
                QCOMPARE(banners->at(1).image, QStringLiteral("b"));
            if (!logLine.isEmpty())
                QCOMPARE(log.count(logLine), 1);
        }
    }

    void homeAdNetworkError()
    {
        BackendFixture f;
        f.fake.addAct(
            QStringLiteral("homead"),
            [](const BackendCall &) { return ActReply::http(Reply::withFault(Fault::Close)); }, false);
        LogCapture log;
        // A closed connection ends as an empty list and one log line, not as an exception to the
        // caller.
        QCOMPARE(run(f.auth->getHomeAd())->size(), 0);
        QCOMPARE(log.count(QStringLiteral("获取轮播图失败: ")), 1);
    }

    // The mark code: its form, persisted, an empty stored value replaced, one code for two
    // concurrent first callers.
    void markcode()
    {
        BackendFixture f;
        f.settings->setString(QStringLiteral("device_markcode"), QString());
        // Both calls are started before either is waited for, so they overlap; without a shared
        // result each could produce its own code.
        auto first = backend_test::start(f.auth->deviceMarkcode());
        auto second = backend_test::start(f.auth->deviceMarkcode());
        const QString code = first.wait().value_or(QString());
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{13}_\\d{16}$")).match(code).hasMatch());
        QCOMPARE(second.wait().value_or(QString()), code);
        QCOMPARE(f.settings->getString(QStringLiteral("device_markcode")).value_or(QString()), code);
        f.clock.advance(5'000);
        // A second service over the same settings, five seconds later on the clock, must read the
        // stored code back and not make a new one.
        AuthService again(*f.settings, f.clock, f.config());
        QCOMPARE(run(again.deviceMarkcode()).value_or(QString()), code);
    }
};

// The guiless main gives the tests an event loop without a GUI. The .moc include has to follow
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstAuthService)
#include "tst_auth_service.moc"
