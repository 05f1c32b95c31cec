// A scripted stand-in for the script-source service: canned answers, a call log, and a
// failure (thrown like the script engine's errors) for any call named in `failing`.
#pragma once

#include "catalogue/catalogue_backends.h"

#include <QSet>
#include <QStringList>
#include <stdexcept>

namespace vorlu::test {

// Each coroutine records itself through enter(), then returns a copy of the matching public field,
// so a test sets the field first and reads calls afterwards. A name put in failing makes enter()
// throw; inside a coroutine that exception reaches the caller at its co_await, as a real failure
// would. Nothing is cleared between calls: answers, failures and the log stay until the test
// changes them.
class FakeScriptSources : public catalogue::ScriptSources
{
public:
    OJson home = OJson::object();
    QList<VodModel> homeList;
    catalogue::JsCategoryResult categoryResult;
    std::optional<VodModel> detailResult;
    QList<VodModel> searchResult;
    catalogue::JsPlayResult playResult;
    QSet<QString> failing; // names of calls that throw
    QStringList calls;     // "name(args)" in call order

    bool isJsSource(const SourceModel &source) const override
    {
        // Lower-casing makes the address tests ignore case, so "Spider.JS" counts too. Type 3 is
        // enough by itself, whatever the address looks like.
        const QString api = source.api.toLower();
        return source.type == 3 || api.endsWith(QLatin1String(".js"))
               || api.contains(QLatin1String("/js/spider")) || api.contains(QLatin1String(".js?"));
    }
    bool isJsApi(const QString &api) const override
    {
        // Only the address is filled in, so the type keeps its default and the address tests
        // decide.
        SourceModel s;
        s.api = api;
        return isJsSource(s);
    }
    QCoro::Task<OJson> homeOnce(SourceModel source) override
    {
        enter(QStringLiteral("homeOnce(%1)").arg(source.name));
        co_return home;
    }
    QCoro::Task<QList<VodModel>> homeVideos(SourceModel source) override
    {
        enter(QStringLiteral("homeVideos(%1)").arg(source.name));
        co_return homeList;
    }
    QCoro::Task<catalogue::JsCategoryResult> category(SourceModel source, QString categoryId, int page,
                                                      catalogue::FilterChoices filters) override
    {
        // Filters are logged in the order given, so a test can check that order as well: area=x
        // then year=y gives "area=x&year=y".
        QStringList f;
        for (const auto &[k, v] : filters)
            f << k + QLatin1Char('=') + v;
        enter(
            QStringLiteral("category(%1,%2,%3,%4)").arg(source.name, categoryId).arg(page).arg(f.join('&')));
        co_return categoryResult;
    }
    QCoro::Task<std::optional<VodModel>> detail(SourceModel source, QString id) override
    {
        enter(QStringLiteral("detail(%1,%2)").arg(source.name, id));
        co_return detailResult;
    }
    QCoro::Task<QList<VodModel>> search(SourceModel source, QString keyword) override
    {
        enter(QStringLiteral("search(%1,%2)").arg(source.name, keyword));
        co_return searchResult;
    }
    QCoro::Task<catalogue::JsPlayResult> play(SourceModel source, QString flag, QString address) override
    {
        enter(QStringLiteral("play(%1,%2,%3)").arg(source.name, flag, address));
        co_return playResult;
    }
    void disposeExceptSource(const SourceModel &source) override
    {
        calls << QStringLiteral("disposeExceptSource(%1)").arg(source.name);
    }

private:
    void enter(const QString &call)
    {
        // Logging comes before the throw, so a call that fails still shows up in calls.
        calls << call;
        // The text before the first bracket is the name: "detail(Js,d)" is looked up in failing as
        // "detail".
        const QString name = call.left(call.indexOf(QLatin1Char('(')));
        if (failing.contains(name))
            throw std::runtime_error("JsSpiderException: " + name.toStdString() + " failed");
    }
};

} // namespace vorlu::test
