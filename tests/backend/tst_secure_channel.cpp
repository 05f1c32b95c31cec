// The sealed channel against the fake backend: one shared key probe, the 600 s pause after a
// failed probe, which requests are sealed and how, the fall-backs of malformed probe and reply
// variants, and the python3-cryptography cross-check in both directions.
#include "backend/secure_interceptor.h"
#include "backend_fixture.h"
#include "utils/http_client.h"

#include <QTest>

using namespace vorlu;
using namespace vorlu::test;
using backend_test::run;

// Drives the account service, its HTTP client and the secure channel against a fake backend that
// records for each call whether it came sealed, the fields it carried and the raw request. A test
// sets replies and faults on the fake first, then runs a call and reads the records back. Probe
// timing follows the fixture's clock, which the tests advance by hand. The last two tests put
// Python at one end and pass keys and envelopes to it as JSON. The metatype declarations let the
// fault enums travel through QTest data columns.
Q_DECLARE_METATYPE(vorlu::test::KeyFault)
Q_DECLARE_METATYPE(vorlu::test::SealFault)

namespace {
// Two entries, so a reply that was read (size 2) differs from one that was not (size 0). The
// second title is not ASCII and must survive sealing and opening.
Json banners()
{
    return Json::array({Json{{"title", "a"}}, Json{{"title", "ب"}}});
}
} // namespace

class TstSecureChannel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Concurrent first calls wait for one probe and are all sealed.
    void concurrentFirstCallsShareOneProbe()
    {
        BackendFixture f;
        f.fake.setHomeAd(banners());
        std::vector<backend_test::Pending<QList<Banner>>> pending;
        // All five calls are started before the first is waited for. Run one after another, the
        // first would finish the probe alone and the test would show nothing about sharing.
        for (int i = 0; i < 5; ++i)
            pending.push_back(backend_test::start(f.auth->getHomeAd()));
        for (auto &p : pending) {
            const auto result = p.wait();
            QVERIFY(result);
            QCOMPARE(result->size(), 2);
        }
        QCOMPARE(f.fake.keyRequests(), 1);
        const auto calls = f.fake.calls(QStringLiteral("homead"));
        QCOMPARE(calls.size(), 5);
        for (const auto &c : calls) {
            QVERIFY(c.sealed);
            // A sealed call goes out as a POST, and its opened params are empty because this call
            // has no fields of its own.
            QCOMPARE(c.raw.method, QByteArray("POST"));
            QCOMPARE(c.keys(), QStringList());
        }
        QCOMPARE(f.fake.violations(), QStringList());
    }

    // After a failed probe calls go plain at once until 600 s have passed since its start.
    void failedProbePausesSealing()
    {
        BackendFixture f;
        f.fake.setHomeAd(banners());
        f.fake.setKeyFault(KeyFault::Status500);
        // The failed probe does not reach the caller: the same call goes on unsealed and still
        // returns both banners.
        QCOMPARE(run(f.auth->getHomeAd())->size(), 2);
        QCOMPARE(f.fake.keyRequests(), 1);
        // One second short of the 600 s pause, so the call must not probe again.
        f.clock.advance(599'000);
        QCOMPARE(run(f.auth->getHomeAd())->size(), 2);
        QCOMPARE(f.fake.keyRequests(), 1);
        // The backend recovers while the pause still holds, so from here on only the clock decides
        // when the next probe goes out.
        f.fake.setKeyFault(KeyFault::None);
        // 599,000 + 1,000 = 600,000 ms: the pause is over at exactly 600 s, not just after it.
        f.clock.advance(1'000);
        QCOMPARE(run(f.auth->getHomeAd())->size(), 2);
        QCOMPARE(f.fake.keyRequests(), 2);
        const auto calls = f.fake.calls(QStringLiteral("homead"));
        // Each call returned two banners, so only the recorded flags tell which of them were
        // sealed.
        QCOMPARE(calls.size(), 3);
        QVERIFY(!calls[0].sealed);
        QVERIFY(!calls[1].sealed);
        QVERIFY(calls[2].sealed);
        // Once ready, no further probe.
        f.clock.advance(3'600'000);
        QCOMPARE(run(f.auth->getHomeAd())->size(), 2);
        QCOMPARE(f.fake.keyRequests(), 2);
    }

    // The rows break the probe's answer at different depths: the HTTP status, the JSON text, the
    // code and msg inside it, and the key itself. A usable key is an uncompressed point of 65
    // bytes starting with 0x04, so 64 and 66 bytes miss the length by one on either side.
    void malformedProbeFallsBack_data()
    {
        QTest::addColumn<KeyFault>("fault");
        QTest::newRow("pub 64 bytes") << KeyFault::Pub64;
        QTest::newRow("pub 66 bytes") << KeyFault::Pub66;
        QTest::newRow("pub not 0x04") << KeyFault::NotUncompressed;
        QTest::newRow("pub off the curve") << KeyFault::OffCurve;
        QTest::newRow("e as text") << KeyFault::TextE;
        QTest::newRow("code 500") << KeyFault::WrongCode;
        QTest::newRow("msg a text") << KeyFault::MsgNotObject;
        QTest::newRow("malformed json") << KeyFault::Malformed;
        QTest::newRow("http 500") << KeyFault::Status500;
    }
    void malformedProbeFallsBack()
    {
        QFETCH(KeyFault, fault);
        BackendFixture f;
        f.fake.setHomeAd(banners());
        f.fake.setKeyFault(fault);
        // Whatever is wrong with the probe, the call itself must still bring the full list.
        QCOMPARE(run(f.auth->getHomeAd())->size(), 2);
        QVERIFY(!f.auth->channel().isReady());
        // A bad answer is not asked for again within the same call.
        QCOMPARE(f.fake.keyRequests(), 1);
        QVERIFY(!f.fake.calls(QStringLiteral("homead")).at(0).sealed);
    }

    // A probe that never answers fails after its own 8 s; the waiting call then goes plain.
    void hangingProbeTimesOut()
    {
        BackendFixture f;
        f.fake.setHomeAd(banners());
        f.fake.setKeyFault(KeyFault::Hang);
        auto pending = backend_test::start(f.auth->getHomeAd());
        // The clock may only move once the probe is under way; a step taken earlier would not
        // count towards its 8 s.
        QVERIFY(f.advanceAfterRequests(1, 7'000));
        // At 7 s the call must still be waiting for the probe; going plain too early would end it
        // here.
        QVERIFY(!backend_test::spinUntil([&] { return pending.done(); }, 200));
        // 7,000 + 1,100 = 8,100 ms, just past the probe's limit of 8,000 ms.
        f.clock.advance(1'100);
        const auto result = pending.wait();
        QVERIFY(result);
        QCOMPARE(result->size(), 2);
        QVERIFY(!f.fake.calls(QStringLiteral("homead")).at(0).sealed);
    }

    // The start-up configuration GET becomes a POST whose params hold only platform.
    void iniGoesOutAsSealedPost()
    {
        BackendFixture f;
        f.fake.setIni(Json{{"app_about", "x"}});
        // The outer optional is the finished run, the inner one the configuration; both have to be
        // there.
        QVERIFY(run(f.auth->getIni())->has_value());
        const auto call = f.fake.calls(QStringLiteral("ini")).at(0);
        QVERIFY(call.sealed);
        QCOMPARE(call.raw.method, QByteArray("POST"));
        // act and app stay readable in the target, while platform is missing from it because it
        // travels in the sealed params.
        QCOMPARE(call.raw.target, QByteArray("/api.php?act=ini&app=10000"));
        QCOMPARE_JSON(call.fields, (Json{{"platform", "phone"}}));
        QCOMPARE(call.raw.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(f.fake.violations(), QStringList());
    }

    // Typed form fields stay numbers; a text body's fields and query keys are texts.
    void paramTypes()
    {
        BackendFixture f;
        f.fake.addAct(
            QStringLiteral("probe"), [](const BackendCall &) { return ActReply::ok("ok"); }, false);
        HttpRequest typed;
        typed.method = "POST";
        // extra is neither act nor app, so it moves from the query into the sealed params and is
        // gone from the target.
        typed.url = QStringLiteral("/api.php?act=probe&app=10000&extra=q");
        // Numbers given here must come out of the seal as JSON numbers, which a form body alone
        // could not express.
        SecureInterceptor::setTypedForm(typed, Json{{"pg", 1}, {"name", "ئا b"}, {"t", 1700000000}});
        QVERIFY(run(f.auth->http().send(typed))->ok());
        HttpRequest text;
        text.method = "POST";
        text.url = QStringLiteral("/api.php");
        // The same act and app, this time through the query list instead of the address, must lead
        // to the same kind of target.
        text.query = {{QStringLiteral("act"), QStringLiteral("probe")},
                      {QStringLiteral("app"), QStringLiteral("10000")}};
        // Decoding is part of the test: "%E4%B8%AD+x" becomes "中 x", and of the two pg values the
        // later "2" wins. It stays a text since a plain form knows no types.
        text.body = "pg=1&name=%E4%B8%AD+x&pg=2";
        text.contentType = "application/x-www-form-urlencoded";
        QVERIFY(run(f.auth->http().send(text))->ok());

        const auto calls = f.fake.calls(QStringLiteral("probe"));
        QCOMPARE(calls.size(), 2);
        QVERIFY(calls[0].sealed && calls[1].sealed);
        QCOMPARE_JSON(calls[0].fields,
                      (Json{{"extra", "q"}, {"pg", 1}, {"name", "ئا b"}, {"t", 1700000000}}));
        // 1 and 1.0 compare equal in this JSON library, so the integer type needs its own check.
        QVERIFY(calls[0].fields["pg"].is_number_integer());
        // A later key replaces an earlier one in its place.
        QCOMPARE_JSON(calls[1].fields, (Json{{"pg", "2"}, {"name", "中 x"}}));
        QCOMPARE(calls[1].raw.target, QByteArray("/api.php?act=probe&app=10000"));
        QCOMPARE(f.fake.violations(), QStringList());
    }

    // The key act, multipart bodies, other paths, the skip extra and unsplittable text bodies
    // are never sealed.
    void requestsLeftPlain()
    {
        BackendFixture f;
        f.fake.addAct(
            QStringLiteral("probe"), [](const BackendCall &) { return ActReply::ok("ok"); }, false);
        // The channel is made ready first. Without a key the requests below would go plain anyway,
        // and the test could not tell that their kind is the reason.
        QVERIFY(run(f.auth->getHomeAd()));
        QVERIFY(f.auth->channel().isReady());
        f.fake.clearLog();

        QVERIFY(run(f.auth->http().get(QStringLiteral("/api.php?act=key&app=10000")))->ok());
        // The log was cleared after the probe, so this one request is the one just sent by hand.
        QCOMPARE(f.fake.keyRequests(), 1);

        HttpRequest multipart;
        multipart.method = "POST";
        multipart.url = QStringLiteral("/api.php?act=probe&app=10000");
        // The part has to arrive as a part; the recorded call is checked for it further down.
        multipart.multipart = {MultipartPart{"token", "abc", {}, {}}};
        QVERIFY(run(f.auth->http().send(multipart))->ok());

        HttpRequest skip;
        skip.url = QStringLiteral("/api.php?act=probe&app=10000");
        skip.extras.insert(QString::fromLatin1(SecureInterceptor::kSkipExtra), true);
        QVERIFY(run(f.auth->http().send(skip))->ok());

        HttpRequest broken;
        broken.method = "POST";
        broken.url = QStringLiteral("/api.php?act=probe&app=10000");
        // "%zz" is not a valid escape, so the body cannot be split into fields and has to go out
        // as it stands.
        broken.body = "a=%zz";
        broken.contentType = "application/x-www-form-urlencoded";
        QVERIFY(run(f.auth->http().send(broken))->ok());

        // Another path than /api.php, so the interceptor must leave it alone although it is a
        // POST.
        QVERIFY(
            run(f.auth->http().send(HttpRequest{.method = "POST", .url = QStringLiteral("/qr.php?a=create")}))
                ->ok());

        const auto calls = f.fake.calls(QStringLiteral("probe"));
        // The three are the multipart, the skipped and the broken request, in the order they were
        // sent.
        QCOMPARE(calls.size(), 3);
        for (const auto &c : calls)
            QVERIFY(!c.sealed);
        QCOMPARE(calls[0].parts.size(), 1);
        QCOMPARE(f.fake.calls(QStringLiteral("create")).size(), 1);
        // Still the single request made by hand: none of the plain requests set off a probe.
        QCOMPARE(f.fake.keyRequests(), 1);
    }

    // Replies that do not open reach the operation unchanged; white space before "{" opens.
    void replyVariants_data()
    {
        // opens tells whether the client can turn the sealed reply into the plain envelope. The
        // plain row is false because there is nothing to open.
        QTest::addColumn<SealFault>("fault");
        QTest::addColumn<bool>("opens");
        QTest::newRow("sealed") << SealFault::None << true;
        QTest::newRow("leading white space") << SealFault::LeadingSpace << true;
        QTest::newRow("e as text") << SealFault::TextE << false;
        QTest::newRow("d of 27 bytes") << SealFault::ShortD << false;
        QTest::newRow("flipped tag") << SealFault::FlippedTag << false;
        QTest::newRow("plain reply") << SealFault::Plain << false;
    }
    void replyVariants()
    {
        QFETCH(SealFault, fault);
        QFETCH(bool, opens);
        BackendFixture f;
        f.fake.setHomeAd(banners());
        f.fake.setSealFault(fault);
        // This goes through the HTTP client directly, to see the body that the interceptor hands
        // on before an operation reads it.
        const auto response = run(f.auth->http().get(QStringLiteral("/api.php?act=homead&app=10000")));
        QVERIFY(response && response->ok());
        QVERIFY(f.fake.calls(QStringLiteral("homead")).at(0).sealed);
        const auto body = json::parse(response->body.trimmed(), json::Outside::Backend);
        QVERIFY(body);
        // A plain reply was not opened but is just as readable, so it shares the checks of the
        // opened ones.
        if (opens || fault == SealFault::Plain) {
            QCOMPARE_JSON(json::member(*body, "msg"), banners());
            // The comparison is by text: an opened reply has to look exactly like the envelope of
            // an unsealed one, with no leading white space left.
            QCOMPARE(response->body, json::dump(Json{{"code", 200}, {"msg", banners()}}));
        } else {
            QVERIFY(body->contains("d"));
            // For the operation an envelope that stayed shut is a reply without banners: an empty
            // list, not a failed call.
            QCOMPARE(run(f.auth->getHomeAd())->size(), 0);
        }
    }

    // Our sealed request opens with python's server side, and python's sealed reply opens here.
    void crossCheckClientWithPython()
    {
        BackendFixture f;
        // Sealing needs the backend's public key, which the probe brings, so the channel has to be
        // ready before seal() is called.
        QVERIFY(run(f.auth->channel().ensureReady()).value_or(false));
        const Json params{{"token", "tok"}, {"pg", 1}, {"name", "ئۇيغۇر"}};
        const auto sealed = f.auth->channel().seal(QStringLiteral("notice"), params);
        QVERIFY(sealed);
        QCOMPARE(sealed->body.size(), 3);
        Json form = Json::object();
        for (const auto &[k, v] : sealed->body)
            form[k.toStdString()] = v.toStdString();
        const BackendConfig c = f.config();
        // Python plays the server here, so it gets the fake backend's private scalar and derives
        // the keys from it on its own.
        Json request{{"mode", "server_open"},
                     {"priv", f.fake.privateScalar().toHex().toStdString()},
                     {"secret", c.secret.toStdString()},
                     {"request_label", c.channelRequestLabel.toStdString()},
                     {"response_label", c.channelResponseLabel.toStdString()},
                     {"form", form}};
        const auto opened = backend_test::crosscheck(request);
        QVERIFY(opened);
        // Response key and AAD are compared before any reply is tried, so a difference in the
        // derivation shows up here and not as a reply that will not open.
        QCOMPARE(opened->at("response_key").get<std::string>(), sealed->responseKey.toHex().toStdString());
        QCOMPARE(opened->at("aad").get<std::string>(), sealed->aad.toBase64().toStdString());
        const auto plain = Json::parse(opened->at("plaintext").get<std::string>());
        // The expected start is 28 characters long; the text after it holds the time and n and
        // cannot be compared literally. app has to be a number here, without quotes.
        QCOMPARE(QString::fromStdString(plain.dump()).left(28),
                 QStringLiteral("{\"act\":\"notice\",\"app\":10000,"));
        QStringList keys;
        for (const auto &item : plain.items())
            keys << QString::fromStdString(item.key());
        // This order is not alphabetical, so the check also relies on Json keeping keys in the
        // order of the text.
        QCOMPARE(keys, (QStringList{"act", "app", "t", "n", "params"}));
        QCOMPARE_JSON(plain.at("params"), params);
        QCOMPARE(plain.at("t").get<qint64>(), f.clock.epochMs());

        const Json envelope{{"code", 200}, {"msg", Json{{"x", 1}}}};
        // The envelope is passed as finished text, so Python seals these very bytes and does not
        // write the JSON anew.
        const auto reply = backend_test::crosscheck(Json{{"mode", "server_seal"},
                                                         {"response_key", opened->at("response_key")},
                                                         {"aad", opened->at("aad")},
                                                         {"envelope", envelope.dump()}});
        QVERIFY(reply);
        // Opening takes only the reply, the key and the AAD of its own request, so each request's
        // pair has to be kept until its reply is there.
        const auto mine = SecureChannel::open(QByteArray::fromStdString(reply->at("body").get<std::string>()),
                                              sealed->responseKey, sealed->aad);
        QVERIFY(mine);
        QCOMPARE_JSON(*mine, envelope);
        // The same reply under another AAD does not open.
        QVERIFY(!SecureChannel::open(QByteArray::fromStdString(reply->at("body").get<std::string>()),
                                     sealed->responseKey, QByteArray(65, 4)));
    }

    // Python's sealed request opens at the fake backend, and its sealed reply opens in python.
    void crossCheckFakeServerWithPython()
    {
        BackendFixture f;
        f.fake.setHomeAd(banners());
        const BackendConfig c = f.config();
        const auto sealed
            = backend_test::crosscheck(Json{{"mode", "client_seal"},
                                            {"pub", f.fake.publicKey().toBase64().toStdString()},
                                            {"secret", c.secret.toStdString()},
                                            {"request_label", c.channelRequestLabel.toStdString()},
                                            {"response_label", c.channelResponseLabel.toStdString()},
                                            {"act", "homead"},
                                            {"app", "10000"},
                                            {"params", Json{{"pg", 2}}}});
        QVERIFY(sealed);
        // The form is sealed already. The client of f.auth would take it for an ordinary form and
        // seal it a second time, so a separate one is used.
        HttpClient plain(HttpClient::Options{.baseUrl = f.server.baseUrl()}, nullptr, f.clock);
        FormFields form;
        for (const char *k : {"e", "p", "d"})
            form.append({QString::fromLatin1(k),
                         QString::fromStdString(sealed->at("body").at(k).get<std::string>())});
        const auto response = run(plain.postForm(QStringLiteral("/api.php?act=homead&app=10000"), form));
        QVERIFY(response && response->ok());
        // The fake applies the same rules to Python's request as to ours, and both have to pass
        // without a complaint.
        QCOMPARE(f.fake.violations(), QStringList());
        const auto call = f.fake.calls(QStringLiteral("homead")).at(0);
        QVERIFY(call.sealed);
        QCOMPARE_JSON(call.fields, (Json{{"pg", 2}}));
        // The reply is sealed for whoever made the request, so Python opens it with the response
        // key and AAD from its own sealing step.
        const auto opened = backend_test::crosscheck(Json{{"mode", "client_open"},
                                                          {"response_key", sealed->at("response_key")},
                                                          {"aad", sealed->at("aad")},
                                                          {"body", response->body.toStdString()}});
        QVERIFY(opened);
        QCOMPARE_JSON(opened->at("envelope"), (Json{{"code", 200}, {"msg", banners()}}));
    }
};

QTEST_GUILESS_MAIN(TstSecureChannel)
#include "tst_secure_channel.moc"
