// Replays each fuzz target's seed corpus (fuzz/<target>/corpus/*) through the target's entry
// function, so the corpus and its invariants are checked by the ordinary build too.
#include "fuzz_targets.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

const auto &kTargets = vorlu::fuzz::kFuzzTargets;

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
        QCOMPARE(kTargets[target].entry(reinterpret_cast<const std::uint8_t *>(data.constData()),
                                        std::size_t(data.size())),
                 0);
        // Every prefix too: the parser sees requests arriving in pieces.
        for (qsizetype n = 0; n < data.size(); ++n)
            kTargets[target].entry(reinterpret_cast<const std::uint8_t *>(data.constData()), std::size_t(n));
    }
};

QTEST_GUILESS_MAIN(TstFuzzReplay)
#include "tst_fuzz_replay.moc"
