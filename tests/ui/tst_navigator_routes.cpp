// Route options: the map QML passes turned into RouteOptions, refused when a key, a value or a
// kind is not one the navigator knows, and the file tables that name every dialog.
#include "quick_fixture.h"
#include "screens/shared/screen_pages.h"
#include "widgets/kit/widget_files.h"

#include <QFile>

#include <array>
#include <string_view>
#include <utility>

using namespace vorlu;
using namespace vorlu::test;

Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)

Q_DECLARE_METATYPE(RouteOptions::Use)

class TstNavigatorRoutes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void optionsFromMap_data();
    void optionsFromMap();
    void refusedRoutesMakeNothing_data();
    void refusedRoutesMakeNothing();
    void optionsFromQmlOpenTheRoute();
    void everyTableEntryHasItsFile();
    void everyPageHasItsName();
    void pagesByName_data();
    void pagesByName();
};

void TstNavigatorRoutes::initTestCase()
{
    useApplicationLook();
}

namespace {

constexpr auto Page = RouteOptions::Use::Page;
constexpr auto Modal = RouteOptions::Use::Modal;

// Whether V is one of its enumeration's enumerators: the compiler writes an enumerator by its name
// in the signature and any other value as a cast, "(vorlu::ScreenPage)11".
template<auto V>
constexpr bool isEnumerator()
{
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::string_view lead = "V = ";
    constexpr auto at = signature.find(lead);
    static_assert(at != std::string_view::npos, "the signature names the value");
    return signature[at + lead.size()] != '(';
}

constexpr int kProbed = 64;

template<typename E, int... I>
constexpr std::array<bool, sizeof...(I)> enumerators(std::integer_sequence<int, I...>)
{
    return {isEnumerator<E(I)>()...};
}

// How many enumerators E has, counted by the compiler, not by hand; -1 unless they are 0, 1, 2, …
// (all below kProbed), which the loops over every member take for granted.
template<typename E>
constexpr int enumeratorCount()
{
    constexpr auto known = enumerators<E>(std::make_integer_sequence<int, kProbed>{});
    int count = 0;
    while (count < kProbed && known[count])
        ++count;
    for (int i = count; i < kProbed; ++i) {
        if (known[i])
            return -1;
    }
    return count < kProbed ? count : -1;
}

static_assert(enumeratorCount<ScreenPage>() > 0);
static_assert(enumeratorCount<ScreenFile>() > 0);
static_assert(enumeratorCount<WidgetFile>() > 0);

} // namespace

// Each row: the map, its use, and what it gives (none: refused, with the log line's key).
void TstNavigatorRoutes::optionsFromMap_data()
{
    QTest::addColumn<RouteOptions::Use>("use");
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<bool>("made");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dismissible");
    QTest::addColumn<bool>("animated");
    QTest::addColumn<int>("fadeMs");
    QTest::addColumn<QString>("refusedKey");

    const int dialog = int(Route::Kind::Dialog);
    const int sheet = int(Route::Kind::Sheet);
    const int popup = int(Route::Kind::Popup);
    // Accepted: defaults, every key of each use, numbers as QML gives them.
    QTest::newRow("page, none") << Page << QVariantMap{} << true << dialog << "" << true << true << 0 << "";
    QTest::newRow("page, all") << Page << QVariantMap{{"name", "home"}, {"animated", false}, {"fade", 300}}
                               << true << dialog << "home" << true << false << 300 << "";
    QTest::newRow("page, fade as a real")
        << Page << QVariantMap{{"fade", 240.0}} << true << dialog << "" << true << true << 240 << "";
    QTest::newRow("modal, none") << Modal << QVariantMap{} << true << dialog << "" << true << true << 0 << "";
    QTest::newRow("modal, sheet kept")
        << Modal << QVariantMap{{"kind", "sheet"}, {"name", "epg"}, {"dismissible", false}} << true << sheet
        << "epg" << false << true << 0 << "";
    QTest::newRow("modal, popup") << Modal << QVariantMap{{"kind", "popup"}} << true << popup << "" << true
                                  << true << 0 << "";
    QTest::newRow("modal, no context")
        << Modal << QVariantMap{{"context", QVariant()}} << true << dialog << "" << true << true << 0 << "";
    // Refused: unknown kinds, misspelt keys, keys of the other use, values of the wrong type.
    QTest::newRow("kind unknown") << Modal << QVariantMap{{"kind", "sheets"}} << false << 0 << "" << false
                                  << false << 0 << "kind";
    QTest::newRow("kind page") << Modal << QVariantMap{{"kind", "page"}} << false << 0 << "" << false << false
                               << 0 << "kind";
    QTest::newRow("kind as a number")
        << Modal << QVariantMap{{"kind", 1}} << false << 0 << "" << false << false << 0 << "kind";
    QTest::newRow("dismissible misspelt") << Modal << QVariantMap{{"dismissable", false}} << false << 0 << ""
                                          << false << false << 0 << "dismissable";
    QTest::newRow("dismissible as text") << Modal << QVariantMap{{"dismissible", "false"}} << false << 0 << ""
                                         << false << false << 0 << "dismissible";
    QTest::newRow("context not an object")
        << Modal << QVariantMap{{"context", "home"}} << false << 0 << "" << false << false << 0 << "context";
    QTest::newRow("fade on a dialog")
        << Modal << QVariantMap{{"fade", 300}} << false << 0 << "" << false << false << 0 << "fade";
    QTest::newRow("kind on a page") << Page << QVariantMap{{"kind", "dialog"}} << false << 0 << "" << false
                                    << false << 0 << "kind";
    QTest::newRow("animated misspelt")
        << Page << QVariantMap{{"animate", false}} << false << 0 << "" << false << false << 0 << "animate";
    QTest::newRow("fade below zero") << Page << QVariantMap{{"fade", -1}} << false << 0 << "" << false
                                     << false << 0 << "fade";
    QTest::newRow("fade as text") << Page << QVariantMap{{"fade", "300"}} << false << 0 << "" << false
                                  << false << 0 << "fade";
    QTest::newRow("name as a number")
        << Page << QVariantMap{{"name", 7}} << false << 0 << "" << false << false << 0 << "name";
}

void TstNavigatorRoutes::optionsFromMap()
{
    QFETCH(RouteOptions::Use, use);
    QFETCH(QVariantMap, map);
    QFETCH(bool, made);
    QFETCH(QString, refusedKey);
    if (!made) {
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^route refused: option %1 = ").arg(refusedKey)));
    }
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    const std::optional<RouteOptions> options = RouteOptions::fromMap(map, use);
    QCOMPARE(options.has_value(), made);
    if (!made)
        return;
    QTEST(int(options->kind), "kind");
    QTEST(options->name, "name");
    QTEST(options->dismissible, "dismissible");
    QTEST(options->animated, "animated");
    QTEST(options->fadeMs, "fadeMs");
    QCOMPARE(options->context, nullptr);
}

// A route whose options do not convert, from QML or C++, is not made: nothing opens, the
// stack stays as it was, and the navigator says why.
void TstNavigatorRoutes::refusedRoutesMakeNothing_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<QString>("logged");

    QTest::newRow("QML open, unknown kind") << "open" << QVariantMap{{"kind", "sheets"}} << "option kind";
    QTest::newRow("QML open, misspelt key")
        << "open" << QVariantMap{{"dismissable", false}} << "option dismissable";
    QTest::newRow("QML push, modal key")
        << "push" << QVariantMap{{"dismissible", false}} << "option dismissible";
    QTest::newRow("C++ open, page kind") << "typed" << QVariantMap{} << "TestDialog opened as";
}

void TstNavigatorRoutes::refusedRoutesMakeNothing()
{
    QFETCH(QString, call);
    QFETCH(QVariantMap, map);
    QFETCH(QString, logged);
    UiFixture f;
    QVERIFY(f.show());
    Route *home = f.navigator.push(uiQml("TestPage.qml"), {}, {.name = QStringLiteral("home")});
    QVERIFY(home);
    QQmlComponent opener(&f.engine, uiQml("RouteOpener.qml"));
    std::unique_ptr<QObject> qml(opener.create());
    QVERIFY2(qml, qPrintable(opener.errorString()));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^route refused: ") + logged));
    QVariant made;
    if (call == QLatin1String("typed")) {
        made = QVariant::fromValue<QObject *>(
            f.navigator.open(uiQml("TestDialog.qml"), {}, {.kind = Route::Kind::Page}));
    } else {
        const QUrl file = uiQml(call == QLatin1String("open") ? "TestDialog.qml" : "TestPage.qml");
        QVERIFY(QMetaObject::invokeMethod(qml.get(), call == QLatin1String("open") ? "openWith" : "pushWith",
                                          Q_RETURN_ARG(QVariant, made), Q_ARG(QVariant, file),
                                          Q_ARG(QVariant, map)));
    }
    QCOMPARE(made.value<QObject *>(), nullptr);
    QCOMPARE(f.navigator.depth(), 1);
    QCOMPARE(f.navigator.topRoute(), home);
    QVERIFY(!f.navigator.isModalOnTop());
}

// The options QML writes reach the route: a sheet that Back does not close, with its name and
// the opener's context on its root.
void TstNavigatorRoutes::optionsFromQmlOpenTheRoute()
{
    UiFixture f;
    QVERIFY(f.show());
    f.navigator.push(uiQml("TestPage.qml"));
    QQmlComponent opener(&f.engine, uiQml("RouteOpener.qml"));
    std::unique_ptr<QObject> qml(opener.create());
    QVERIFY2(qml, qPrintable(opener.errorString()));
    QVariant made;
    const QVariantMap map{{"kind", "sheet"},
                          {"name", "picker"},
                          {"dismissible", false},
                          {"context", QVariant::fromValue<QObject *>(&f.context)}};
    QVERIFY(QMetaObject::invokeMethod(qml.get(), "openWith", Q_RETURN_ARG(QVariant, made),
                                      Q_ARG(QVariant, uiQml("TestDialog.qml")), Q_ARG(QVariant, map)));
    auto *route = qobject_cast<Route *>(made.value<QObject *>());
    QVERIFY(route);
    QCOMPARE(route->kind(), Route::Kind::Sheet);
    QCOMPARE(route->name(), QStringLiteral("picker"));
    QVERIFY(!route->dismissible());
    QCOMPARE(ScreenContext::of(route->rootItem()), &f.context);
    f.click(Qt::Key_Back);
    QCOMPARE(f.navigator.topRoute(), route);
}

// Every entry of the two file tables names a file that the QML modules hold, each once.
void TstNavigatorRoutes::everyTableEntryHasItsFile()
{
    QSet<QUrl> seen;
    const auto check = [&seen](const QUrl &url) {
        QVERIFY2(url.scheme() == QLatin1String("qrc"), qPrintable(url.toString()));
        QVERIFY2(QFile::exists(QLatin1Char(':') + url.path()), qPrintable(url.toString()));
        QVERIFY2(!seen.contains(url), qPrintable(url.toString()));
        seen.insert(url);
    };
    constexpr int files = enumeratorCount<ScreenFile>();
    constexpr int widgets = enumeratorCount<WidgetFile>();
    constexpr int pageCount = enumeratorCount<ScreenPage>();
    for (int i = 0; i < files; ++i)
        check(screenFile(ScreenFile(i)));
    for (int i = 0; i < widgets; ++i)
        check(widgetFile(WidgetFile(i)));
    const QHash<ScreenPage, QUrl> pages = screenPages();
    for (int i = 0; i < pageCount; ++i) {
        QVERIFY2(pages.contains(ScreenPage(i)), qPrintable(QStringLiteral("page %1").arg(i)));
        check(pages.value(ScreenPage(i)));
    }
    QCOMPARE(seen.size(), files + widgets + pageCount);
    QCOMPARE(pages.size(), pageCount);
}

// Every page has a route name of its own, and the name finds the page again.
void TstNavigatorRoutes::everyPageHasItsName()
{
    QSet<QString> names;
    for (int i = 0; i < enumeratorCount<ScreenPage>(); ++i) {
        const QString name = pageName(ScreenPage(i));
        QVERIFY2(!name.isEmpty(), qPrintable(QStringLiteral("page %1 has no name").arg(i)));
        QVERIFY2(!names.contains(name), qPrintable(name));
        names.insert(name);
        QCOMPARE(pageNamed(name), std::optional<ScreenPage>(ScreenPage(i)));
    }
}

// The views name pages by their route names: each name finds its page and is the name the page's
// route gets; any other spelling finds none.
void TstNavigatorRoutes::pagesByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("page"); // -1: none
    QTest::newRow("home") << "home" << int(ScreenPage::Home);
    QTest::newRow("detail") << "detail" << int(ScreenPage::Detail);
    QTest::newRow("live") << "live" << int(ScreenPage::Live);
    QTest::newRow("landscape live") << "landscapeLive" << int(ScreenPage::LandscapeLive);
    QTest::newRow("search") << "search" << int(ScreenPage::Search);
    QTest::newRow("favourites") << "favorites" << int(ScreenPage::Favorites);
    QTest::newRow("history") << "history" << int(ScreenPage::History);
    QTest::newRow("settings") << "settings" << int(ScreenPage::Settings);
    QTest::newRow("profile") << "profile" << int(ScreenPage::Profile);
    QTest::newRow("qr login") << "qrLogin" << int(ScreenPage::QrLogin);
    QTest::newRow("full-screen player") << "fullscreenPlayer" << int(ScreenPage::FullscreenPlayer);
    QTest::newRow("another case") << "Home" << -1;
    QTest::newRow("a space after") << "search " << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("a file's name") << "HomeScreen" << -1;
}

void TstNavigatorRoutes::pagesByName()
{
    QFETCH(QString, name);
    QFETCH(int, page);
    const std::optional<ScreenPage> found = pageNamed(name);
    QCOMPARE(found ? int(*found) : -1, page);
    if (found)
        QCOMPARE(pageName(*found), name);
}

QTEST_MAIN(TstNavigatorRoutes)
#include "tst_navigator_routes.moc"
