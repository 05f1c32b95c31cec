/*
 * Uploads what an earlier run left behind: a crash text fetched through the device channel, and a
 * fixed report if the fullscreen mark is still set. reportIfAny() reads the device fields first
 * because both uploads carry them, then handles the two sources one after the other through
 * post(). The mark lives in the settings, so markFullscreen(false) has to follow each normal end
 * of fullscreen playback, or the next reportIfAny() reports an abnormal end.
 */
#include "device/crash_reporter.h"

#include "build_settings.h"
#include "device/app_info.h"
#include "utils/http_client.h"
#include "utils/ordered_json.h"
#include "utils/settings_store.h"

#include <QHash>
#include <QStringList>
#include <QVariantMap>

namespace vorlu {

const QString CrashReporter::fullscreenReport
    = QStringLiteral("NATIVE_GUARD 上次运行在「全屏播放」中异常终止：没有 Java "
                     "异常堆栈，通常是原生解码/渲染层崩溃，或被系统因内存回收。");

CrashReporter::CrashReporter(SettingsStore &settings, DeviceChannel &channel, const AppInfo &appInfo,
                             Clock &clock, QString backendBase)
    : m_settings(settings)
    , m_channel(channel)
    , m_appInfo(appInfo)
    , m_clock(clock)
    , m_backendBase(backendBase.isEmpty() ? QString::fromLatin1(build::backendBase) : std::move(backendBase))
{}

// Splits at the first "----" and keeps only time and thread from the header. With "/" for a line
// break, "time=5/thread=main/x=1/----/Boom" becomes "time=5/thread=main/Boom". Without a separator
// the whole text is the body and both values are empty.
QString CrashReporter::reportText(const QString &crashText)
{
    static const QString separator = QStringLiteral("----");
    QString header;
    QString body;
    const qsizetype at = crashText.indexOf(separator);
    if (at >= 0) {
        header = crashText.left(at);
        body = crashText.mid(at + separator.size()).trimmed();
    } else {
        body = crashText.trimmed();
    }
    QHash<QString, QString> values;
    const QStringList lines = header.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" and lines that start with it, which have no key. The split is at
        // the first "=", so a value may itself contain one.
        if (eq < 1)
            continue;
        values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return QStringLiteral("time=") + values.value(QStringLiteral("time")) + QStringLiteral("\nthread=")
           + values.value(QStringLiteral("thread")) + QLatin1Char('\n') + body;
}

QCoro::Task<void> CrashReporter::reportIfAny()
{
    QString fields[3];
    const ChannelReply info = co_await m_channel.invoke(QStringLiteral("deviceInfo"));
    if (!info.failed && info.value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = info.value.toMap();
        const char *keys[3] = {"device", "model", "os"};
        // A value that is not a text ends the reading: it and the ones after it stay empty.
        for (int i = 0; i < 3; ++i) {
            const QVariant v = map.value(QLatin1String(keys[i]));
            // A missing value leaves only its own field empty; the later keys are still read.
            if (!v.isValid() || v.isNull())
                continue;
            if (v.typeId() != QMetaType::QString)
                break;
            fields[i] = v.toString();
        }
    }

    QString crashText;
    const ChannelReply crash = co_await m_channel.invoke(QStringLiteral("readCrash"));
    if (!crash.failed && crash.value.typeId() == QMetaType::QString)
        crashText = crash.value.toString();

    if (!crashText.trimmed().isEmpty()) {
        // The stored text is cleared only after the backend has accepted it, so a failed upload
        // does not discard it.
        const bool sent = co_await post(reportText(crashText), fields[0], fields[1], fields[2]);
        if (sent)
            co_await m_channel.invoke(QStringLiteral("clearCrash"));
    }

    if (m_settings.getBool(QLatin1String(fullscreenMarkKey)).value_or(false)) {
        // Cleared before the upload: one report per abnormal end, whatever the upload gives.
        m_settings.setBool(QLatin1String(fullscreenMarkKey), false);
        co_await post(fullscreenReport, fields[0], fields[1], fields[2]);
    }
}

QCoro::Task<void> CrashReporter::markFullscreen(bool on)
{
    m_settings.setBool(QLatin1String(fullscreenMarkKey), on);
    co_return;
}

QCoro::Task<bool> CrashReporter::post(QString content, QString device, QString model, QString os)
{
    HttpClient::Options options;
    options.baseUrl = m_backendBase;
    options.connectTimeoutMs = 8'000;
    options.receiveTimeoutMs = 8'000;
    HttpClient client(options, nullptr, m_clock);

    HttpRequest request;
    request.method = "POST";
    request.url = QStringLiteral("/api.php?act=crashlog&app=") + QString::fromLatin1(build::appId);
    const auto part = [](const char *name, const QString &value) {
        return MultipartPart{QByteArray(name), value.toUtf8(), {}, {}};
    };
    request.multipart = {part("device", device), part("model", model), part("os", os),
                         part("version", m_appInfo.fullVersion()), part("content", content)};

    const HttpResponse response = co_await client.send(std::move(request));
    if (!response.ok())
        co_return false;
    // An HTTP success is not enough: the body must be a JSON object whose code is the number 200.
    // A text "200" counts as a failure, and the crash text is then kept.
    const std::optional<OJson> body = json::parse(response.body, json::Outside::Backend);
    if (!body || !body->is_object())
        co_return false;
    const OJson &code = json::member(*body, "code");
    co_return code.is_number() && code == 200;
}

} // namespace vorlu
