// Fakes of the service seams screens use. Every call is recorded in `calls` as
// "name(arg,arg…)" and answers through its FakeReply: a value, a failure, or a Deferred the
// test settles. The catalogue's failures are failed CatalogueResults (as the real client gives
// them); the other seams never fail, except a script reload's start.
#pragma once

#include "backend/backend_api.h"
#include "casting/dlna_service.h"
#include "catalogue/catalogue_api.h"
#include "fake_reply.h"
#include "guide/epg_service.h"
#include "proxy/playlist_proxy.h"
#include "scripting/script_cache_api.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

namespace vorlu::test {

// Builds the log text that tests compare with: `getList` with 1, time, 2 and area=x gives
// getList(1,time,2,area=x). Arguments are not escaped, so one that contains a comma reads like
// two, and both no argument and a single empty one give name().
inline QString callText(const QString &name, const QStringList &args)
{
    return name + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
}

// The selected source, script addresses and filters are plain fields that a test may set directly;
// the synchronous lookups read them and leave no entry in `calls`. The asynchronous calls log
// first and then take their answer, so a call whose answer fails or is still pending is already in
// the log.
class FakeCatalogueApi : public CatalogueApi
{
public:
    QStringList calls;
    std::optional<SourceModel> current;
    // Kept apart from `current`: a test that assigns `current` directly must set this too, as only
    // setCurrentSource() updates both.
    QString api;
    QSet<QString> jsApis;
    QHash<QString, QList<FilterGroup>> filters; // by type id

    FakeReply<CatalogueResult<QList<CategoryModel>>> categoriesReply;
    FakeReply<CatalogueResult<ListPage>> listReply;                  // each answer states its own page count
    FakeReply<CatalogueResult<std::optional<VodModel>>> detailReply; // all three detail calls
    FakeReply<CatalogueResult<QList<VodModel>>> searchReply;
    FakeReply<QList<LiveChannel>> liveReply;
    FakeReply<CatalogueResult<JsPlayResult>> playReply;

    // Returns the field itself, so a reference that a caller keeps shows later changes of the
    // source.
    const std::optional<SourceModel> &currentSource() const override { return current; }
    const QString &currentApi() const override { return api; }
    void setCurrentSource(const SourceModel &source) override
    {
        calls << callText(QStringLiteral("setCurrentSource"), {source.name});
        current = source;
        api = source.api;
    }
    bool isJsApi(const QString &address) const override { return jsApis.contains(address); }

    QCoro::Task<CatalogueResult<QList<CategoryModel>>> getCategories() override
    {
        calls << callText(QStringLiteral("getCategories"), {});
        return categoriesReply.take();
    }
    QList<FilterGroup> filtersFor(const std::optional<QString> &typeId) const override
    {
        // No type id and an id without an entry both give an empty list.
        return typeId ? filters.value(*typeId) : QList<FilterGroup>();
    }
    QCoro::Task<CatalogueResult<ListPage>> getList(int page, QString sort, QString typeId,
                                                   FilterChoices choices) override
    {
        // Choices are logged in iteration order as one argument, such as area=x&year=2020. Without
        // choices that argument is empty and the entry ends in ",)".
        QStringList f;
        for (const auto &[k, v] : choices)
            f << k + QLatin1Char('=') + v;
        calls << callText(QStringLiteral("getList"), {QString::number(page), sort, typeId, f.join('&')});
        return listReply.take();
    }
    QCoro::Task<CatalogueResult<std::optional<VodModel>>> getDetail(QString id) override
    {
        calls << callText(QStringLiteral("getDetail"), {id});
        // The three detail methods draw on this one queue, so scripted answers are used up in call
        // order, whichever of them is called.
        return detailReply.take();
    }
    QCoro::Task<CatalogueResult<std::optional<VodModel>>> getDetailAt(QString address, QString id,
                                                                      QString sourceName) override
    {
        calls << callText(QStringLiteral("getDetailAt"), {address, id, sourceName});
        return detailReply.take();
    }
    QCoro::Task<CatalogueResult<std::optional<VodModel>>> getDetailFromSource(SourceModel source,
                                                                              QString id) override
    {
        calls << callText(QStringLiteral("getDetailFromSource"), {source.name, id});
        return detailReply.take();
    }
    QCoro::Task<CatalogueResult<QList<VodModel>>> searchSource(QString address, QString keyword,
                                                               SourceModel source) override
    {
        calls << callText(QStringLiteral("searchSource"), {address, keyword, source.name});
        return searchReply.take();
    }
    QCoro::Task<QList<LiveChannel>> getLiveChannels(QString address) override
    {
        calls << callText(QStringLiteral("getLiveChannels"), {address});
        return liveReply.take();
    }
    QCoro::Task<CatalogueResult<JsPlayResult>> resolvePlayUrl(QString address, QString url, QString flag,
                                                              QString sourceName) override
    {
        calls << callText(QStringLiteral("resolvePlayUrl"), {address, url, flag, sourceName});
        return playReply.take();
    }
};

// The asynchronous calls go through one of the two record() helpers, which log the call and take
// its answer. The settings lookups and the contacts come straight from fields and are not logged.
class FakeBackendApi : public BackendApi
{
public:
    QStringList calls; // tokens and passwords are recorded too: the fake's log stays in the test
    // Separate from iniReply: what getIni() answers does not fill this map, so a test that needs
    // both sets both.
    QHash<QString, QString> ini;
    QList<QPair<QString, QString>> contacts;

    FakeReply<std::optional<OJson>> iniReply;
    FakeReply<QList<Banner>> homeAdReply;
    FakeReply<QList<Notice>> noticeReply;
    // The account answers are scripted as the client's answer maps; each call reads its reply
    // with its record's reader, as the client does.
    FakeReply<QVariantList> messagesReply;
    // A reply that nobody scripted is an empty map, and it still goes through the reader.
    FakeReply<QVariantMap> loginReply, registerReply, qrCreateReply, qrStatusReply, alterNameReply,
        avatarReply, checkInReply, clockReply, feedbackReply;

    QCoro::Task<std::optional<OJson>> getIni() override
    {
        return record(QStringLiteral("getIni"), {}, iniReply);
    }
    // A missing key gives an empty string, and whitespace around a value is cut.
    QString iniString(const QString &key) const override { return ini.value(key).trimmed(); }
    QString appAbout() const override { return iniString(QStringLiteral("app_about")); }
    QList<QPair<QString, QString>> customerContacts() const override { return contacts; }

    QCoro::Task<QList<Banner>> getHomeAd() override
    {
        return record(QStringLiteral("getHomeAd"), {}, homeAdReply);
    }
    QCoro::Task<QList<Notice>> getNotice() override
    {
        return record(QStringLiteral("getNotice"), {}, noticeReply);
    }
    QCoro::Task<LoginAnswer> login(QString account, QString password) override
    {
        return record(QStringLiteral("login"), {account, password}, loginReply, &LoginAnswer::read);
    }
    QCoro::Task<ActionAnswer> registerUser(QString user, QString password,
                                           std::optional<QString> invite) override
    {
        // An absent invite is logged like an empty one: registerUser(u,p,).
        return record(QStringLiteral("registerUser"), {user, password, invite.value_or(QString())},
                      registerReply, &ActionAnswer::read);
    }
    QCoro::Task<QrCodeAnswer> qrCreate() override
    {
        return record(QStringLiteral("qrCreate"), {}, qrCreateReply, &QrCodeAnswer::read);
    }
    QCoro::Task<QrStateAnswer> qrStatus(QString qrToken) override
    {
        return record(QStringLiteral("qrStatus"), {qrToken}, qrStatusReply, &QrStateAnswer::read);
    }
    QCoro::Task<ActionAnswer> alterName(QString name, QString token) override
    {
        return record(QStringLiteral("alterName"), {name, token}, alterNameReply, &ActionAnswer::read);
    }
    QCoro::Task<ActionAnswer> uploadAvatar(QByteArray png, QString token, QString userId) override
    {
        // Logs the image's size in bytes, not its content: three bytes, token t and user 7 give
        // uploadAvatar(3,t,7).
        return record(QStringLiteral("uploadAvatar"), {QString::number(png.size()), token, userId},
                      avatarReply, &ActionAnswer::read);
    }
    QCoro::Task<ActionAnswer> checkIn(QString token) override
    {
        return record(QStringLiteral("checkIn"), {token}, checkInReply, &ActionAnswer::read);
    }
    QCoro::Task<ActionAnswer> doClock(QString token) override
    {
        return record(QStringLiteral("doClock"), {token}, clockReply, &ActionAnswer::read);
    }
    QCoro::Task<ActionAnswer> sendFeedback(QString content, QString token) override
    {
        return record(QStringLiteral("sendFeedback"), {content, token}, feedbackReply, &ActionAnswer::read);
    }
    QCoro::Task<QList<UserMessage>> getMyMessages(QString token) override
    {
        return record(QStringLiteral("getMyMessages"), {token}, messagesReply, &UserMessage::listFrom);
    }

private:
    // A plain function, not a coroutine: the entry is written and the answer taken before it
    // returns, so the referenced name and arguments may be temporaries of the caller.
    template<typename T>
    QCoro::Task<T> record(const QString &name, const QStringList &args, FakeReply<T> &reply)
    {
        calls << callText(name, args);
        return reply.take();
    }
    // Wire is deduced from both the reply and the reader, so pairing a map reply with a list
    // reader does not compile. The answer leaves the queue here, at call time, so overlapping
    // calls keep their own answers even when their deferreds settle in another order.
    template<typename Record, typename Wire>
    QCoro::Task<Record> record(const QString &name, const QStringList &args, FakeReply<Wire> &reply,
                               Record (*read)(const Wire &))
    {
        calls << callText(name, args);
        return readAs(reply.take(), read);
    }
    // Takes the task and the function pointer by value, because this coroutine can still be
    // waiting after record() has returned. A scripted error comes out of the co_await, so the
    // reader is skipped and the error reaches whoever awaits the record.
    template<typename Record, typename Wire>
    static QCoro::Task<Record> readAs(QCoro::Task<Wire> wire, Record (*read)(const Wire &))
    {
        co_return read(co_await std::move(wire));
    }
};

class FakeGuideApi : public GuideApi
{
public:
    QStringList calls;
    FakeReply<EpgProgramList> guideReply;
    // Unscripted, no name matches a channel.
    FakeReply<std::optional<int>> matchReply;

    // Makes unscripted calls answer a list that exists and is empty.
    FakeGuideApi() { guideReply.always(std::make_shared<const QList<EpgProgram>>()); }

    QCoro::Task<EpgProgramList> guide(int channelId, std::optional<QDateTime> date) override
    {
        // Only the day of `date` is logged, so two times on one day look alike. Channel 7 without
        // a date gives guide(7,).
        calls << callText(QStringLiteral("guide"), {QString::number(channelId),
                                                    date ? date->date().toString(Qt::ISODate) : QString()});
        return guideReply.take();
    }
    QCoro::Task<std::optional<int>> matchChannelId(QString name) override
    {
        calls << callText(QStringLiteral("matchChannelId"), {name});
        return matchReply.take();
    }
};

// Devices are logged by name alone, so two devices that share a name cannot be told apart in
// `calls`. Each action has its own reply, so scripting a pause does not affect a stop.
class FakeCastApi : public CastApi
{
public:
    QStringList calls;
    FakeReply<QList<DlnaDevice>> discoverReply;
    // FakeReply stores its answer as a value, which void cannot be, hence Done.
    FakeReply<Done> castReply;
    FakeReply<QString> playReply, pauseReply, stopReply, seekReply;
    FakeReply<std::optional<std::chrono::seconds>> positionReply;

    QCoro::Task<QList<DlnaDevice>> discover() override
    {
        calls << callText(QStringLiteral("discover"), {});
        return discoverReply.take();
    }
    QCoro::Task<void> cast(DlnaDevice device, QString mediaUrl, QString title) override
    {
        calls << callText(QStringLiteral("cast"), {device.name, mediaUrl, title});
        // The Done value is dropped, but the wait matters: a deferred keeps the cast open until
        // the test settles it, and a scripted error reaches the caller.
        co_await castReply.take();
    }
    QCoro::Task<QString> play(DlnaDevice device) override
    {
        return transport(QStringLiteral("play"), device, playReply);
    }
    QCoro::Task<QString> pause(DlnaDevice device) override
    {
        return transport(QStringLiteral("pause"), device, pauseReply);
    }
    QCoro::Task<QString> stop(DlnaDevice device) override
    {
        return transport(QStringLiteral("stop"), device, stopReply);
    }
    QCoro::Task<QString> seek(DlnaDevice device, std::chrono::milliseconds position) override
    {
        // The position is logged in milliseconds, so 90 seconds on TV gives seek(TV,90000), while
        // getPosition() answers in seconds.
        calls << callText(QStringLiteral("seek"), {device.name, QString::number(position.count())});
        return seekReply.take();
    }
    QCoro::Task<std::optional<std::chrono::seconds>> getPosition(DlnaDevice device) override
    {
        calls << callText(QStringLiteral("getPosition"), {device.name});
        return positionReply.take();
    }

private:
    // Serves the actions that take nothing but a device. The reply is passed by reference so that
    // the queue of that very action is used up, not a copy of it.
    QCoro::Task<QString> transport(const QString &name, const DlnaDevice &device, FakeReply<QString> &reply)
    {
        calls << callText(name, {device.name});
        return reply.take();
    }
};

// Answers the address unchanged unless an answer is queued.
class FakePlaylistProxy : public PlaylistProxy
{
public:
    QStringList calls;
    FakeReply<QString> wrapReply;

    QCoro::Task<QString> wrap(QString url, HlsHeaders headers) override
    {
        QStringList h;
        // Headers become name=value pairs joined by &, in iteration order.
        for (const auto &[name, value] : headers)
            h << name + QLatin1Char('=') + value;
        calls << callText(QStringLiteral("wrap"), {url, h.join('&')});
        // Only queued answers count here: a value set with always() on wrapReply is not used,
        // because an empty queue leads to the echo.
        if (!wrapReply.queued())
            return echo(url);
        return wrapReply.take();
    }

private:
    static QCoro::Task<QString> echo(QString url) { co_return url; }
};

// reload() only logs and waits for its scripted answer; it does not move the tick. A test that
// wants listeners told calls raiseReloadTick() itself, before or after the reload ends, as the
// case needs.
class FakeScriptCacheApi : public ScriptCacheApi
{
public:
    QStringList calls;
    QSet<QString> scriptApis; // sources whose api is listed count as scripts
    FakeReply<CacheInfo> cacheInfoReply;
    FakeReply<Done> clearReply, reloadReply;

    bool isJsSource(const SourceModel &source) const override { return scriptApis.contains(source.api); }
    int reloadTick() const override { return m_tick; }
    // The connection is tied to `context` and ends when that object is destroyed; the returned
    // handle lets the caller end it sooner.
    QMetaObject::Connection onReloadTick(QObject *context, std::function<void()> fn) override
    {
        return QObject::connect(&m_notifier, &DeferredSignal::settled, context, std::move(fn));
    }
    // What a finished reload of a script source does.
    void raiseReloadTick()
    {
        // Counted before the signal, so a listener that calls reloadTick() sees the new number: 1
        // after the first raise.
        ++m_tick;
        Q_EMIT m_notifier.settled();
    }

    QCoro::Task<CacheInfo> cacheInfo() override
    {
        calls << callText(QStringLiteral("cacheInfo"), {});
        return cacheInfoReply.take();
    }
    QCoro::Task<void> clearScriptCache() override
    {
        calls << callText(QStringLiteral("clearScriptCache"), {});
        co_await clearReply.take();
    }
    QCoro::Task<void> reload(std::optional<SourceModel> source) override
    {
        // A reload without a source is logged as reload().
        calls << callText(QStringLiteral("reload"), {source ? source->name : QString()});
        co_await reloadReply.take();
    }

private:
    int m_tick = 0;
    DeferredSignal m_notifier; // a bare signal
};

} // namespace vorlu::test
