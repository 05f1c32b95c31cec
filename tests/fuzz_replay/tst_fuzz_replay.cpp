// Replays each fuzz target's seed corpus (fuzz/<target>/corpus/*) through the target's entry
// function, so the corpus and its invariants are checked by the ordinary build too.
#include "fuzz_targets.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>

namespace {

const auto &kTargets = vorlu::fuzz::kFuzzTargets;

// Inputs whose every prefix is replayed; of a longer one, the first ones and a few cuts only
// (each prefix is a whole run, so a 100 KB seed would take 100,000 of them).
constexpr qsizetype kAllPrefixesUpTo = 4096;
constexpr qsizetype kLongInputCuts = 64;

int entry(int target, const QByteArray &data)
{
    return kTargets[target].entry(reinterpret_cast<const std::uint8_t *>(data.constData()),
                                  std::size_t(data.size()));
}

// Targets whose first input byte picks a reader: how many values it has.
int selectorCount(const char *name)
{
    const QByteArrayView n(name);
    if (n == "sealed_reply")
        return 5;
    if (n == "backend_answers" || n == "guide")
        return 2;
    return 0;
}

constexpr int kDepth = 100'000;
constexpr qsizetype kLongString = 10 * 1024 * 1024;

QByteArray repeated(QByteArrayView piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

class TstFuzzReplay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replay_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("path");
        for (int i = 0; i < int(std::size(kTargets)); ++i) {
            const QDir dir(QStringLiteral(VORLU_FUZZ_DIR "/%1/corpus").arg(QLatin1String(kTargets[i].name)));
            const QStringList files = dir.entryList(QDir::Files, QDir::Name);
            QVERIFY2(!files.isEmpty(), qPrintable(dir.path()));
            for (const QString &file : files) {
                const QByteArray row = QByteArray(kTargets[i].name) + '/' + file.toUtf8();
                QTest::newRow(row.constData()) << i << dir.filePath(file);
            }
        }
    }
    void replay()
    {
        QFETCH(int, target);
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        QCOMPARE(entry(target, data), 0);
        // Prefixes too: the parser sees requests arriving in pieces.
        for (qsizetype n = 0; n < std::min(data.size(), kAllPrefixesUpTo); ++n)
            entry(target, data.first(n));
        if (data.size() > kAllPrefixesUpTo) {
            for (qsizetype cut = 1; cut < kLongInputCuts; ++cut)
                entry(target, data.first(data.size() * cut / kLongInputCuts));
        }
    }

    // Inputs too large to keep as seeds, made here: deep nesting, a huge string, a huge list,
    // given to every target (after each value of its selector byte, where it has one).
    void hostileInputs_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<QByteArray>("input");
        const QByteArray deepArrays = repeated("[", kDepth) + repeated("]", kDepth);
        const QByteArray deepObjects = repeated("{\"a\":", kDepth) + "0" + repeated("}", kDepth);
        const QByteArray deepMixed = repeated("[{\"a\":", kDepth / 2) + "0" + repeated("}]", kDepth / 2);
        const QByteArray deepInField = "{\"code\":200,\"msg\":{\"list\":[{\"vod_name\":" + deepMixed
                                       + "}]},\"list\":[{\"vod_name\":" + deepArrays + "}]}";
        const QByteArray deepObjectsInField = "{\"code\":200,\"msg\":{\"list\":[{\"vod_name\":" + deepObjects
                                              + "}]},\"list\":[{\"vod_id\":\"1\",\"vod_name\":" + deepObjects
                                              + "}],\"notes\":" + deepObjects + "}";
        const QByteArray longString = "{\"code\":200,\"msg\":\"" + QByteArray(kLongString, 'x') + "\"}";
        const QByteArray manyItems = "[" + repeated("{\"vod_id\":1},", kDepth - 1) + "{}]";
        const struct
        {
            const char *name;
            QByteArray text;
        } inputs[] = {{"deep arrays", deepArrays},
                      {"deep objects", deepObjects},
                      {"deep arrays and objects", deepMixed},
                      {"deep objects in a field", deepObjectsInField},
                      {"deep value in a field", deepInField},
                      {"10 MB string", longString},
                      {"100000 items", manyItems}};
        for (int i = 0; i < int(std::size(kTargets)); ++i) {
            const int selectors = selectorCount(kTargets[i].name);
            for (int selector = selectors ? 0 : -1; selector < selectors; ++selector) {
                for (const auto &input : inputs) {
                    const QByteArray row
                        = QByteArray(kTargets[i].name) + " / " + input.name
                          + (selector < 0 ? QByteArray() : " / " + QByteArray::number(selector));
                    QTest::newRow(row.constData())
                        << i << (selector < 0 ? input.text : char(selector) + input.text);
                }
            }
        }
    }
    void hostileInputs()
    {
        QFETCH(int, target);
        QFETCH(QByteArray, input);
        QCOMPARE(entry(target, input), 0);
    }
};

QTEST_GUILESS_MAIN(TstFuzzReplay)
#include "tst_fuzz_replay.moc"
