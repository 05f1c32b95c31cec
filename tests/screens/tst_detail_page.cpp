// The detail page under a real display: pushed through the screen context's entry point, its
// portrait and landscape views on one state (a window resize switches them and keeps the
// player), the episode buttons and the back button. Screenshots land in build/screenshots.
#include "detail_support.h"
#include "fake_account_backends.h"
#include "fake_app_player.h"
#include "fake_platform.h"
#include "fake_services.h"
#include "player/player_manager.h"
#include "quick_fixture.h"
#include "screens/detail/detail_screen.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "stores/play_history_service.h"
#include "temp_settings.h"
#include "widgets/kit/app_fonts.h"

Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)

using namespace vorlu;
using namespace vorlu::test;
using namespace std::chrono_literals;

namespace {

struct PageFixture : DetailWindowFixture
{
    void resize(int w, int h) { DetailWindowFixture::resize(QSize(w, h)); }
};

VodModel demoTitle()
{
    VodModel vod;
    vod.vodId = QStringLiteral("v1");
    vod.vodName = QStringLiteral("قەشقەر ھېكايىسى");
    vod.sourceApiUrl = QStringLiteral("http://a/api");
    vod.sourceName = QStringLiteral("A");
    PlaySource line;
    line.name = QStringLiteral("HLS");
    for (int i = 0; i < 6; ++i)
        line.urls.append({QStringLiteral("%1-قىسىم").arg(i + 1), QStringLiteral("http://m/u%1.m3u8").arg(i)});
    vod.playUrls = {line};
    return vod;
}

} // namespace

class TstDetailPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pageInBothLayouts();
};

void TstDetailPage::initTestCase()
{
    QVERIFY(useApplicationLook());
}

void TstDetailPage::pageInBothLayouts()
{
    PageFixture f;
    QVERIFY(f.show());
    f.resize(540, 960);
    f.catalogue.detailReply.always(CatalogueResult<std::optional<VodModel>>::success(demoTitle()));
    f.navigator.push(kitQml("PlainPage.qml")); // the page below
    VodModel minimal = demoTitle();
    minimal.playUrls.clear();
    f.context.openDetailScreen(QVariant::fromValue(minimal), 0, 0);
    QTRY_VERIFY(findItem(f.host(), QStringLiteral("detailMerav")));
    QTRY_COMPARE(f.navigator.topRoute()->name(), QStringLiteral("detail"));
    QVERIFY(f.waitForLookup());
    f.advance(1500);
    auto *title = findItem(f.host(), QStringLiteral("detailTitle"));
    QVERIFY(title);
    QCOMPARE(title->property("content").toString(), demoTitle().vodName);
    QCOMPARE(f.players.size(), 1);
    // One video view for the player, then the set-up's paused open and the start of episode 0.
    QCOMPARE(f.players[0]->commands(),
             (QStringList{"widget 0", "open http://m/u0.m3u8", "pause", "open http://m/u0.m3u8", "play"}));
    f.save(QStringLiteral("detail_page_merav_540x960"));

    // A tap on the third episode button starts that episode.
    auto *episodes = findItem(f.host(), QStringLiteral("detailEpisodes"));
    QVERIFY(episodes);
    QList<QQuickItem *> buttons;
    for (QQuickItem *child : episodes->childItems()) {
        if (child->property("label").isValid())
            buttons << child;
    }
    QCOMPARE(buttons.size(), 6);
    QMetaObject::invokeMethod(buttons[2], "activated");
    f.advance(500);
    QVERIFY(f.players[0]->commands().contains("open http://m/u2.m3u8"));

    // Landscape: the other view on the same state and player.
    f.resize(1280, 720);
    QTRY_VERIFY(findItem(f.host(), QStringLiteral("detailZandu")));
    QCOMPARE(f.players.size(), 1);
    f.save(QStringLiteral("detail_page_zandu_1280x720"));
    f.resize(540, 960);
    QTRY_VERIFY(findItem(f.host(), QStringLiteral("detailMerav")));
    QCOMPARE(f.players[0]->commands().count("widget 0"), 1); // one video view, moved between layouts

    // The back button pauses and closes the page; the player goes with it.
    auto *back = findItem(f.host(), QStringLiteral("detailBack"));
    QVERIFY(back);
    QMetaObject::invokeMethod(back, "tapped");
    f.advance(500);
    QTRY_VERIFY(f.navigator.topRoute()->name() != QStringLiteral("detail"));
    QVERIFY(f.players[0]->commands().contains("pause"));
    QCOMPARE(f.players[0]->commands().last(), QStringLiteral("dispose"));
}

QTEST_MAIN(TstDetailPage)
#include "tst_detail_page.moc"
