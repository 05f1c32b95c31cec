// The bundled font and the order of mixed right-to-left strings, rendered on a real display.
#include "widgets/kit/app_fonts.h"
#include "widgets/kit/text_support.h"
#include "widgets/zandu/zandu.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Vorlu_NavPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_WidgetsPlugin)

using namespace vorlu;

class TstTextLook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bidiMarks_data();
    void bidiMarks();
    void fontFamilyResolves();
    void mixedStringsScreenshot();
};

// The paragraph marks go at the start of every line; islands are isolated.
void TstTextLook::bidiMarks_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("rtl");
    QTest::newRow("empty") << QString() << QStringLiteral("\u200F");
    QTest::newRow("latin first") << QStringLiteral("TV ئەپ") << QStringLiteral("\u200FTV ئەپ");
    QTest::newRow("two lines") << QStringLiteral("a\nb") << QStringLiteral("\u200Fa\n\u200Fb");
}

void TstTextLook::bidiMarks()
{
    QFETCH(QString, in);
    QFETCH(QString, rtl);
    QCOMPARE(Bidi::rtl(in), rtl);
    QCOMPARE(Bidi::ltrIsolate(QStringLiteral("12 MB")), QStringLiteral("\u206612 MB\u2069"));
    QCOMPARE(Bidi::pixelSize(15, 0.6666), 10);
    QCOMPARE(Bidi::pixelSize(24, 1.0), 24);
    QCOMPARE(Bidi::pixelSize(0.2, 1.0), 1);
}

void TstTextLook::fontFamilyResolves()
{
    QVERIFY(loadApplicationFonts(bundledFontDir()));
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("UKIJ Tuz Basma")));
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("Material Icons Round")));
    QFont bold(ZdPalette::fontFamily());
    bold.setBold(true);
    QCOMPARE(QFontInfo(bold).family(), QStringLiteral("UKIJ Tuz Basma"));
    QVERIFY(QFontInfo(bold).bold());
}

void TstTextLook::mixedStringsScreenshot()
{
    ZdPalette palette(nullptr);
    loadApplicationFonts(bundledFontDir());
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent c(&engine, QUrl::fromLocalFile(QStringLiteral(UI_QML_DIR "/MixedText.qml")));
    std::unique_ptr<QObject> root(c.create());
    QVERIFY2(root, qPrintable(c.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *first = root->findChild<QQuickItem *>(QStringLiteral("t1"));
    QVERIFY(first);
    QCOMPARE(QFontInfo(first->property("font").value<QFont>()).family(), QStringLiteral("UKIJ Tuz Basma"));
    QTest::qWait(200);
    const QImage shot = window->grabWindow();
    QVERIFY(!shot.isNull());
    const QString dir = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(dir);
    QVERIFY(shot.save(dir + QStringLiteral("/text_mixed.png")));
}

QTEST_MAIN(TstTextLook)
#include "tst_text_look.moc"
