// One real round trip through the platform's credential service (Secret Service on Linux):
// write, read back, overwrite, remove, read as not found. Runs under with_keyring.sh, which
// gives it a private session bus with an unlocked keyring.
#include "stores/credential_store.h"

#include <QDirIterator>
#include <QUuid>
#include <QtTest>

using namespace vorlu;

class TstKeychainRoundtrip : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip()
    {
        if (qEnvironmentVariableIsEmpty("VORLU_KEYRING_READY"))
            QSKIP("needs the session bus and keyring of with_keyring.sh");
        KeychainCredentialStore store(QStringLiteral("VorluTV-test-")
                                      + QUuid::createUuid().toString(QUuid::Id128));
        const QString name = QStringLiteral("token");

        CredentialRead read = QCoro::waitFor(store.read(name));
        QCOMPARE(read.status, CredentialRead::Status::NotFound);

        const QString secret = QStringLiteral("tok-ئۇيغۇر-") + QUuid::createUuid().toString();
        CredentialWrite written = QCoro::waitFor(store.write(name, secret));
        QVERIFY2(written.ok, qPrintable(written.error));
        read = QCoro::waitFor(store.read(name));
        QVERIFY2(read.found(), qPrintable(read.error));
        QCOMPARE(read.secret, secret);

        written = QCoro::waitFor(store.write(name, QStringLiteral("second")));
        QVERIFY(written.ok);
        QCOMPARE(QCoro::waitFor(store.read(name)).secret, QStringLiteral("second"));

        QVERIFY(QCoro::waitFor(store.remove(name)).ok);
        QCOMPARE(QCoro::waitFor(store.read(name)).status, CredentialRead::Status::NotFound);
        // Removing what is not there is not an error.
        QVERIFY(QCoro::waitFor(store.remove(name)).ok);

        // Nothing was written in the clear under the temporary home.
        const QString home = QDir::homePath();
        QDirIterator it(home, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                QVERIFY2(!f.readAll().contains(secret.toUtf8()), qPrintable(f.fileName()));
        }
    }
};

QTEST_GUILESS_MAIN(TstKeychainRoundtrip)
#include "tst_keychain_roundtrip.moc"
