// The portrait layout's rules and operations of the detail state: the time texts and the
// slider, the description cleaning, the 20-tile limit and its bar, the play-line switch, play
// and pause, a tile, the episode sheet and the description dialog, on fakes and virtual time.
#include "detail_bench.h"
#include "screens/detail/detail_models.h"
#include "screens/detail/detail_rules.h"

#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;
using namespace std::chrono_literals;

namespace {} // namespace

// Two kinds of tests share this class. The rule tests call the detail functions directly, with
// rows from the slot of the same name ending in _data. The state tests each build their own
// DetailBench, start a title, move virtual time with advance(), and compare the state with the
// commands the fake player and the navigator recorded. Checks made right after a call, without
// advance() or deliver(), show that the effect is immediate.
class TstDetailPortrait : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void slider_data();
    void slider();
    void description_data();
    void description();
    void tilesAndBar_data();
    void tilesAndBar();
    void tileLabels();
    void switchPlaySource_data();
    void switchPlaySource();
    void playPauseAndSeek();
    void playAfterTheEndStartsAgain();
    void tileStartsItsEpisode();
    void episodeSheet();
    void descriptionDialog();
};

// Maximum the duration (1 without one); value 0 below 1 ms, else the position clamped.
void TstDetailPortrait::slider_data()
{
    // The column names must match the QFETCH names in slider(), which finds the values by them.
    QTest::addColumn<qint64>("positionMs");
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("maximum");
    // Without a duration the maximum is 1 and not 0, so the slider still has a range, and the
    // position of 5 s is ignored.
    QTest::newRow("no duration") << qint64(5'000) << qint64(0) << 0.0 << 1.0;
    QTest::newRow("inside") << qint64(5'000) << qint64(20'000) << 5'000.0 << 20'000.0;
    QTest::newRow("past the end") << qint64(21'000) << qint64(20'000) << 20'000.0 << 20'000.0;
    QTest::newRow("negative") << qint64(-300) << qint64(20'000) << 0.0 << 20'000.0;
}

void TstDetailPortrait::slider()
{
    QFETCH(qint64, positionMs);
    QFETCH(qint64, durationMs);
    QFETCH(double, value);
    QFETCH(double, maximum);
    // The rows are in milliseconds but the rules take microseconds and answer in milliseconds:
    // 5000 ms goes in as 5 000 000 and comes back as 5000.0.
    QCOMPARE(detail::sliderValueOf(Micros(positionMs * 1000), Micros(durationMs * 1000)), value);
    QCOMPARE(detail::sliderMaxOf(Micros(durationMs * 1000)), maximum);
}

void TstDetailPortrait::description_data()
{
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("text");
    QTest::newRow("paragraph") << "<p>word</p>"
                               << "word";
    // The break leaves only blank space, which is trimmed, so a description made of tags alone
    // ends up empty.
    QTest::newRow("tags only") << "<p><br/></p>"
                               << "";
    // Blank space is cut at both ends only; the space between the words stays.
    QTest::newRow("blank around") << "  <b>a</b> b \n"
                                  << "a b";
    // An angle without a closing one is text, not the start of a tag, and must not swallow the
    // rest.
    QTest::newRow("a lone angle stays") << "3 < 4"
                                        << "3 < 4";
    QTest::newRow("attributes") << "<span class=\"x\">تېكىست</span>"
                                << "تېكىست";
    // The end of one paragraph and the start of the next give a single line break, not two, and
    // none is left at the end.
    QTest::newRow("two paragraphs") << "<p>بىرىنچى.</p><p>Second one.</p>"
                                    << "بىرىنچى.\nSecond one.";
    // Breaks count in either letter case and with or without the slash, a block tag starts a new
    // line, blank lines fall away and each line is trimmed: "  c " becomes "c".
    QTest::newRow("line breaks and blank lines") << "a<br>b<BR/>\n\n  c <div class=\"x\">d</div>"
                                                 << "a\nb\nc\nd";
    // Unlike block tags, inline tags vanish without a space or a break, so the parts of a word
    // stay together.
    QTest::newRow("inline tags join") << "<b>ئا</b><i>b</i>"
                                      << "ئاb";
}

void TstDetailPortrait::description()
{
    QFETCH(QString, desc);
    QFETCH(QString, text);
    QCOMPARE(detail::cleanDescription(desc), text);
}

// 20 tiles until expanded; the bar above 20 and while expanded.
void TstDetailPortrait::tilesAndBar_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<int>("tiles");
    QTest::addColumn<QString>("bar");
    // Exactly 20 is not over the limit: all tiles show and there is no bar.
    QTest::newRow("20") << 20 << false << 20 << "";
    // One tile is held back, and the bar gives the full count, 21, not the number hidden.
    QTest::newRow("21") << 21 << false << 20 << "ھەممىسى (21)";
    QTest::newRow("21 expanded") << 21 << true << 21 << "يىغىش";
    // Expanded keeps the bar even for a short list, so the list can be folded again.
    QTest::newRow("5 expanded") << 5 << true << 5 << "يىغىش";
    QTest::newRow("none") << 0 << false << 0 << "";
}

void TstDetailPortrait::tilesAndBar()
{
    QFETCH(int, count);
    QFETCH(bool, expanded);
    QFETCH(int, tiles);
    QFETCH(QString, bar);
    QCOMPARE(detail::visibleTileCount(count, expanded), tiles);
    QCOMPARE(detail::expandBarText(count, expanded), bar);
}

void TstDetailPortrait::tileLabels()
{
    QCOMPARE(detail::tileLabel({"A", "B"}, 1), QStringLiteral("B"));
    // The index counts from 0 and the label from 1. A missing name (index 4 of an empty list gives
    // "5") and an empty one (index 1 gives "2") both fall back to the number.
    QCOMPARE(detail::tileLabel({}, 4), QStringLiteral("5"));
    QCOMPARE(detail::tileLabel({"A", ""}, 1), QStringLiteral("2"));
    // The tiles of both views take the model's tileLabel role.
    EpisodeListModel episodes;
    // Attached before the episodes are set, so it checks the model's signals and indexes during
    // that change too.
    QAbstractItemModelTester tester(&episodes);
    episodes.setEpisodes({"A", ""}, {"http://m/a", "http://m/b"});
    // The role is looked up by its name, the way QML delegates reach it, so renaming it in the
    // model breaks this test.
    const int role = episodes.roleNames().key("tileLabel");
    QCOMPARE(episodes.data(episodes.index(0), role).toString(), QStringLiteral("A"));
    QCOMPARE(episodes.data(episodes.index(1), role).toString(), QStringLiteral("2"));
}

// From a line of 30 at episode 25 (index 24): another line clamps the episode and starts it;
// an empty, the same or an unknown line changes nothing.
void TstDetailPortrait::switchPlaySource_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("lineIndex");
    QTest::addColumn<int>("episodes");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("opened"); // the last open after the switch, "" for none

    // Index 24 does not exist in a line of 12, so it is clamped to 12 - 1 = 11, and that episode
    // of the new line is opened.
    QTest::newRow("to 12 episodes") << 1 << 1 << 12 << 11 << "http://m/w11.m3u8";
    QTest::newRow("to an empty line") << 2 << 0 << 30 << 24 << "";
    QTest::newRow("the same line") << 0 << 0 << 30 << 24 << "";
    // The lines have the indexes 0 to 2, so 3 is the first one past the end.
    QTest::newRow("unknown line") << 3 << 0 << 30 << 24 << "";
    QTest::newRow("negative") << -1 << 0 << 30 << 24 << "";
}

void TstDetailPortrait::switchPlaySource()
{
    QFETCH(int, line);
    QFETCH(int, lineIndex);
    QFETCH(int, episodes);
    QFETCH(int, current);
    QFETCH(QString, opened);

    DetailBench b;
    VodModel vod = title(QStringLiteral("Test"), 0);
    vod.playUrls
        = {playLine(QStringLiteral("L1"), 30), playLine(QStringLiteral("L2"), 12, QStringLiteral("w")),
           playLine(QStringLiteral("L3"), 0)};
    // The catalogue answers with the same three lines, so the loaded detail does not replace them
    // with others.
    b.catalogue.detailReply.always(hit(vod));
    b.start(vod, 24);
    b.advance(500);
    QCOMPARE(b.state->playback().currentEpisode(), 24);
    // Forgets the opens of the start, so an open found below can only come from the switch.
    b.player()->clearCommands();
    b.state->switchPlaySource(line);
    b.advance(300);
    QCOMPARE(b.state->playback().playLineIndex(), lineIndex);
    QCOMPARE(b.state->episodeCount(), episodes);
    QCOMPARE(b.state->playback().currentEpisode(), current);
    // The model the tiles read must follow the switch as well, not just the count of the state.
    QCOMPARE(b.state->episodes()->rowCount(), episodes);
    const QStringList opens = b.commands().filter(QStringLiteral("open "));
    // Cuts the five characters of "open " and leaves the address; no open at all gives an empty
    // text, as in the rows that change nothing.
    QCOMPARE(opens.isEmpty() ? QString() : opens.last().mid(5), opened);
    // The one row with an open ends at index 11, which the title shows as E12.
    if (!opened.isEmpty())
        QCOMPARE(b.state->titleSource()->text(), QStringLiteral("Test  E12"));
}

// Play and pause flip the state and show the controls; nothing before the player is ready. The
// slider seeks to whole milliseconds.
void TstDetailPortrait::playPauseAndSeek()
{
    DetailBench b;
    // Opens now hang until the test completes them, which holds the player in its not yet ready
    // state.
    b.fallbackMedia.pending = true;
    b.start(title(QStringLiteral("Test"), 2));
    b.advance(300);
    b.state->togglePlayPause();
    QVERIFY(!b.commands().contains(QStringLiteral("pause")));
    // Two opens have to be completed: this one is the set-up, after which the player is ready, and
    // the next is the episode that then plays.
    b.player()->completePendingOpen();
    b.advance(300);
    QVERIFY(b.state->playback().playerReady());
    b.player()->completePendingOpen();
    b.advance(300);
    QVERIFY(b.state->playback().isPlaying());
    b.player()->clearCommands();
    // Long enough for the controls to hide while playing, so the check after the toggle shows that
    // the toggle brought them back.
    b.advance(3100);
    QVERIFY(!b.state->showControls());
    b.state->togglePlayPause();
    b.deliver();
    QCOMPARE(b.commands(), QStringList{"pause"});
    QVERIFY(!b.state->playback().isPlaying());
    QVERIFY(b.state->showControls());
    b.state->togglePlayPause();
    b.deliver();
    QCOMPARE(b.commands(), (QStringList{"pause", "play"}));
    // The fraction is cut off, not rounded: 5432.9 becomes 5432, not 5433.
    b.state->seekTo(5432.9);
    b.deliver();
    QCOMPARE(b.commands().last(), QStringLiteral("seek 5432"));
}

// A title played to its end stays on its last frame, paused: the play control then plays it
// again from 0 (its icon follows the player), and the slider still seeks in it.
void TstDetailPortrait::playAfterTheEndStartsAgain()
{
    DetailBench b;
    // A short medium of 20 s, set before the start so that the player opens it.
    b.fallbackMedia = FakeMedia{std::chrono::seconds(20)};
    b.start(title(QStringLiteral("Film"), 1));
    b.advance(500);
    QVERIFY(b.state->playback().isPlaying());
    // Together with the 500 ms above this makes 21 s, past the end of the 20 s.
    b.advance(20'500);
    QVERIFY(!b.state->playback().isPlaying());
    QCOMPARE(b.state->playback().positionMs(), 20'000);
    QVERIFY(b.state->showControls());
    b.state->togglePlayPause();
    b.advance(1000);
    QVERIFY(b.state->playback().isPlaying());
    // One second after the toggle the position is near 1000; without the restart it would still be
    // 20 000.
    QVERIFY2(b.state->playback().positionMs() < 1500,
             qPrintable(QString::number(b.state->playback().positionMs())));
    // Plays to the end a second time, so the seek below starts from the ended state.
    b.advance(20'000);
    QVERIFY(!b.state->playback().isPlaying());
    b.state->seekTo(12'000);
    b.advance(300);
    // The position is still exactly 12 000 after 300 ms: a seek in an ended title moves it but
    // does not start it.
    QCOMPARE(b.state->playback().positionMs(), 12'000);
    b.state->togglePlayPause();
    b.advance(1000);
    QVERIFY(b.state->playback().isPlaying());
    // The seek has left the end, so play goes on from 12 000 instead of starting again from 0.
    QVERIFY(b.state->playback().positionMs() > 12'500);
}

void TstDetailPortrait::tileStartsItsEpisode()
{
    DetailBench b;
    b.start(title(QStringLiteral("Test"), 5));
    b.advance(500);
    b.state->tileTapped(3);
    // The current episode changes at once, while the open reaches the player only after some time
    // has passed.
    QCOMPARE(b.state->playback().currentEpisode(), 3);
    b.advance(300);
    QCOMPARE(b.commands().filter(QStringLiteral("open ")).last(), QStringLiteral("open ") + episodeUrl(3));
    b.state->tileTapped(9); // outside: nothing
    QCOMPARE(b.state->playback().currentEpisode(), 3);
}

// The sheet route with the page's state; a tile's answer starts that episode, a close nothing.
void TstDetailPortrait::episodeSheet()
{
    DetailBench b;
    b.start(title(QStringLiteral("Test"), 4));
    b.advance(500);
    b.state->showEpisodeSheet();
    b.deliver();
    // This refers into the navigator's list of calls, so it is read only before the next route is
    // opened, which may move the entries.
    const FakeNavigator::Call &call = b.navigator.calls.last();
    QCOMPARE(call.component, QStringLiteral("DetailEpisodeSheet.qml"));
    QCOMPARE(call.options.value("kind").toString(), QStringLiteral("sheet"));
    QCOMPARE(call.properties.value("detail").value<QObject *>(), static_cast<QObject *>(b.state));
    // The route's answer is the index of the tapped tile, counted from 0.
    QVERIFY(b.navigator.complete(b.navigator.last(QStringLiteral("open")), 2));
    b.advance(300);
    QCOMPARE(b.state->playback().currentEpisode(), 2);
    QCOMPARE(b.commands().filter(QStringLiteral("open ")).last(), QStringLiteral("open ") + episodeUrl(2));
    b.state->showEpisodeSheet();
    b.deliver();
    // Completing the route without a value stands for closing the sheet: the episode stays at 2.
    QVERIFY(b.navigator.complete(b.navigator.last(QStringLiteral("open"))));
    b.advance(300);
    QCOMPARE(b.state->playback().currentEpisode(), 2);

    DetailBench empty;
    empty.start(title(QStringLiteral("Empty"), 0));
    empty.advance(500);
    // The start may have recorded calls of its own, so the count is compared with the one before:
    // without episodes no sheet is opened.
    const int before = int(empty.navigator.calls.size());
    empty.state->showEpisodeSheet();
    QCOMPARE(int(empty.navigator.calls.size()), before);
}

void TstDetailPortrait::descriptionDialog()
{
    DetailBench b;
    VodModel vod = title(QStringLiteral("Test"), 2);
    vod.desc = QStringLiteral("<p>  Long story. </p>");
    // The loaded detail carries the same description, so the text does not depend on which of the
    // two the page shows.
    b.catalogue.detailReply.always(hit(vod));
    b.start(vod);
    b.advance(500);
    QCOMPARE(b.state->descText(), QStringLiteral("Long story."));
    b.state->showDescDialog();
    const FakeNavigator::Call &call = b.navigator.calls.last();
    QCOMPARE(call.component, QStringLiteral("DetailDescDialog.qml"));
    QCOMPARE(call.options.value("kind").toString(), QStringLiteral("dialog"));
    // The dialog gets the cleaned text, without the tags and outer spaces of the catalogue's
    // description.
    QCOMPARE(call.properties.value("text").toString(), QStringLiteral("Long story."));
}

QTEST_MAIN(TstDetailPortrait)
#include "tst_detail_portrait.moc"
