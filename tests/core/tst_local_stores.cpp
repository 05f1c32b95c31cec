// The local stores: favourites (limit, identity, mirroring, merge), watch history and resume
// positions, read leniently from what is stored.
#include "fake_account_backends.h"
#include "fake_clock.h"
#include "log_capture.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "stores/play_history_service.h"
#include "temp_settings.h"
#include "utils/logging.h"

#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;

namespace {
VodModel vod(const QString &id, const QString &api = QStringLiteral("http://a/api"),
             const QString &source = QStringLiteral("A"))
{
    return VodModel::fromMinimal(id, QStringLiteral("name ") + id, QStringLiteral("http://p/") + id, api,
                                 source);
}

QStringList ids(const QList<FavoriteItem> &items)
{
    QStringList out;
    for (const auto &i : items)
        out << i.vodId;
    return out;
}

OJson remote(int i)
{
    return OJson{{"vod_id", "r" + std::to_string(i)},
                 {"vod_name", "n"},
                 {"vod_pic", "p"},
                 {"source_api_url", "u"},
                 {"source_name", "s"},
                 {"add_time", i}};
}

struct Rig
{
    FakeClock clock;
    TempSettings settings;
    FakeFavoriteBackend backend{clock};
    FavoriteService favorites{*settings, backend, clock};
    HistoryService history{*settings, clock};
    PlayHistoryService play{*settings, clock};

    QString stored(QLatin1StringView key) { return settings->getString(key).value_or(QString()); }
};
} // namespace

class TstLocalStores : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // At most 50, newest first; re-adding moves to the front with a new time and source.
    void favouriteLimitAndOrder()
    {
        Rig rig;
        for (int i = 1; i <= 51; ++i) {
            QCoro::waitFor(rig.favorites.addFavorite(vod(QString::number(i))));
            rig.clock.advance(1000);
        }
        QList<FavoriteItem> items = QCoro::waitFor(rig.favorites.getFavorites());
        QCOMPARE(items.size(), 50);
        QCOMPARE(items.first().vodId, QStringLiteral("51"));
        QCOMPARE(items.last().vodId, QStringLiteral("2"));
        QVERIFY(!QCoro::waitFor(rig.favorites.isFavorited(QStringLiteral("1"))));

        const qint64 before = rig.clock.epochMs();
        QCoro::waitFor(
            rig.favorites.addFavorite(vod(QStringLiteral("10"), QStringLiteral("http://b/api"), "B")));
        items = QCoro::waitFor(rig.favorites.getFavorites());
        QCOMPARE(items.size(), 50);
        QCOMPARE(items.first().vodId, QStringLiteral("10"));
        QCOMPARE(items.first().sourceName, QStringLiteral("B"));
        QCOMPARE(items.first().addTime, before);
        QCOMPARE(ids(items).count(QStringLiteral("10")), 1);
    }

    // The stored form keeps its key order.
    void favouriteStoredForm()
    {
        Rig rig;
        QCoro::waitFor(rig.favorites.addFavorite(vod(QStringLiteral("7"))));
        QCOMPARE(
            rig.stored(FavoriteService::key),
            QStringLiteral(
                R"([{"vodId":"7","vodName":"name 7","vodPic":"http://p/7","sourceApiUrl":"http://a/api",)"
                R"("sourceName":"A","addTime":1700000000000}])"));
    }

    // One title from two sources: one favourite (the later), two history entries, two
    // resume positions.
    void sameTitleTwoSources()
    {
        Rig rig;
        const VodModel a = vod(QStringLiteral("x"), QStringLiteral("http://a/api"), QStringLiteral("A"));
        const VodModel b = vod(QStringLiteral("x"), QStringLiteral("http://b/api"), QStringLiteral("B"));
        for (const VodModel &v : {a, b}) {
            QCoro::waitFor(rig.favorites.addFavorite(v));
            QCoro::waitFor(rig.history.addHistory(v, 0, QStringLiteral("E1")));
            QCoro::waitFor(rig.play.save(1000, 0, 10, v.sourceApiUrl, v.vodId, v.vodName, v.vodPic));
        }
        const auto favs = QCoro::waitFor(rig.favorites.getFavorites());
        QCOMPARE(favs.size(), 1);
        QCOMPARE(favs.first().sourceName, QStringLiteral("B"));
        const auto hist = QCoro::waitFor(rig.history.getHistory());
        QCOMPARE(hist.size(), 2);
        QCOMPARE(hist.first().sourceName, QStringLiteral("B"));
        QVERIFY(
            QCoro::waitFor(rig.play.get(QStringLiteral("x"), QStringLiteral("http://a/api"))).has_value());
        QVERIFY(
            QCoro::waitFor(rig.play.get(QStringLiteral("x"), QStringLiteral("http://b/api"))).has_value());
    }

    // Mirroring only while a token is set: adding, removing and clearing (each entry removed
    // on its own, so the next merge does not bring it back).
    void mirroring()
    {
        Rig rig;
        QCoro::waitFor(rig.favorites.addFavorite(vod(QStringLiteral("1"))));
        QCoro::waitFor(rig.favorites.removeFavorite(QStringLiteral("1")));
        QCoro::waitFor(rig.favorites.addFavorite(vod(QStringLiteral("0"))));
        QCoro::waitFor(rig.favorites.clearFavorites());
        QVERIFY(rig.backend.calls.isEmpty());

        rig.backend.mergeAnswer = std::nullopt;
        QCoro::waitFor(rig.favorites.syncFromServer(QStringLiteral("tok")));
        QCoro::waitFor(rig.favorites.addFavorite(vod(QStringLiteral("2"))));
        QCoro::waitFor(rig.favorites.removeFavorite(QStringLiteral("2")));
        QCoro::waitFor(rig.favorites.addFavorite(vod(QStringLiteral("3"))));
        QCoro::waitFor(rig.favorites.addFavorite(vod(QStringLiteral("4"))));
        QCoro::waitFor(rig.favorites.clearFavorites());
        QCOMPARE(rig.backend.calls, (QStringList{"merge tok", "add tok 2", "del tok 2", "add tok 3",
                                                 "add tok 4", "del tok 4", "del tok 3"}));
        QVERIFY(!rig.settings->contains(QLatin1String(FavoriteService::key)));

        QCoro::waitFor(rig.favorites.syncFromServer(QString()));
        QCoro::waitFor(rig.favorites.addFavorite(vod(QStringLiteral("5"))));
        QCoro::waitFor(rig.favorites.clearFavorites());
        QCOMPARE(rig.backend.calls.size(), 7);
    }

    // The merge sends the local stored objects and keeps the backend's first 50 in its order;
    // an answer of none leaves the local list.
    void mergeKeepsBackendOrder()
    {
        Rig rig;
        QCoro::waitFor(rig.favorites.addFavorite(vod(QStringLiteral("local"))));
        OJson answer = OJson::array();
        for (int i = 60; i >= 1; --i)
            answer.push_back(remote(i));
        answer[1]["add_time"] = "123";  // text
        answer[2]["add_time"] = "soon"; // unreadable
        rig.backend.mergeAnswer = answer;
        QCoro::waitFor(rig.favorites.syncFromServer(QStringLiteral("tok")));

        QCOMPARE(rig.backend.lastMergeFavs.size(), std::size_t(1));
        QCOMPARE(rig.backend.lastMergeFavs[0].begin().key(), std::string("vodId"));
        const auto items = QCoro::waitFor(rig.favorites.getFavorites());
        QCOMPARE(items.size(), 50);
        QCOMPARE(items.first().vodId, QStringLiteral("r60"));
        QCOMPARE(items.last().vodId, QStringLiteral("r11"));
        QCOMPARE(items[0].addTime, 60);
        QCOMPARE(items[1].addTime, 123);
        QCOMPARE(items[2].addTime, 0);

        rig.backend.mergeAnswer = std::nullopt;
        QCoro::waitFor(rig.favorites.syncFromServer(QStringLiteral("tok")));
        QCOMPARE(QCoro::waitFor(rig.favorites.getFavorites()), items);
    }

    // A clear while the merge waits for the backend also removes, there, what only the backend
    // held: the merged list stays empty.
    void clearDuringSlowMerge()
    {
        Rig rig;
        QCoro::waitFor(rig.favorites.addFavorite(vod(QStringLiteral("a"))));
        rig.backend.mergeAnswer = OJson::array({remote(1), remote(2)});
        rig.backend.mergeDelayMs = 5000;
        auto merge = rig.favorites.syncFromServer(QStringLiteral("tok"));
        QCoro::waitFor(rig.favorites.clearFavorites());
        rig.clock.advance(5000);
        QCoro::waitFor(merge);
        QVERIFY(QCoro::waitFor(rig.favorites.getFavorites()).isEmpty());
        QCOMPARE(rig.backend.calls, (QStringList{"merge tok", "del tok a", "del tok r1", "del tok r2"}));
    }

    // Changes made while the merge waits for the backend are re-applied on the merged list.
    void changesDuringSlowMergeSurvive()
    {
        Rig rig;
        QCoro::waitFor(rig.favorites.addFavorite(vod(QStringLiteral("old"))));
        OJson answer = OJson::array({remote(1), remote(2), remote(3)});
        rig.backend.mergeAnswer = answer;
        rig.backend.mergeDelayMs = 5000;
        auto merge = rig.favorites.syncFromServer(QStringLiteral("tok"));
        QCoro::waitFor(rig.favorites.addFavorite(vod(QStringLiteral("new"))));
        QCoro::waitFor(rig.favorites.removeFavorite(QStringLiteral("r2")));
        rig.clock.advance(5000);
        QCoro::waitFor(merge);
        QCOMPARE(ids(QCoro::waitFor(rig.favorites.getFavorites())),
                 (QStringList{QStringLiteral("new"), QStringLiteral("r1"), QStringLiteral("r3")}));

        // A later merge does not replay what was already applied.
        rig.backend.mergeDelayMs = 0;
        rig.backend.mergeAnswer = OJson::array({remote(9)});
        QCoro::waitFor(rig.favorites.syncFromServer(QStringLiteral("tok")));
        QCOMPARE(ids(QCoro::waitFor(rig.favorites.getFavorites())), (QStringList{QStringLiteral("r9")}));
    }

    // A merge answer is read record by record: a record without a usable id, name or source
    // address is dropped (a local favourite it names stays as it was), ids are collapsed, and
    // an answer without one usable record leaves the local list as it is.
    void mergeAnswerChecked_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("expected"); // ids, in order
        const QByteArray ok = R"({"vod_id":"r1","vod_name":"n","source_api_url":"u"})";
        QTest::newRow("empty list") << QByteArray("[]") << QStringList{"L3", "L2", "L1"};
        QTest::newRow("nothing usable")
            << QByteArray(R"([5,{"vod_id":{},"vod_name":"n","source_api_url":"u"},)"
                          R"({"vod_id":"r2","vod_name":12345,"source_api_url":"u"},)"
                          R"({"vod_id":"r3","vod_name":"n","source_api_url":["u"]},)"
                          R"({"vod_id":"","vod_name":"n","source_api_url":"u"}])")
            << QStringList{"L3", "L2", "L1"};
        QTest::newRow("a local title answered badly stays")
            << "[" + ok + R"(,{"vod_id":"L2","vod_name":null,"source_api_url":"u"}])"
            << QStringList{"r1", "L2"};
        QTest::newRow("integer id") << QByteArray(R"([{"vod_id":103,"vod_name":"n","source_api_url":"u"}])")
                                    << QStringList{"103"};
        QTest::newRow("duplicates collapse") << "[" + ok + "," + ok + "," + ok + "]" << QStringList{"r1"};
        OJson longName = OJson::parse(ok.toStdString());
        longName["vod_id"] = "r4";
        longName["vod_name"] = std::string(300, 'n');
        OJson longAddress = OJson::parse(ok.toStdString());
        longAddress["vod_id"] = "r5";
        longAddress["source_api_url"] = std::string(3000, 'u');
        QTest::newRow("too long a name or address")
            << "[" + ok + "," + json::dump(longName) + "," + json::dump(longAddress) + "]"
            << QStringList{"r1"};
    }
    void mergeAnswerChecked()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, expected);
        Rig rig;
        for (const char *id : {"L1", "L2", "L3"})
            QCoro::waitFor(rig.favorites.addFavorite(vod(QString::fromLatin1(id))));
        rig.backend.mergeAnswer = json::parse(answer, json::Outside::Backend);
        QVERIFY(rig.backend.mergeAnswer);
        QCoro::waitFor(rig.favorites.syncFromServer(QStringLiteral("tok")));
        const QList<FavoriteItem> items = QCoro::waitFor(rig.favorites.getFavorites());
        QCOMPARE(ids(items), expected);
        for (const FavoriteItem &item : items) {
            // Nothing blanked: a kept local entry has its own name, a backend one the answer's.
            QCOMPARE(item.vodName, item.vodId.startsWith(u'L') ? QStringLiteral("name ") + item.vodId
                                                               : QStringLiteral("n"));
        }
    }

    // A huge answer stores at most 50 distinct favourites with capped texts.
    void mergeAnswerCapped()
    {
        Rig rig;
        OJson answer = OJson::array();
        for (int i = 0; i < 100'000; ++i)
            answer.push_back(remote(i % 60));
        answer[0]["vod_pic"] = std::string(5000, 'p');
        rig.backend.mergeAnswer = answer;
        QCoro::waitFor(rig.favorites.syncFromServer(QStringLiteral("tok")));
        const QList<FavoriteItem> items = QCoro::waitFor(rig.favorites.getFavorites());
        QCOMPARE(items.size(), 50);
        QCOMPARE(items.first().vodId, QStringLiteral("r0"));
        QCOMPARE(items.first().vodPic, QString()); // too long a poster address is none
        QCOMPARE(items.last().vodId, QStringLiteral("r49"));
        QVERIFY(rig.stored(FavoriteService::key).size() < 10'000);
    }

    // Stored lists are read element by element: what is not an object, an entry without a
    // usable id (text or integer, not blank) and name (a text, not blank), and an entry with an
    // object or a list where the list reads a field, is dropped with the rest kept; scalars of
    // the wrong kind are coerced; text that is not a JSON array reads as empty. Whatever is
    // dropped stays in the copy kept aside.
    void lenientReading_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("favIds");
        QTest::newRow("not json") << "abc" << QStringList{};
        QTest::newRow("object, not array") << R"({"vodId":"1","vodName":"a"})" << QStringList{};
        QTest::newRow("one bad element")
            << R"([{"vodId":"1","vodName":"a"},5,"x",null,{"vodId":2,"vodName":"b","addTime":1.5}])"
            << QStringList{"1", "2"};
        QTest::newRow("no usable id or name")
            << R"([{},{"vodId":"1"},{"vodId":" ","vodName":"a"},{"vodId":{"n":2},"vodName":"b"},)"
               R"({"vodId":"3","vodName":7},{"vodId":"4","vodName":"  "},{"vodId":"5","vodName":"e"}])"
            << QStringList{"5"};
        QTest::newRow("a field that is an object or a list")
            << R"([{"vodId":"1","vodName":"a","vodPic":{"u":"p"}},{"vodId":"2","vodName":"b","sourceApiUrl":["u"]},)"
               R"({"vodId":"3","vodName":"c","sourceName":{}},{"vodId":"4","vodName":"d","sourceName":null,"x":{}}])"
            << QStringList{"4"};
    }
    void lenientReading()
    {
        QFETCH(QString, stored);
        Rig rig;
        rig.settings->setString(QLatin1String(FavoriteService::key), stored);
        rig.settings->setString(QLatin1String(HistoryService::key), stored);
        QTEST(ids(QCoro::waitFor(rig.favorites.getFavorites())), "favIds");
        QFETCH(QStringList, favIds);
        QCOMPARE(QCoro::waitFor(rig.history.getHistory()).size(), favIds.size());
    }
    void coercedValues()
    {
        Rig rig;
        rig.settings->setString(
            QLatin1String(HistoryService::key),
            QStringLiteral(
                R"([{"vodId":12,"vodName":"n","episodeIndex":2.7,"watchTime":"99","progress":"0.5","positionMs":1234.9,)"
                R"("sourceName":true},[1]])"));
        const auto hist = QCoro::waitFor(rig.history.getHistory());
        QCOMPARE(hist.size(), 1);
        QCOMPARE(hist[0].vodId, QStringLiteral("12"));
        QCOMPARE(hist[0].episodeIndex, 2);
        QCOMPARE(hist[0].watchTime, 99);
        QCOMPARE(hist[0].progress, 0.5);
        QCOMPARE(hist[0].positionMs, 1234);
        QCOMPARE(hist[0].sourceName, QStringLiteral("true"));
        QCOMPARE(hist[0].watchDate(), QDateTime::fromMSecsSinceEpoch(99));

        // The next change keeps the readable entries.
        QCoro::waitFor(rig.history.addHistory(vod(QStringLiteral("n")), 0, QString()));
        QCOMPARE(QCoro::waitFor(rig.history.getHistory()).size(), 2);
    }

    // An entry the list cannot show is not kept: a save of its title makes one entry, not two.
    void unreadableEntryNotDuplicated()
    {
        Rig rig;
        rig.settings->setString(
            QLatin1String(HistoryService::key),
            QStringLiteral(R"([{"vodId":"t","vodName":"name t","sourceApiUrl":{"u":"http://a/api"},)"
                           R"("sourceName":"A","episodeIndex":[3]},{"vodId":"g","vodName":"G"}])"));
        QCOMPARE(QCoro::waitFor(rig.history.getHistory()).size(), 1);
        QCoro::waitFor(rig.history.addHistory(vod(QStringLiteral("t")), 0, QString()));
        const auto hist = QCoro::waitFor(rig.history.getHistory());
        QStringList ids;
        for (const HistoryItem &h : hist)
            ids << h.vodId;
        QCOMPARE(ids, (QStringList{"t", "g"}));
        QCOMPARE(rig.stored(HistoryService::key).count(QStringLiteral(R"("vodId":"t")")), 1);
    }

    // History: identity of three fields, no progress means 0, at most 100, delete and clear.
    void historyRules()
    {
        Rig rig;
        const VodModel v = vod(QStringLiteral("t"));
        QCoro::waitFor(rig.history.addHistory(v, 3, QStringLiteral("E4"), 0.4, 60000));
        rig.clock.advance(10);
        QCoro::waitFor(rig.history.addHistory(v, 4, QStringLiteral("E5")));
        auto hist = QCoro::waitFor(rig.history.getHistory());
        QCOMPARE(hist.size(), 1);
        QCOMPARE(hist[0].episodeIndex, 4);
        QCOMPARE(hist[0].progress, 0.0);
        QCOMPARE(hist[0].positionMs, 0);
        QCOMPARE(hist[0].watchTime, rig.clock.epochMs());
        QVERIFY(
            rig.stored(HistoryService::key).contains(QStringLiteral(R"("progress":0.0,"positionMs":0})")));

        for (int i = 0; i < 105; ++i)
            QCoro::waitFor(rig.history.addHistory(vod(QString::number(i)), 0, QString()));
        hist = QCoro::waitFor(rig.history.getHistory());
        QCOMPARE(hist.size(), 100);
        QCOMPARE(hist.first().vodId, QStringLiteral("104"));

        QCoro::waitFor(
            rig.history.deleteHistory(QStringLiteral("104"), QStringLiteral("http://a/api"), "other"));
        QCOMPARE(QCoro::waitFor(rig.history.getHistory()).size(), 100);
        QCoro::waitFor(rig.history.deleteHistory(QStringLiteral("104"), QStringLiteral("http://a/api"), "A"));
        QCOMPARE(QCoro::waitFor(rig.history.getHistory()).size(), 99);
        QCoro::waitFor(rig.history.clearHistory());
        QVERIFY(!rig.settings->contains(QLatin1String(HistoryService::key)));
    }

    // Opening a title keeps its stored entry's episode and position until playback really
    // starts; a start on the stored episode keeps the position, another episode starts at 0.
    void historyKeptUntilPlaybackStarts_data()
    {
        QTest::addColumn<bool>("stored"); // an entry at episode 2, 47 %, 60 s
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("episode");
        QTest::addColumn<double>("progress");
        QTest::addColumn<qint64>("positionMs");
        QTest::newRow("opened") << true << "open 0" << 2 << 0.47 << qint64(60000);
        QTest::newRow("opened on another episode") << true << "open 5" << 2 << 0.47 << qint64(60000);
        QTest::newRow("started on the stored episode")
            << true << "open 2,start 2" << 2 << 0.47 << qint64(60000);
        QTest::newRow("started on another episode") << true << "open 3,start 3" << 3 << 0.0 << qint64(0);
        QTest::newRow("first opening") << false << "open 1" << 1 << 0.0 << qint64(0);
    }
    void historyKeptUntilPlaybackStarts()
    {
        QFETCH(bool, stored);
        QFETCH(QString, steps);
        Rig rig;
        const VodModel v = vod(QStringLiteral("t"));
        if (stored)
            QCoro::waitFor(rig.history.addHistory(v, 2, QStringLiteral("E3"), 0.47, 60000));
        QCoro::waitFor(rig.history.addHistory(vod(QStringLiteral("other")), 0, QString()));
        for (const QString &step : steps.split(u',')) {
            const int episode = step.section(u' ', 1).toInt();
            const QString name = QStringLiteral("E") + QString::number(episode + 1);
            if (step.startsWith(QLatin1String("open")))
                QCoro::waitFor(rig.history.noteOpened(v, episode, name));
            else
                QCoro::waitFor(rig.history.noteStarted(v, episode, name));
        }
        const auto hist = QCoro::waitFor(rig.history.getHistory());
        QCOMPARE(hist.size(), 2);
        QCOMPARE(hist[0].vodId, QStringLiteral("t")); // moved to the front
        QTEST(hist[0].episodeIndex, "episode");
        QTEST(hist[0].progress, "progress");
        QTEST(hist[0].positionMs, "positionMs");
        QFETCH(int, episode);
        QCOMPARE(hist[0].episodeTitle, QStringLiteral("E") + QString::number(episode + 1));
    }

    void positionText_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "00:00";
        QTest::newRow("65 s") << qint64(65'000) << "01:05";
        QTest::newRow("59:59") << qint64(3'599'999) << "59:59";
        QTest::newRow("1:00:00") << qint64(3'600'000) << "1:00:00";
        QTest::newRow("1:02:05") << qint64(3'725'000) << "1:02:05";
        QTest::newRow("12:00:00") << qint64(43'200'000) << "12:00:00";
    }
    void positionText()
    {
        QFETCH(qint64, ms);
        QTEST(PlayHistoryItem::positionTextOf(ms), "text");
    }

    // A save keeps other entries exactly as stored (unknown keys, key order, values).
    void resumeSaveKeepsOtherEntries()
    {
        Rig rig;
        const QString other = QStringLiteral(
            R"({"zeta":1,"vodId":"o","extra":{"k":[1,2.5,"x"]},"sourceUrl":"s","positionMs":5.0})");
        rig.settings->setString(QLatin1String(PlayHistoryService::key),
                                QLatin1Char('[') + other + QLatin1Char(']'));
        QCoro::waitFor(
            rig.play.save(90'000, 2, 30'000, QStringLiteral("src"), QStringLiteral("v"), "V", "P"));
        const QString stored = rig.stored(PlayHistoryService::key);
        QVERIFY2(stored.endsWith(QLatin1Char(',') + other + QLatin1Char(']')), qPrintable(stored));
        QVERIFY(stored.startsWith(
            QStringLiteral(R"([{"vodId":"v","sourceUrl":"src","vodName":"V","vodPic":"P",)"
                           "\"episodeIndex\":2,\"positionMs\":30000,\"durationMs\":90000,\"updatedAt\":\"")));

        const auto item = QCoro::waitFor(rig.play.get(QStringLiteral("v"), QStringLiteral("src")));
        QVERIFY(item);
        QCOMPARE(item->positionMs, 30000);
        QCOMPARE(item->durationMs, 90000);
        QCOMPARE(item->episodeIndex, 2);
        QCOMPARE(item->updatedAt, rig.clock.now());
        QCOMPARE(item->positionText(), QStringLiteral("00:30"));
    }

    // Identity is the joined text: (a_b, c) and (a, b_c) are one entry; at most 50.
    void resumeIdentityAndLimit()
    {
        Rig rig;
        QCoro::waitFor(rig.play.save(1, 0, 1, QStringLiteral("a_b"), QStringLiteral("c"), {}, {}));
        QCoro::waitFor(rig.play.save(1, 0, 2, QStringLiteral("a"), QStringLiteral("b_c"), {}, {}));
        const auto hit = QCoro::waitFor(rig.play.get(QStringLiteral("c"), QStringLiteral("a_b")));
        QVERIFY(hit);
        QCOMPARE(hit->positionMs, 2);
        QCOMPARE(QString(rig.stored(PlayHistoryService::key)).count(QStringLiteral("\"vodId\"")), 1);

        for (int i = 0; i < 55; ++i)
            QCoro::waitFor(rig.play.save(1, 0, i, QStringLiteral("s"), QString::number(i), {}, {}));
        const auto array
            = json::parse(rig.stored(PlayHistoryService::key).toUtf8(), json::Outside::StoredList);
        QCOMPARE(array->size(), std::size_t(50));
        QVERIFY(!QCoro::waitFor(rig.play.get(QStringLiteral("4"), QStringLiteral("s"))));
        QVERIFY(QCoro::waitFor(rig.play.get(QStringLiteral("5"), QStringLiteral("s"))));
    }

    // An unreadable list: get answers none and keeps the text aside with one line; save
    // starts a new list. An unreadable time reads as the time of reading.
    void resumeUnreadable()
    {
        Rig rig;
        rig.settings->setString(QLatin1String(PlayHistoryService::key), QStringLiteral("abc"));
        {
            LogCapture log;
            QVERIFY(!QCoro::waitFor(rig.play.get(QStringLiteral("v"), QStringLiteral("s"))));
            QCOMPARE(log.lines().size(), 1);
            QCoro::waitFor(rig.play.save(10, 0, 5, QStringLiteral("s"), QStringLiteral("v"), {}, {}));
            QCOMPARE(log.lines().size(), 1);
        }
        QVERIFY(QCoro::waitFor(rig.play.get(QStringLiteral("v"), QStringLiteral("s"))));
        QCOMPARE(rig.settings->valueCopies(QLatin1String(PlayHistoryService::key)).size(), 1);

        rig.settings->setString(
            QLatin1String(PlayHistoryService::key),
            QStringLiteral(R"([7,{"vodId":"v","sourceUrl":"s","updatedAt":"yesterday"}])"));
        rig.clock.advance(60'000);
        const auto item = QCoro::waitFor(rig.play.get(QStringLiteral("v"), QStringLiteral("s")));
        QVERIFY(item);
        QCOMPARE(item->updatedAt, rig.clock.now());
    }
};

QTEST_GUILESS_MAIN(TstLocalStores)
#include "tst_local_stores.moc"
