/*
 * Runs live streams on libmpv and turns its events into awaitable opens, flag signals and
 * address-free error texts. An open stores a shared wait record, starts the load and suspends
 * until a core event, a newer open or a release settles that record. The first outcome wins; later
 * ones find no pending wait. Dispose and the destructor share one release path, so a waiting open
 * is resumed either way.
 */
#include "player/live_player.h"

#include "player/mpv_player.h"
#include "player/player_tls.h"
#include "utils/logging.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>
#include <stdexcept>

#include <mpv/client.h>

namespace vorlu {

QList<QPair<QByteArray, QByteArray>> liveMpvOptions(const MpvLivePlayerOptions &options)
{
    // Quoted: libmpv reads an unquoted list as several key=value pairs and refuses it.
    const QByteArray whitelist = QByteArray("protocol_whitelist=[") + kLiveProtocols + ']';
    auto list = mpvFixedOptions(options.renderOutput);
    list.append({
        // A stream that ends is over: its end is reported, not held on screen.
        {"keep-open", "no"},
        {"msg-level", "all=error"},
        {"demuxer-max-bytes", QByteArray::number(kLiveDemuxerBytes)},
        {"stream-lavf-o", whitelist},
        {"demuxer-lavf-o", whitelist},
        {"audio-client-name", "vorlutv"},
    });
    if (!options.renderOutput)
        list.append(qMakePair(QByteArray("ao"), QByteArray("null")));
    // Kept last, so a caller's option follows the live value of the same name.
    list.append(options.extraOptions);
    return list;
}

// Keeps the text around each match; port, user info, path and query go. An address QUrl cannot
// parse shrinks to its scheme and "://".
QString cutAddresses(const QString &text)
{
    static const QRegularExpression address(QStringLiteral(R"(\b([A-Za-z][A-Za-z0-9+.-]*)://[^\s"'<>]*)"));
    QString out;
    qsizetype last = 0;
    auto it = address.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        const QUrl url(m.captured(0));
        out += m.captured(1) + QStringLiteral("://") + (url.isValid() ? url.host() : QString());
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

namespace {

MpvCoreOptions coreOptions(const MpvLivePlayerOptions &o)
{
    MpvCoreOptions c;
    c.renderOutput = o.renderOutput;
    c.options = liveMpvOptions(o);
    return c;
}

} // namespace

// The core must exist before the flags, which take it by reference; member declaration order
// ensures this.
MpvLivePlayer::MpvLivePlayer(MpvLivePlayerOptions options, QObject *parent)
    : LivePlayer(parent)
    , m_core(new MpvCore(coreOptions(options), this))
    , m_flags(
          *m_core, [this](bool p) { emit playingChanged(p); }, [this](bool b) { emit bufferingChanged(b); })
{
    connect(m_core, &MpvCore::propertyChanged, this,
            [this](const QByteArray &name, const QVariant &value) { m_flags.onProperty(name, value); });
    connect(m_core, &MpvCore::fileLoaded, this, [this] { settle(Outcome::Loaded); });
    connect(m_core, &MpvCore::fileEnded, this, [this](int reason, int error) {
        // A refused segment ends the stream as a refused playlist fails it.
        if (reason == MPV_END_FILE_REASON_ERROR || (m_wait && m_wait->outcome == Outcome::Pending))
            noteFailedLine(m_url);
        // An error before loading both fails the open and emits the signal; after loading there is
        // no wait left, so only the signal reports it.
        if (reason == MPV_END_FILE_REASON_ERROR) {
            const QString text = cutAddresses(QString::fromUtf8(mpv_error_string(error)));
            settle(Outcome::Failed, text);
            emit errorOccurred(text);
        } else {
            settle(Outcome::Failed, QStringLiteral("the stream ended before it loaded"));
        }
    });
}

MpvLivePlayer::~MpvLivePlayer()
{
    release();
}

void MpvLivePlayer::settle(Outcome outcome, const QString &error)
{
    // Taken out of the member first, so the player holds no settled wait and a second settle
    // returns early.
    std::shared_ptr<OpenWait> wait = std::move(m_wait);
    m_wait.reset();
    if (!wait || wait->outcome != Outcome::Pending)
        return;
    wait->outcome = outcome;
    wait->error = error;
    // Resumed from the event loop: never inside a libmpv event, a dispose or the destructor.
    if (wait->handle) {
        // Queued on the application, not the player, which may be gone by then; the lambda keeps
        // the wait alive. With no handle yet, open has not suspended and reads the outcome itself.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [wait] { wait->handle.resume(); }, Qt::QueuedConnection);
    }
}

void MpvLivePlayer::release()
{
    if (m_disposed)
        return;
    // Set before anything else, so a nested call returns at once.
    m_disposed = true;
    settle(Outcome::Disposed);
    m_flags.detach();
    disconnect(m_core, nullptr, this, nullptr);
    m_core->dispose();
}

QCoro::Task<void> MpvLivePlayer::open(QString url)
{
    if (m_disposed)
        throw std::logic_error("MpvLivePlayer.open: the player was disposed");
    // Must precede the new wait: overwriting a pending one would leave its coroutine suspended
    // forever.
    settle(Outcome::Replaced);
    auto wait = std::make_shared<OpenWait>();
    m_wait = wait;
    m_url = url;
    m_flags.resetLoading();
    // The pause property outlasts a file, so a stream opened after pause() would otherwise start
    // paused.
    startDetached(m_core->setProperty("pause", false));
    const int rc = co_await m_core->loadFile(url);
    // Settled meanwhile (replaced, disposed, even destroyed): touch nothing of the player.
    if (wait->outcome == Outcome::Pending) {
        m_flags.update();
        if (rc < 0)
            settle(Outcome::Failed, QString::fromUtf8(mpv_error_string(rc)));
    }
    // A named awaiter: g++ 12 destroys a temporary inside a co_await expression twice.
    OpenAwaiter awaiter{wait};
    // Does not suspend if already settled, as after a negative load result. Replaced and Disposed
    // fall through and complete quietly.
    const Outcome outcome = co_await awaiter;
    if (outcome == Outcome::Failed)
        throw std::runtime_error("MpvLivePlayer.open: " + wait->error.toStdString());
}

QCoro::Task<void> MpvLivePlayer::play()
{
    if (m_disposed)
        co_return;
    co_await m_core->setProperty("pause", false);
}

QCoro::Task<void> MpvLivePlayer::pause()
{
    if (m_disposed)
        co_return;
    co_await m_core->setProperty("pause", true);
}

QCoro::Task<void> MpvLivePlayer::setMuted(bool muted)
{
    if (m_disposed)
        co_return;
    co_await m_core->setProperty("mute", muted);
}

QCoro::Task<void> MpvLivePlayer::dispose()
{
    // Settles any pending open as Disposed, so that open ends without throwing.
    release();
    co_return;
}

} // namespace vorlu
