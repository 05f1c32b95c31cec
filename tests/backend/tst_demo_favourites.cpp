// The demo backend keeps each user's favourites: a merge answers the union of what the client
// sent (its entries first) and what it holds, so a logged-in start never empties the list.
#include "backend_fixture.h"
#include "stores/favorite_service.h"
#include "utils/ordered_json.h"

#include <QtTest>

using namespace vorlu;

namespace {

void writeLocal(SettingsStore &settings, const QStringList &ids)
{
    OJson list = OJson::array();
    for (const QString &id : ids)
        list.push_back(OJson{{"vodId", id.toStdString()},
                             {"vodName", ("name " + id).toStdString()},
                             {"vodPic", ""},
                             {"sourceApiUrl", "http://127.0.0.1/api"},
                             {"sourceName", "Demo"},
                             {"addTime", 100}});
    settings.setString(QString(FavoriteService::key), QString::fromUtf8(json::dump(list)));
}

QStringList localIds(SettingsStore &settings)
{
    const std::optional<OJson> list
        = json::parse(settings.getString(QString(FavoriteService::key)).value_or(QString()).toUtf8(),
                      json::Outside::StoredList);
    QStringList ids;
    if (list && list->is_array())
        for (const OJson &item : *list)
            ids << json::string(item, "vodId");
    return ids;
}

} // namespace

class TstDemoFavourites : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FunctionFavoriteBackend> backendOf(AuthService &auth)
    {
        return std::make_unique<FunctionFavoriteBackend>(
            [&auth](QString t, QString id, QString n, QString p, QString a, QString s) {
                return auth.addFavoriteRemote(t, id, n, p, a, s);
            },
            [&auth](QString t, QString id) { return auth.removeFavoriteRemote(t, id); },
            [&auth](QString t, OJson favs) { return auth.mergeFavoritesRemote(t, std::move(favs)); });
    }

    // The demo backend holds "r1" for the token; the local list holds "a" and "b".
    static bool seedTwoLocalOneRemote(BackendFixture &f, const QString &token)
    {
        f.fake.installDemo(f.server.baseUrl());
        if (!backend_test::runVoid(
                f.auth->addFavoriteRemote(token, QStringLiteral("r1"), QStringLiteral("remote"), {},
                                          QStringLiteral("http://127.0.0.1/api"), QStringLiteral("Demo"))))
            return false;
        writeLocal(*f.settings, {QStringLiteral("a"), QStringLiteral("b")});
        return true;
    }

private Q_SLOTS:
    // Two local favourites, one on the backend: three after the merge, and still three when the
    // next start merges again; another user's favourites stay apart.
    void mergeKeepsTheUnion()
    {
        BackendFixture f;
        const QString token = QStringLiteral("demo-token");
        QVERIFY(seedTwoLocalOneRemote(f, token));

        auto backend = backendOf(*f.auth);
        {
            FavoriteService favourites(*f.settings, *backend, f.clock);
            QVERIFY(backend_test::runVoid(favourites.syncFromServer(token)));
        }
        QCOMPARE(localIds(*f.settings), (QStringList{"a", "b", "r1"}));

        // The next start: a fresh store on the same file.
        SettingsStore again(f.settings->filePath());
        {
            FavoriteService favourites(again, *backend, f.clock);
            QVERIFY(backend_test::runVoid(favourites.syncFromServer(token)));
        }
        QCOMPARE(localIds(again), (QStringList{"a", "b", "r1"}));

        // Another user holds nothing of these.
        const auto other
            = backend_test::run(f.auth->mergeFavoritesRemote(QStringLiteral("other"), OJson::array()));
        QVERIFY(other && *other);
        QCOMPARE((*other)->size(), 0);
    }

    // Clearing while logged in removes each favourite on the backend too: the next start's
    // merge finds nothing to bring back. Logged out, clearing stays local and the backend keeps
    // its list.
    void clearedFavouritesStayCleared()
    {
        BackendFixture f;
        const QString token = QStringLiteral("demo-token");
        QVERIFY(seedTwoLocalOneRemote(f, token));
        auto backend = backendOf(*f.auth);
        {
            FavoriteService favourites(*f.settings, *backend, f.clock);
            QVERIFY(backend_test::runVoid(favourites.syncFromServer(token)));
            QCOMPARE(localIds(*f.settings), (QStringList{"a", "b", "r1"}));
            QVERIFY(backend_test::runVoid(favourites.clearFavorites()));
            // The removals are not waited for: they reach the backend on their own.
            QVERIFY(
                backend_test::spinUntil([&] { return f.fake.callCount(QStringLiteral("fav_del")) == 3; }));
        }
        QVERIFY(localIds(*f.settings).isEmpty());

        SettingsStore again(f.settings->filePath());
        {
            FavoriteService favourites(again, *backend, f.clock);
            QVERIFY(backend_test::runVoid(favourites.syncFromServer(token)));
        }
        QVERIFY(localIds(again).isEmpty());

        // Logged out: the backend's list is left alone.
        const QString other = QStringLiteral("other");
        QVERIFY(
            backend_test::runVoid(f.auth->addFavoriteRemote(other, QStringLiteral("o1"), QStringLiteral("o"),
                                                            {}, QStringLiteral("http://127.0.0.1/api"), {})));
        {
            FavoriteService favourites(again, *backend, f.clock);
            QVERIFY(backend_test::runVoid(favourites.syncFromServer(other)));
            QVERIFY(backend_test::runVoid(favourites.syncFromServer(QString())));
            QCOMPARE(localIds(again), QStringList{"o1"});
            QVERIFY(backend_test::runVoid(favourites.clearFavorites()));
        }
        QCOMPARE(f.fake.callCount(QStringLiteral("fav_del")), 3);
        const auto held = backend_test::run(f.auth->mergeFavoritesRemote(other, OJson::array()));
        QVERIFY(held && *held);
        QCOMPARE((*held)->size(), 1);
    }

    // Adding and deleting change what the backend holds; a duplicate vodId from the client
    // replaces nothing and appears once.
    void addAndDeleteChangeTheHeldList()
    {
        BackendFixture f;
        f.fake.installDemo(f.server.baseUrl());
        const QString token = QStringLiteral("tok");
        for (const char *id : {"x", "y"})
            QVERIFY(backend_test::runVoid(
                f.auth->addFavoriteRemote(token, QString::fromLatin1(id), {}, {}, {}, {})));
        QVERIFY(backend_test::runVoid(f.auth->removeFavoriteRemote(token, QStringLiteral("x"))));
        const OJson sent = OJson::array({OJson{{"vodId", "y"}, {"vodName", "mine"}}, OJson{{"vodId", "z"}}});
        const auto merged = backend_test::run(f.auth->mergeFavoritesRemote(token, sent));
        QVERIFY(merged && *merged);
        QStringList ids;
        for (const QVariant &v : **merged)
            ids << v.toMap().value(QStringLiteral("vod_id")).toString();
        QCOMPARE(ids, (QStringList{"y", "z"}));
        QCOMPARE((**merged).first().toMap().value(QStringLiteral("vod_name")).toString(),
                 QStringLiteral("mine"));
    }
};

QTEST_GUILESS_MAIN(TstDemoFavourites)
#include "tst_demo_favourites.moc"
