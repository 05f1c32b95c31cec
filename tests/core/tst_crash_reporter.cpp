// Crash reports: the report text made of the native crash text, the multipart upload to the
// backend fixture, when the native text is cleared, and the full-screen marker.
#include "device/app_info.h"
#include "device/crash_reporter.h"
#include "fake_device_channel.h"
#include "temp_settings.h"
#include "test_http_server.h"
#include "utils/clock.h"

#include <QRegularExpression>
#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;

namespace {
// The (name, value) pairs of a multipart/form-data body, in order.
QList<QPair<QString, QString>> multipartFields(const RecordedRequest &request)
{
    QList<QPair<QString, QString>> fields;
    const QByteArray type = request.header("Content-Type");
    // The boundary parameter may be quoted or bare, and the pattern captures it without quotes in
    // both cases.
    const QRegularExpressionMatch m
        = QRegularExpression(QStringLiteral("boundary=\"?([^\";]+)\"?")).match(QString::fromLatin1(type));
    if (!m.hasMatch())
        return fields;
    // In the body each delimiter is the boundary from the header with two more dashes in front.
    const QByteArray boundary = "--" + m.captured(1).toLatin1();
    qsizetype pos = request.body.indexOf(boundary);
    while (pos >= 0) {
        pos += boundary.size();
        // Two dashes right after the delimiter mark the closing one, so no part follows.
        if (request.body.mid(pos, 2) == "--")
            break;
        const qsizetype next = request.body.indexOf(boundary, pos);
        // Without a further delimiter the part is incomplete and is left out of the result.
        if (next < 0)
            break;
        QByteArray part = request.body.mid(pos, next - pos);
        // The line break after a delimiter and the one before the next belong to the framing. Just
        // one is removed at each end, so line breaks inside a value survive.
        if (part.startsWith("\r\n"))
            part.remove(0, 2);
        if (part.endsWith("\r\n"))
            part.chop(2);
        // A blank line ends the part headers; the value begins after its four bytes.
        const qsizetype split = part.indexOf("\r\n\r\n");
        const QByteArray head = part.left(split);
        const QByteArray value = part.mid(split + 4);
        const QRegularExpressionMatch name
            = QRegularExpression(QStringLiteral("name=\"([^\"]*)\"")).match(QString::fromUtf8(head));
        fields.append({name.captured(1), QString::fromUtf8(value)});
        pos = next;
    }
    return fields;
}

struct Rig
{
    TempSettings settings;
    FakeChannel channel;
    AppInfo appInfo;
    TestHttpServer server;
    // Declared after the objects it is built with, so it is destroyed before them.
    std::unique_ptr<CrashReporter> reporter;
    QByteArray answer = R"({"code":200,"msg":"ok"})";

    Rig()
    {
        // waitFor runs an event loop until the coroutine is done, so the application facts are
        // loaded before the reporter is built.
        QCoro::waitFor(appInfo.init());
        server.listen();
        // The handler keeps this and reads the answer at each request. A test may therefore change
        // it after construction, but the Rig must stay where it was built.
        server.route("/api.php", [this](const RecordedRequest &) { return Reply::json(answer); });
        reporter
            = std::make_unique<CrashReporter>(*settings, channel, appInfo, Clock::system(), server.baseUrl());
    }
};
} // namespace

class TstCrashReporter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reportText_data()
    {
        QTest::addColumn<QString>("crash");
        QTest::addColumn<QString>("report");
        QTest::newRow("header and body") << "time=12:00\nthread=main\n----\nboom\n"
                                         << "time=12:00\nthread=main\nboom";
        // Without a separator the whole text is the body. The two header lines are still written,
        // with empty values, and trimming touches only the outer ends, so the inner indentation
        // stays.
        QTest::newRow("no separator") << "  stack line 1\n  at x  \n"
                                      << "time=\nthread=\nstack line 1\n  at x";
        // A line is split at its first "=", so " b=c " gives the value "b=c" and replaces the
        // earlier "a". "=x" has no key, "noequals" has no sign and "other" is not a reported key.
        // The body may follow the dashes on the same line.
        QTest::newRow("keys trimmed, later wins, others skipped")
            << " time = 1 \r\nthread=a\nthread= b=c \n=x\nnoequals\nother=1\n----  body  "
            << "time=1\nthread=b=c\nbody";
        // The second row of dashes belongs to the body and is sent unchanged.
        QTest::newRow("only first separator splits") << "time=t\n----\na\n----\nb"
                                                     << "time=t\nthread=\na\n----\nb";
    }
    void reportText()
    {
        QFETCH(QString, crash);
        // QTEST compares with the "report" column of the current row, so that column needs no
        // QFETCH.
        QTEST(CrashReporter::reportText(crash), "report");
    }

    // The upload: one multipart POST, unsigned, fields in order, to the crash act.
    void uploadsFieldsInOrder()
    {
        Rig rig;
        rig.channel.replies.insert(
            QStringLiteral("deviceInfo"),
            ChannelReply::answer(QVariantMap{{"device", "dev"}, {"model", "m1"}, {"os", "os9"}}));
        rig.channel.replies.insert(QStringLiteral("readCrash"), ChannelReply::answer(QStringLiteral(
                                                                    "time=12:00\nthread=main\n----\nboom")));
        rig.channel.replies.insert(QStringLiteral("clearCrash"), ChannelReply::answer({}));
        QCoro::waitFor(rig.reporter->reportIfAny());

        QCOMPARE(rig.server.requestCount(), 1);
        const RecordedRequest r = rig.server.lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        // Comparing the whole target also rules out any additional query parameter.
        QCOMPARE(r.target, QByteArray("/api.php?act=crashlog&app=10000"));
        QVERIFY(r.header("Content-Type").startsWith("multipart/form-data"));
        // The first three values come from the channel answer, while the version is not part of
        // it. Order matters, because both sides are lists.
        const QList<QPair<QString, QString>> expected{{"device", "dev"},
                                                      {"model", "m1"},
                                                      {"os", "os9"},
                                                      {"version", "2.1.21+33"},
                                                      {"content", "time=12:00\nthread=main\nboom"}};
        QCOMPARE(multipartFields(r), expected);
        // The exact list fixes the order too: device facts, then the crash text, and clearing as
        // the last step.
        QCOMPARE(rig.channel.calls, (QStringList{QStringLiteral("deviceInfo"), QStringLiteral("readCrash"),
                                                 QStringLiteral("clearCrash")}));
    }

    // The native text is cleared only when the backend accepted it.
    void clearOnlyAfterAcceptance_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("code 200") << QByteArray(R"({"code":200})") << true;
        // The code is compared as a number, so 200.0 passes, while the text "200" in the next row
        // does not.
        QTest::newRow("code 200.0") << QByteArray(R"({"code":200.0})") << true;
        QTest::newRow("code as text") << QByteArray(R"({"code":"200"})") << false;
        QTest::newRow("other code") << QByteArray(R"({"code":500})") << false;
        // An answer that is not JSON, or not an object as in the next row, counts as a refusal,
        // and the crash text stays for a later start.
        QTest::newRow("not json") << QByteArray("ok") << false;
        QTest::newRow("array") << QByteArray("[200]") << false;
    }
    void clearOnlyAfterAcceptance()
    {
        QFETCH(QByteArray, answer);
        Rig rig;
        rig.answer = answer;
        rig.channel.replies.insert(QStringLiteral("readCrash"), ChannelReply::answer(QStringLiteral("boom")));
        QCoro::waitFor(rig.reporter->reportIfAny());
        // Shows that the upload did happen, so a missing clearCrash is due to the answer and not
        // to a skipped report.
        QCOMPARE(rig.server.requestCount(), 1);
        QFETCH(bool, cleared);
        QCOMPARE(rig.channel.calls.contains(QStringLiteral("clearCrash")), cleared);
    }

    // Device facts: failures and missing values give empty texts; a value that is not a text
    // empties it and the ones after it.
    void deviceFacts_data()
    {
        QTest::addColumn<ChannelReply>("info");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("channel missing") << ChannelReply::failure() << QStringList{"", "", ""};
        // A missing key empties only its own field; the system text after it is still read.
        QTest::newRow("model missing")
            << ChannelReply::answer(QVariantMap{{"device", "d"}, {"os", "o"}}) << QStringList{"d", "", "o"};
        // The number 5 stops the reading: "d" was already taken, and the system text stays empty
        // although the reply contains it.
        QTest::newRow("model not a text")
            << ChannelReply::answer(QVariantMap{{"device", "d"}, {"model", 5}, {"os", "o"}})
            << QStringList{"d", "", ""};
    }
    void deviceFacts()
    {
        QFETCH(ChannelReply, info);
        Rig rig;
        rig.channel.replies.insert(QStringLiteral("deviceInfo"), info);
        // No crash text is set up here, so the marker is what causes a report, and that report
        // carries the device facts too.
        rig.settings->setBool(QLatin1String(CrashReporter::fullscreenMarkKey), true);
        QCoro::waitFor(rig.reporter->reportIfAny());
        QCOMPARE(rig.server.requestCount(), 1);
        const auto fields = multipartFields(rig.server.lastRequest());
        QFETCH(QStringList, values);
        // Must hold before the first three fields are picked by index.
        QCOMPARE(fields.size(), 5);
        QCOMPARE((QStringList{fields[0].second, fields[1].second, fields[2].second}), values);
    }

    // Nothing to send: no native text (or only white space) and no marker.
    void nothingToSend()
    {
        Rig rig;
        // White space alone trims to nothing and counts as no crash.
        rig.channel.replies.insert(QStringLiteral("readCrash"),
                                   ChannelReply::answer(QStringLiteral(" \n\t ")));
        QCoro::waitFor(rig.reporter->reportIfAny());
        QCOMPARE(rig.server.requestCount(), 0);
        QVERIFY(!rig.channel.calls.contains(QStringLiteral("clearCrash")));
    }

    // The full-screen marker: cleared and one fixed report sent, also when the upload fails,
    // after the native report.
    void fullscreenMarker_data()
    {
        QTest::addColumn<bool>("withNativeText");
        QTest::addColumn<bool>("backendUp");
        QTest::newRow("marker only") << false << true;
        QTest::newRow("native text first") << true << true;
        QTest::newRow("backend refuses") << false << false;
    }
    void fullscreenMarker()
    {
        QFETCH(bool, withNativeText);
        QFETCH(bool, backendUp);
        Rig rig;
        if (!backendUp)
            rig.answer = R"({"code":500})";
        if (withNativeText)
            rig.channel.replies.insert(QStringLiteral("readCrash"),
                                       ChannelReply::answer(QStringLiteral("boom")));
        QCoro::waitFor(rig.reporter->markFullscreen(true));
        QCOMPARE(rig.settings->getBool(QLatin1String(CrashReporter::fullscreenMarkKey)),
                 std::optional<bool>(true));

        QCoro::waitFor(rig.reporter->reportIfAny());
        // The marker is stored as false and not removed, so the setting still has a value.
        QCOMPARE(rig.settings->getBool(QLatin1String(CrashReporter::fullscreenMarkKey)),
                 std::optional<bool>(false));
        const QList<RecordedRequest> sent = rig.server.requests();
        // Both reports go out within a single call, as separate requests.
        QCOMPARE(sent.size(), withNativeText ? 2 : 1);
        // The content is the last field of a report, and the full-screen report is the last
        // request.
        QCOMPARE(multipartFields(sent.last()).last().second, CrashReporter::fullscreenReport);
        if (withNativeText)
            QCOMPARE(multipartFields(sent.first()).last().second, QStringLiteral("time=\nthread=\nboom"));

        // The next start finds no marker.
        rig.server.clearLog();
        // Taken out by hand, since nothing in this test makes the fake drop the text when
        // clearCrash is called.
        rig.channel.replies.remove(QStringLiteral("readCrash"));
        QCoro::waitFor(rig.reporter->reportIfAny());
        // This holds for the refused upload as well: the marker was already cleared, so its report
        // is not sent a second time.
        QCOMPARE(rig.server.requestCount(), 0);
    }

    // An unreachable backend answers false without throwing.
    void unreachableBackend()
    {
        // Set up without the Rig, whose route would answer the crash address with a success.
        TempSettings settings;
        FakeChannel channel;
        AppInfo appInfo;
        TestHttpServer server;
        server.listen();
        const QString base = server.baseUrl();
        server.setFallback([](const RecordedRequest &) { return Reply::withFault(Fault::Close); });
        CrashReporter reporter(*settings, channel, appInfo, Clock::system(), base);
        // waitFor rethrows an exception that leaves the coroutine, so one escaping from post would
        // fail the test here.
        QVERIFY(!QCoro::waitFor(reporter.post(QStringLiteral("x"), {}, {}, {})));
    }
};

QTEST_GUILESS_MAIN(TstCrashReporter)
#include "tst_crash_reporter.moc"
