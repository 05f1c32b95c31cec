// Damaged stored data, as found at a start after the file was damaged while the client was
// stopped: each stored list and the settings file itself, each kind of damage. The client
// reads what it can, the original is kept aside before anything replaces it, and later saves
// and starts leave the copy as it was.
#include "fake_account_backends.h"
#include "fake_clock.h"
#include "log_capture.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "stores/play_history_service.h"
#include "utils/ordered_json.h"
#include "utils/settings_keys.h"
#include "utils/settings_store.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <random>

using namespace vorlu;
using namespace vorlu::test;

namespace {

constexpr int kDeep = 100'000;
constexpr qsizetype MiB = 1024 * 1024;

// One entry every list reads: the keys of favourites, watch history and resume positions.
QByteArray entry(const char *id)
{
    const OJson e{{"vodId", id},
                  {"vodName", std::string("name ") + id},
                  {"vodPic", "http://p/x.png"},
                  {"sourceUrl", "http://s/api"},
                  {"sourceApiUrl", "http://s/api"},
                  {"sourceName", "S"},
                  {"episodeIndex", 1},
                  {"positionMs", 60000},
                  {"durationMs", 600000},
                  {"updatedAt", "2026-01-02T03:04:05.000"}};
    return json::dump(e);
}

QByteArray listOf(std::initializer_list<QByteArray> elements)
{
    QByteArray out = "[";
    for (const QByteArray &e : elements)
        out += (out.size() > 1 ? "," : "") + e;
    return out + "]";
}

QByteArray randomBytes(qsizetype size, unsigned seed)
{
    std::mt19937 gen(seed);
    QByteArray out(size, Qt::Uninitialized);
    for (char &c : out)
        c = char(gen() & 0xff);
    return out;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The copies of a damaged value of `key`, oldest first.
QStringList valueCopies(const QTemporaryDir &dir, QLatin1StringView key)
{
    QStringList out;
    for (const QString &name :
         QDir(dir.path())
             .entryList({QStringLiteral("settings.ini.") + key + QStringLiteral(".damaged-*")}, QDir::Files,
                        QDir::Name))
        out << dir.filePath(name);
    return out;
}

QStringList copiesOfFile(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList({QStringLiteral("settings.ini.damaged-*")}, QDir::Files, QDir::Name);
}

// The three stores on one settings file, as the client holds them in one run. Its clock
// stands still unless a test moves it: copies kept aside in one run share their time.
struct Run
{
    explicit Run(const QString &path)
        : settings(path, clock)
    {}
    FakeClock clock{1'767'225'600'000};
    SettingsStore settings;
    FakeFavoriteBackend backend{clock};
    FavoriteService favorites{settings, backend, clock};
    HistoryService history{settings, clock};
    PlayHistoryService play{settings, clock};

    // The ids each store reads now.
    QStringList ids(QLatin1StringView key)
    {
        QStringList out;
        if (key == FavoriteService::key) {
            for (const FavoriteItem &i : QCoro::waitFor(favorites.getFavorites()))
                out << i.vodId;
        } else if (key == HistoryService::key) {
            for (const HistoryItem &i : QCoro::waitFor(history.getHistory()))
                out << i.vodId;
        } else {
            for (const OJson &e : StoredList(settings, key, StoredList::Needs::Id).array())
                out << json::textForm(json::member(e, "vodId"));
        }
        return out;
    }
    // A save of the store under `key`: the title "n" is added.
    void save(QLatin1StringView key)
    {
        const VodModel vod = VodModel::fromMinimal(QStringLiteral("n"), QStringLiteral("new"), {},
                                                   QStringLiteral("http://s/api"), QStringLiteral("S"));
        if (key == FavoriteService::key)
            QCoro::waitFor(favorites.addFavorite(vod));
        else if (key == HistoryService::key)
            QCoro::waitFor(history.addHistory(vod, 0, QString()));
        else
            QCoro::waitFor(play.save(1000, 0, 10, vod.sourceApiUrl, vod.vodId, vod.vodName, {}));
    }
};

const QLatin1StringView kLists[] = {FavoriteService::key, HistoryService::key, PlayHistoryService::key};

} // namespace

class TstDamagedStores : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each list holding a damaged text: what can be read is read, the text is copied aside
    // with one line naming the copy before the next save replaces it, and neither that save
    // nor the next start touch the copy. An oversized entry makes the whole file too large:
    // the file's copy holds it, and the list keeps its other entries.
    void damagedList_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<bool>("fileCopy"); // the settings file's copy holds the original

        const QByteArray a = entry("a"), b = entry("b"), c = entry("c");
        const QByteArray whole = listOf({a, b, c});
        const QByteArray deepArrays = QByteArray(kDeep, '[') + QByteArray(kDeep, ']');
        QByteArray deepObjects;
        for (int i = 0; i < kDeep; ++i)
            deepObjects += "{\"a\":";
        deepObjects += "0" + QByteArray(kDeep, '}');
        const struct
        {
            const char *name;
            QByteArray text;
            QStringList read;
            bool fileCopy;
        } damages[] = {
            {"truncated", whole.first(whole.size() - c.size() / 2), {"a", "b"}, false},
            {"zero bytes", QByteArray(), {}, false},
            {"random", randomBytes(2048, 7), {}, false},
            {"not a list", R"({"vodId":"a","vodName":"A"})", {}, false},
            {"one oversized entry",
             listOf({a, "{\"vodId\":\"c\",\"vodName\":\"" + QByteArray(2 * MiB, 'x') + "\"}", b}),
             {"a", "b"},
             true},
            {"wrong types",
             listOf({a, R"({"vodId":{"x":1},"vodName":5})", "\"text\"", "7", "null",
                     R"({"vodId":" ","vodName":"blank id"})", b}),
             {"a", "b"},
             false},
            {"100,000 deep arrays",
             listOf({a, b, R"({"vodId":"c","vodName":)" + deepArrays + "}"}),
             {"a", "b"},
             false},
            {"100,000 deep objects",
             listOf({a, b, R"({"vodId":"c","vodName":)" + deepObjects + "}"}),
             {"a", "b"},
             false},
        };
        for (const QLatin1StringView key : kLists) {
            for (const auto &d : damages) {
                QTest::newRow(qPrintable(QString(key) + QStringLiteral(": ") + QLatin1String(d.name)))
                    << QString(key) << d.text << d.read << d.fileCopy;
            }
        }
    }
    void damagedList()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, read);
        QFETCH(bool, fileCopy);
        const QLatin1StringView listKey = *std::find_if(std::begin(kLists), std::end(kLists),
                                                        [&](QLatin1StringView k) { return k == key; });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        const QString text = QString::fromUtf8(stored);
        {
            SettingsStore before(path);
            before.setString(QStringLiteral("app_locale"), QStringLiteral("ug"));
            before.setString(key, text);
        }

        LogCapture log;
        Run run(path);
        QCOMPARE(run.ids(listKey), read);
        QCOMPARE(run.settings.getString(QStringLiteral("app_locale")), QStringLiteral("ug"));

        // Where the original went: one copy, named in one line, holding the stored text.
        QString copy;
        if (fileCopy) {
            const QStringList copies = copiesOfFile(dir);
            QCOMPARE(copies.size(), 1);
            copy = dir.filePath(copies.first());
            QCOMPARE(QSettings(copy, QSettings::IniFormat).value(key).toString(), text);
            QVERIFY(valueCopies(dir, listKey).isEmpty());
        } else {
            const QStringList copies = valueCopies(dir, listKey);
            QCOMPARE(copies.size(), 1);
            copy = copies.first();
            QCOMPARE(fileBytes(copy), text.toUtf8());
            QVERIFY(copiesOfFile(dir).isEmpty());
        }
        QCOMPARE(log.count(QFileInfo(copy).fileName()), 1);
        const QByteArray kept = fileBytes(copy);

        // Reading again makes no second copy; the save keeps what was read and the copy.
        QCOMPARE(run.ids(listKey), read);
        run.save(listKey);
        QCOMPARE(run.ids(listKey), QStringList{QStringLiteral("n")} + read);
        QCOMPARE(fileBytes(copy), kept);
        QCOMPARE(log.count(QStringLiteral("damaged-")), 1);

        // The next start reads the saved list, whole; the copy stays as it was.
        Run next(path);
        QCOMPARE(next.ids(listKey), QStringList{QStringLiteral("n")} + read);
        next.save(listKey);
        QCOMPARE(fileBytes(copy), kept);
        QCOMPARE(log.count(QStringLiteral("damaged-")), 1);
        QCOMPARE(valueCopies(dir, listKey).size() + copiesOfFile(dir).size(), 1);
    }

    // Clearing a damaged list keeps it aside too; copies of one key stop at a few, the oldest
    // dropped, however close in time they come (copies made in one millisecond, or after the
    // clock was set back) and whatever copies an earlier run left (names with a plain number
    // after the time, up to two digits).
    void copiesBounded_data()
    {
        QTest::addColumn<qint64>("step");            // ms the clock moves between copies
        QTest::addColumn<QStringList>("leftBefore"); // name endings of copies on disk, oldest first
        QTest::addColumn<QStringList>("kept");       // the texts kept at the end, oldest first

        const QStringList newest{"2", "3", "4"};
        QTest::newRow("in one millisecond") << qint64(0) << QStringList() << newest;
        QTest::newRow("a millisecond apart") << qint64(1) << QStringList() << newest;
        QTest::newRow("the clock set back") << qint64(-60'000) << QStringList() << newest;
        QTest::newRow("an earlier run's copies, same millisecond")
            << qint64(0) << QStringList{"-8", "-9", "-10"} << newest;
        QTest::newRow("an earlier run's copies, two left") << qint64(0) << QStringList{"", "-2"} << newest;
    }
    void copiesBounded()
    {
        QFETCH(qint64, step);
        QFETCH(QStringList, leftBefore);
        QFETCH(QStringList, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        Run run(path);
        const QString time = run.clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        for (const QString &ending : leftBefore)
            writeFile(path + QStringLiteral(".watch_history.damaged-") + time + ending,
                      "earlier" + ending.toUtf8());
        for (int i = 0; i < SettingsStore::keptCopies + 2; ++i) {
            const QString text = QStringLiteral("[{\"vodId\":\"%1\",").arg(i);
            run.settings.setString(HistoryService::key, text);
            QCoro::waitFor(run.history.clearHistory());
            QVERIFY(!run.settings.contains(HistoryService::key));
            run.clock.setEpochMs(run.clock.epochMs() + step);
        }
        QStringList texts;
        for (const QString &copy : run.settings.valueCopies(HistoryService::key))
            texts << QString::fromUtf8(fileBytes(copy)).section(u'"', 3, 3);
        QCOMPARE(texts, kept);
        QCOMPARE(valueCopies(dir, HistoryService::key).size(), SettingsStore::keptCopies);
    }

    // The settings file itself damaged: the keys before the damage are read, the original file
    // is kept aside (at once when it is past the caps, else before the first write) and the
    // file is cut back to the keys the client knows; later writes and starts keep the copy.
    void damagedFile_data()
    {
        QTest::addColumn<QByteArray>("tail");     // what follows the good part
        QTest::addColumn<int>("cut");             // bytes cut off the good part's end
        QTest::addColumn<bool>("copy");           // the original is copied aside
        QTest::addColumn<QStringList>("watched"); // watch history read
        QTest::addColumn<QString>("locale");      // app_locale read

        const QStringList all{"a", "b", "c"};
        QByteArray junkKeys;
        for (int i = 0; i < SettingsStore::maxForeignKeys + 10; ++i)
            junkKeys += "junk" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
        QTest::newRow("truncated") << QByteArray() << 150 << true << QStringList{"a", "b"} << "ug";
        QTest::newRow("zero bytes") << QByteArray() << -1 << false << QStringList() << "";
        QTest::newRow("random after the good part") << randomBytes(4096, 11) << 0 << true << all << "ug";
        QTest::newRow("50 MB random after the good part")
            << randomBytes(50 * MiB, 13) << 0 << true << all << "ug";
        QTest::newRow("keys the client never writes") << junkKeys << 0 << true << all << "ug";
        QTest::newRow("100,000 deep") << "\n" + QByteArray(kDeep, '[') + "\nx=1\n"
                                      << 0 << true << all << "ug";
        QTest::newRow("wrong types") << QByteArray("app_theme=dark\nfen=[]\nisLoggedIn=maybe\n") << 0 << false
                                     << all << "ug";
        QTest::newRow("text that is not UTF-8")
            << QByteArray("note=caf\xe9 \xc3\x28\n") << 0 << true << all << "ug";
        // The last line wins; the copy keeps both.
        QTest::newRow("a key written twice")
            << "watch_history=" + listOf({entry("d")}).replace("\"", "\\\"").prepend('"').append('"') + "\n"
            << 0 << true << QStringList{"d"} << "ug";
        // Cut into the history's last entry: its value ends in ']"' and a line end.
        QByteArray huge = json::dump(OJson{{"vodId", "d"}, {"vodName", std::string(2 * MiB, 'x')}});
        QTest::newRow("one oversized entry") << "," + huge.replace("\"", "\\\"") + "]\"\n"
                                             << 3 << true << all << "ug";
    }
    void damagedFile()
    {
        QFETCH(QByteArray, tail);
        QFETCH(int, cut);
        QFETCH(bool, copy);
        QFETCH(QStringList, watched);
        QFETCH(QString, locale);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        {
            SettingsStore good(path);
            good.setString(QStringLiteral("app_locale"), QStringLiteral("ug"));
            good.setString(FavoriteService::key, QString::fromUtf8(listOf({entry("f")})));
            good.setString(HistoryService::key,
                           QString::fromUtf8(listOf({entry("a"), entry("b"), entry("c")})));
        }
        QByteArray original = fileBytes(path);
        QVERIFY(original.endsWith('\n'));
        // The history is the file's last key: a cut lands in its value.
        QVERIFY(original.lastIndexOf("watch_history=") > original.lastIndexOf("favorite_vods="));
        original = cut < 0 ? QByteArray() : original.first(original.size() - cut) + tail;
        writeFile(path, original);

        LogCapture log;
        auto run = std::make_unique<Run>(path);
        QCOMPARE(run->settings.getString(QStringLiteral("app_locale")).value_or(QString()), locale);
        QCOMPARE(run->ids(HistoryService::key), watched);
        QCOMPARE(run->settings.getInt(QStringLiteral("fen")), std::nullopt);
        QCOMPARE(run->settings.getBool(QStringLiteral("isLoggedIn")), std::nullopt);

        run->settings.setString(QStringLiteral("app_locale"), QStringLiteral("zh"));
        run->save(FavoriteService::key);
        const QStringList copies = copiesOfFile(dir);
        QCOMPARE(copies.size(), copy ? 1 : 0);
        if (copy) {
            QCOMPARE(fileBytes(dir.filePath(copies.first())), original);
            QCOMPARE(log.count(copies.first()), 1);
            for (const QString &key : run->settings.keys())
                QVERIFY2(std::find(settings_key::all.begin(), settings_key::all.end(), key)
                             != settings_key::all.end(),
                         qPrintable(key));
        }
        // Values of the wrong kind in a sound file are not the client's to drop: they stay.
        if (!copy) {
            const QByteArray now = fileBytes(path);
            for (const QByteArray &line : tail.split('\n'))
                QVERIFY2(now.contains(line), line.constData());
        }
        // Never rewritten whole again: the file is back to what the client writes.
        QVERIFY(QFileInfo(path).size() < 64 * 1024);

        run.reset();
        Run next(path);
        QCOMPARE(next.settings.getString(QStringLiteral("app_locale")), QStringLiteral("zh"));
        QVERIFY(!next.settings.isDamaged());
        next.save(HistoryService::key);
        QCOMPARE(copiesOfFile(dir), copies);
        if (copy)
            QCOMPARE(fileBytes(dir.filePath(copies.first())), original);
    }

    // A save that cannot reach the file (its folder cannot be written, or a damaged original
    // could not be kept aside first, so it must not be replaced): every change holds for this
    // run, the file stays as it was, one line names the file and why, and the user is told
    // once. The next start, where copies can be made, keeps the original aside as usual.
    void unsavedChanges_data()
    {
        QTest::addColumn<QString>("damage"); // what the file holds: nothing, a damaged list, a damaged file
        QTest::newRow("the folder cannot be written") << "none";
        QTest::newRow("a damaged list that cannot be kept aside") << "list";
        QTest::newRow("a damaged file that cannot be kept aside") << "file";
    }
    void unsavedChanges()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("settings.ini"));
        if (damage == QLatin1String("none")) {
            // Root writes any folder: a file where the folder should be stops every write.
            writeFile(dir.filePath(QStringLiteral("folder")), "not a folder");
            path = dir.filePath(QStringLiteral("folder/settings.ini"));
        } else {
            SettingsStore before(path);
            before.setString(QStringLiteral("app_locale"), QStringLiteral("ug"));
            before.setString(HistoryService::key, QString::fromUtf8(listOf({entry("a"), entry("b")})));
        }
        if (damage == QLatin1String("list"))
            writeFile(path, fileBytes(path).replace("\\\"}]\"", "\""));
        if (damage == QLatin1String("file"))
            writeFile(path, fileBytes(path) + "note=\"left open\n");
        const QByteArray original = fileBytes(path);
        const QStringList history = damage == QLatin1String("none") ? QStringList() : QStringList{"a"};
        // What must stay as it is: the damaged list's text (the other keys are saved), or the file.
        const auto kept = [&] {
            return damage == QLatin1String("list")
                       ? QSettings(path, QSettings::IniFormat).value(HistoryService::key).toByteArray()
                       : fileBytes(path);
        };
        const QByteArray before = kept();
        QCOMPARE(before.isEmpty(), damage == QLatin1String("none"));

        {
            LogCapture log;
            Run run(path);
            run.settings.setCopyFault([](const QString &) { return QStringLiteral("refused here"); });
            QSignalSpy told(&run.settings, &SettingsStore::saveFailed);
            if (damage == QLatin1String("file"))
                QCOMPARE(run.ids(HistoryService::key), (QStringList{"a", "b"}));
            else
                QCOMPARE(run.ids(HistoryService::key), history);
            for (int i = 0; i < 3; ++i) {
                run.save(HistoryService::key);
                run.save(FavoriteService::key);
                run.settings.setString(QStringLiteral("app_locale"), QStringLiteral("zh"));
                run.settings.remove(QStringLiteral("decoder_mode"));
            }
            QCOMPARE(run.ids(HistoryService::key).first(), QStringLiteral("n"));
            QCOMPARE(run.ids(FavoriteService::key), QStringList{"n"});
            QCOMPARE(run.settings.getString(QStringLiteral("app_locale")), QStringLiteral("zh"));
            QCOMPARE(kept(), before);
            QCOMPARE(told.size(), 1);
            QCOMPARE(log.count(path), 1);
            QCOMPARE(log.count(damage == QLatin1String("none") ? path : QStringLiteral("refused here")), 1);
            QVERIFY(copiesOfFile(dir).isEmpty());
            QVERIFY(valueCopies(dir, HistoryService::key).isEmpty());
        }
        QCOMPARE(kept(), before);

        Run next(path);
        QSignalSpy told(&next.settings, &SettingsStore::saveFailed);
        // Only the list's own change was held: the other keys were saved.
        QCOMPARE(next.settings.getString(QStringLiteral("app_locale")).value_or(QString()),
                 damage == QLatin1String("list")   ? "zh"
                 : damage == QLatin1String("file") ? "ug"
                                                   : "");
        next.save(HistoryService::key);
        QCOMPARE(told.size(), damage == QLatin1String("none") ? 1 : 0);
        if (damage == QLatin1String("file"))
            QCOMPARE(fileBytes(dir.filePath(copiesOfFile(dir).value(0))), original);
        if (damage == QLatin1String("list"))
            QCOMPARE(valueCopies(dir, HistoryService::key).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TstDamagedStores)
#include "tst_damaged_stores.moc"
