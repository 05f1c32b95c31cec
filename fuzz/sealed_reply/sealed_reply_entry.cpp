// One fuzz input through the sealed readers: the first byte picks the reader, the rest is
// either a plaintext that this target seals with its own fixed key before the reader opens
// it (so the parser behind the decryption is reached), or the raw bytes a server sent.
//   0: the backend channel's reply (sealed here)    2: the backend channel's reply as sent
//   1: the source box's answer (sealed here)        3: the source box's envelope as sent
//   4: the key probe's answer
// The key exists only in this file: it is no part of the application or its build settings.
#include "backend/backend_crypto.h"
#include "backend/secure_channel.h"
#include "backend/source_box.h"
#include "fuzz_support.h"
#include "providers/source_provider.h"
#include "utils/clock.h"
#include "utils/ordered_json.h"

namespace vorlu::fuzz {

namespace {

// Fuzzing only: 32 bytes that seal the mutated plaintexts.
const QByteArray kFuzzKey = QByteArrayLiteral("fuzz-only key, sealing test data");
const QByteArray kIv = QByteArrayLiteral("fuzz-iv-0123");
const QByteArray kAad = QByteArray(65, '\x04');
constexpr qint64 kTs = 1'700'000'000;

class FixedClock : public Clock
{
public:
    qint64 monotonicMs() const override { return 1; }
    qint64 epochMs() const override { return kTs * 1000; }
    quint64 callAfter(qint64, QObject *, std::function<void()>) override { return 1; }
    void cancel(quint64) override {}
};

SourceBox &box()
{
    static FixedClock clock;
    static SourceBox instance(BackendConfig::fromBuild(), clock);
    return instance;
}

void channelReply(QByteArrayView body)
{
    if (const auto opened = SecureChannel::open(body, kFuzzKey, kAad)) {
        require(opened->is_object(), "an opened reply is an object");
        // What the interceptor hands on in place of the sealed body.
        require(json::parse(json::dump(*opened), json::Outside::Backend).has_value(),
                "the opened reply reads back");
    }
}

void boxEnvelope(const OJson &envelope)
{
    if (const auto opened = box().open(kFuzzKey, envelope)) {
        require(opened->is_object(), "an opened box is an object");
        (void)SourceProvider::parseBox(*opened);
    }
}

} // namespace

int sealedReplyEntry(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView rest = bytes(data + 1, size - 1);
    switch (data[0] % 5) {
    case 0: {
        const auto sealed = crypto::aesGcmEncrypt(kFuzzKey, kIv, rest, kAad);
        require(sealed.has_value(), "sealing works");
        OJson reply = OJson::object();
        reply["e"] = 3;
        reply["d"] = (kIv + *sealed).toBase64().toStdString();
        channelReply(json::dump(reply));
        break;
    }
    case 1: {
        const auto sealed = crypto::aesGcmEncrypt(
            kFuzzKey, kIv, rest, SourceBox::aad(BackendConfig::fromBuild().boxReplyAad, kTs));
        require(sealed.has_value() && sealed->size() >= 16, "sealing works");
        OJson envelope = OJson::object();
        envelope["v"] = 3;
        envelope["ts"] = kTs;
        envelope["iv"] = SourceBox::b64uEncode(kIv).toStdString();
        envelope["ct"] = SourceBox::b64uEncode(sealed->first(sealed->size() - 16)).toStdString();
        envelope["tag"] = SourceBox::b64uEncode(sealed->last(16)).toStdString();
        boxEnvelope(envelope);
        break;
    }
    case 2:
        channelReply(rest);
        break;
    case 3:
        if (const auto envelope = json::parse(rest, json::Outside::SourceConfig);
            envelope && envelope->is_object())
            boxEnvelope(*envelope);
        break;
    case 4:
        (void)SecureChannel::readKeyProbe(rest);
        break;
    }
    return 0;
}

} // namespace vorlu::fuzz
