// The stored text of the three JSON lists (favourites, watch history, resume positions) against
// golden rows in tests/data/stores: what a file written by this version reads as, and that a
// rewrite stores it again byte for byte (or as the row says, where values are coerced).
#include "fake_clock.h"
#include "log_capture.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "stores/play_history_service.h"
#include "utils/settings_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vorlu;

namespace {

// One golden case. readRows opens it at a "row" line and fills it from the lines below. The
// favourites and watch history tests read items and written; the resume position test reads gets,
// save and written.
struct Row
{
    QString name;
    QString stored;
    QList<QStringList> items;                    // "item" lines
    QList<QPair<QStringList, QStringList>> gets; // "get" lines: key fields -> answer fields
    QStringList save;
    // Left unset when a rewrite must give back the stored text unchanged. The resume position test
    // insists on it, because its save has to change the list.
    std::optional<QString> written;
};

// A field is the body of a JSON string.
QString unescaped(const QString &field)
{
    const std::optional<OJson> text
        = json::parse(QByteArray("\"") + field.trimmed().toUtf8() + '"', json::Outside::Internal);
    if (!text || !text->is_string())
        qFatal("bad field in a golden row: %s", qPrintable(field));
    return QString::fromStdString(text->get<std::string>());
}

QStringList fields(const QString &text)
{
    QStringList out;
    for (const QString &f : text.split(QLatin1Char('|')))
        out << unescaped(f);
    return out;
}

QList<Row> readRows(const QString &file)
{
    QFile f(qEnvironmentVariable("VORLU_TEST_DATA") + QStringLiteral("/stores/") + file);
    // Aborts the run, since returning no rows would hide that nothing was compared.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("golden rows missing: %s", qPrintable(f.fileName()));
    QList<Row> rows;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A line without a space gives -1: left(-1) then returns the whole line as the word and
        // rest stays empty. A bare "written" thus means that empty text is expected, which differs
        // from having no such line.
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        const QString word = line.left(space);
        const QString rest = space < 0 ? QString() : line.mid(space + 1);
        if (word == u"row") {
            rows.append(Row{rest, {}, {}, {}, {}, {}});
            continue;
        }
        if (rows.isEmpty())
            qFatal("golden line before its row: %s", qPrintable(line));
        // Lines belong to the latest row until another "row" line. The reference is taken afresh
        // for each line because append may move the rows.
        Row &row = rows.last();
        if (word == u"stored") {
            row.stored = rest;
        } else if (word == u"item") {
            row.items.append(fields(rest));
        } else if (word == u"get") {
            const qsizetype arrow = rest.indexOf(QStringLiteral("->"));
            const QString answer = rest.mid(arrow + 2).trimmed();
            // "get a|b -> none" becomes the key {a, b} with an empty answer list, which is what
            // playHistory builds when the store finds nothing.
            row.gets.append({fields(rest.left(arrow)), answer == u"none" ? QStringList() : fields(answer)});
        } else if (word == u"save") {
            row.save = fields(rest);
        } else if (word == u"written") {
            row.written = rest;
        } else {
            qFatal("unknown golden line: %s", qPrintable(line));
        }
    }
    return rows;
}

void addRows(const QString &file)
{
    QTest::addColumn<Row>("row");
    for (const Row &row : readRows(file))
        QTest::newRow(qPrintable(row.name)) << row;
}

// Backend that contacts no server: adding and removing finish at once, and a merge answers
// nullopt. The favourites test thus deals with the local list alone.
class NoBackend : public FavoriteBackend
{
public:
    QCoro::Task<void> addFavoriteRemote(QString, QString, QString, QString, QString, QString) override
    {
        co_return;
    }
    QCoro::Task<void> removeFavoriteRemote(QString, QString) override { co_return; }
    QCoro::Task<std::optional<OJson>> mergeFavoritesRemote(QString, OJson) override
    {
        co_return std::nullopt;
    }
};

// A settings file holding one stored value.
struct StoredFile
{
    // Must stay declared before settings, whose path it supplies. Members are destroyed in
    // reverse, so the store goes before its folder is deleted.
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath(QStringLiteral("settings.ini"))};

    StoredFile(QLatin1StringView key, const QString &value) { settings.setString(key, value); }
    // Raw bytes of the whole settings file, to catch changes that a comparison of the one value
    // would miss. A file that can't be opened gives empty bytes.
    QByteArray bytes() const
    {
        QFile f(settings.filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString value(QLatin1StringView key) const { return settings.getString(key).value_or(QString()); }
};

QString number(double v)
{
    // Gives the fewest digits that read back as the same double, so 0.1 prints as "0.1" and golden
    // rows can hold progress as plain text.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace

Q_DECLARE_METATYPE(Row)

class TstStoreGolden : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void favourites_data() { addRows(QStringLiteral("favorite_vods.rows")); }
    void favourites()
    {
        QFETCH(Row, row);
        FakeClock clock;
        NoBackend backend;
        StoredFile file(FavoriteService::key, row.stored);
        FavoriteService store(file.settings, backend, clock);

        QList<QStringList> read;
        for (const FavoriteItem &i : QCoro::waitFor(store.getFavorites()))
            read << QStringList{i.vodId,        i.vodName,    i.vodPic,
                                i.sourceApiUrl, i.sourceName, QString::number(i.addTime)};
        // Order counts as well as content. A row without "item" lines expects an empty list, which
        // is how unreadable stored text can be described.
        QCOMPARE(read, row.items);

        // Taken after the read and before the removal. The id removed next isn't in the list, so
        // the entries stay as they are and the comparison shows what storing them again does to
        // the text.
        const QByteArray before = file.bytes();
        QCoro::waitFor(store.removeFavorite(QStringLiteral("not stored")));
        QCOMPARE(file.value(FavoriteService::key), row.written.value_or(row.stored));
        if (!row.written)
            QCOMPARE(file.bytes(), before);
    }

    void watchHistory_data() { addRows(QStringLiteral("watch_history.rows")); }
    void watchHistory()
    {
        QFETCH(Row, row);
        FakeClock clock;
        StoredFile file(HistoryService::key, row.stored);
        HistoryService store(file.settings, clock);

        QList<QStringList> read;
        for (const HistoryItem &i : QCoro::waitFor(store.getHistory()))
            read << QStringList{i.vodId,
                                i.vodName,
                                i.vodPic,
                                QString::number(i.episodeIndex),
                                i.episodeTitle,
                                i.sourceApiUrl,
                                i.sourceName,
                                QString::number(i.watchTime),
                                number(i.progress),
                                QString::number(i.positionMs)};
        QCOMPARE(read, row.items);

        const QByteArray before = file.bytes();
        // Same approach as in favourites: deleting an entry that isn't there leaves the items
        // alone and exposes how the list is written back.
        QCoro::waitFor(store.deleteHistory(QStringLiteral("not stored"), QString(), QString()));
        QCOMPARE(file.value(HistoryService::key), row.written.value_or(row.stored));
        if (!row.written)
            QCOMPARE(file.bytes(), before);
    }

    void playHistory_data() { addRows(QStringLiteral("play_history.rows")); }
    void playHistory()
    {
        QFETCH(Row, row);
        FakeClock clock;
        StoredFile file(PlayHistoryService::key, row.stored);
        PlayHistoryService store(file.settings, clock);
        // Checks the starting time and the time zone first, as the golden texts hold local times.
        // This text is epoch second 1,700,000,000 in UTC; in another zone the test stops here and
        // not at a puzzling row difference.
        QCOMPARE(PlayHistoryService::isoLocal(clock.now()), QStringLiteral("2023-11-14T22:13:20.000"));

        for (const auto &[key, answer] : row.gets) {
            // A "get" line needs two key fields, both passed as text.
            const std::optional<PlayHistoryItem> got = QCoro::waitFor(store.get(key[0], key[1]));
            QStringList read;
            if (got)
                read = QStringList{got->vodName,
                                   got->vodPic,
                                   QString::number(got->episodeIndex),
                                   QString::number(got->positionMs),
                                   QString::number(got->durationMs),
                                   PlayHistoryService::isoLocal(got->updatedAt)};
            QCOMPARE(read, answer);
        }

        // Guards the indexing below: a row with no "save" line, or with a field too few, fails
        // here and doesn't read past the list.
        QCOMPARE(row.save.size(), 7);
        LogCapture log; // an unreadable list logs its line
        // The first three fields are converted to numbers, and text that isn't a number would
        // silently become 0. The saved entry carries the clock's time, so the expected text relies
        // on the fake clock standing still.
        QCoro::waitFor(store.save(row.save[0].toLongLong(), row.save[1].toInt(), row.save[2].toLongLong(),
                                  row.save[3], row.save[4], row.save[5], row.save[6]));
        QVERIFY(row.written);
        QCOMPARE(file.value(PlayHistoryService::key), *row.written);
    }
};

QTEST_GUILESS_MAIN(TstStoreGolden)
#include "tst_store_golden.moc"
