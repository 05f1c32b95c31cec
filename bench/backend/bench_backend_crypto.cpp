// Prints the cost of the sealed channel's cryptography (seal and open of one call, the box
// seal/open) and of one request signature, as "name: value unit" lines.
#include "backend/auth_service.h"
#include "backend/backend_crypto.h"
#include "backend/secure_channel.h"
#include "backend/source_box.h"
#include "utils/settings_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "fake_backend.h"
#include "test_http_server.h"

using namespace vorlu;

namespace {
// Short mode (VORLU_BENCH_SHORT=1, the test suite's smoke run): a tenth of the runs.
const int kDivisor = qEnvironmentVariableIntValue("VORLU_BENCH_SHORT") > 0 ? 10 : 1;

// Mean wall time of one call in microseconds. The timer is read once around the whole loop, so its
// own cost is spread over the runs, while the std::function call stays in the figure.
double microsPerRun(int runs, const std::function<void()> &fn)
{
    // 500 runs become 50 in short mode; the floor of 1 keeps a count below 10 from becoming 0 and
    // then the divisor of the result.
    runs = std::max(1, runs / kDivisor);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        fn();
    return double(timer.nsecsElapsed()) / 1000.0 / runs;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    test::TestHttpServer server;
    test::FakeBackend fake;
    fake.attach(server);
    server.listen();
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")));
    BackendConfig config = BackendConfig::fromBuild();
    config.baseUrl = server.baseUrl();
    AuthService auth(settings, Clock::system(), config);

    bool ready = false;
    bool done = false;
    // The coroutine takes its state as reference parameters, not captures: the lambda object is
    // gone after this statement, while the coroutine may still be suspended. The referenced
    // objects live in main.
    auto probe = [](SecureChannel &c, bool &r, bool &d) -> QCoro::Task<void> {
        r = co_await c.ensureReady();
        d = true;
    }(auth.channel(), ready, done);
    // Waits on done rather than ready, so a probe that returns false also ends the loop.
    while (!done)
        app.processEvents(QEventLoop::AllEvents, 10);
    if (!ready) {
        std::fprintf(stderr, "probe failed\n");
        return 1;
    }

    const OJson params{{"token", "0123456789abcdef"},
                       {"pg", 1},
                       {"t", 1700000000},
                       {"sign", "0123456789abcdef0123456789abcdef"}};
    const OJson envelope{{"code", 200}, {"msg", OJson::array({OJson{{"title", "t"}, {"content", "c"}}})}};
    std::optional<SealedRequest> last;
    std::printf("channel_seal: %.1f us\n",
                microsPerRun(500, [&] { last = auth.channel().seal(QStringLiteral("notice"), params); }));
    // A reply sealed under the last request's response key, as the backend answers.
    const QByteArray iv(12, '\x07');
    // The 12-byte nonce goes in front of the ciphertext. GCM authentication ties the reply to this
    // key, nonce and associated data, so the open below needs the same responseKey and aad.
    const QByteArray d = iv + *crypto::aesGcmEncrypt(last->responseKey, iv, json::dump(envelope), last->aad);
    const QByteArray reply = json::dump(OJson{{"e", 3}, {"d", d.toBase64().toStdString()}});
    std::optional<OJson> opened;
    std::printf("channel_open: %.2f us\n", microsPerRun(20000, [&] {
                    opened = SecureChannel::open(reply, last->responseKey, last->aad);
                }));
    std::printf("sign: %.2f us\n", microsPerRun(20000, [&] { (void)auth.generateSign(params); }));

    SourceBox box(config, vorlu::Clock::system());
    // Fetched once, outside the timed runs, so neither box figure includes it.
    const QByteArray key = *box.key();
    const OJson request = SourceBox::request(QStringLiteral("1_2"), QStringLiteral("2.1.21.33"));
    std::optional<OJson> sealed;
    std::printf("box_seal: %.2f us\n",
                microsPerRun(20000, [&] { sealed = box.seal(key, request, 1700000000); }));
    const OJson boxReply
        = fake.sealBox(OJson{{"f", "vorlu3"}, {"s", OJson::array()}}, 1700000000, config.boxReplyAad);
    std::optional<OJson> boxOpened;
    std::printf("box_open: %.2f us\n", microsPerRun(20000, [&] { boxOpened = box.open(key, boxReply); }));
    // Each optional holds the outcome of its last run, so an empty one turns the exit code to 1
    // although the figures are already printed.
    return last && opened && sealed && boxOpened ? 0 : 1;
}
