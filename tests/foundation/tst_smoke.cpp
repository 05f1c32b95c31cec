/*
 * Holds one always-true check, so a run proves the test setup.
 */
#include <QtTest>
class TstSmoke : public QObject { Q_OBJECT private Q_SLOTS: void ok() { QVERIFY(true); } };
QTEST_GUILESS_MAIN(TstSmoke)
#include "tst_smoke.moc"
