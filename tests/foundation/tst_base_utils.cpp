// Foundation utilities: ordered JSON, the form encoder, ECMAScript character classes,
// virtual time, the settings store, and detached tasks.
#include "fake_clock.h"
#include "log_capture.h"
#include "utils/clock.h"
#include "utils/ecma_chars.h"
#include "utils/form_encoder.h"
#include "utils/logging.h"
#include "utils/ordered_json.h"
#include "utils/settings_store.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace vorlu;

// Checks the foundation helpers one group per slot, with table-driven slots reading rows from the
// matching _data function. Pure conversions (JSON, form encoding, ECMAScript classes) compare
// exact bytes or text. Time is tested twice: a FakeClock moves only when advance is called, so its
// order and due times are exact, while the sleep and detached-task slots run on the system clock
// and need the event loop to turn. The settings slots write into a temporary folder and open a
// second store on the same path, so what they read back has passed through the file. Log output is
// observed by holding a LogCapture while the code under test runs.
class TstBaseUtils : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Insertion order and integer vs real survive building and writing.
    void orderedJsonKeepsOrderAndNumberKinds()
    {
        OJson o = OJson::object();
        json::set(o, "act", "login");
        json::set(o, "app", "10000");
        json::set(o, "t", 1700000000);
        // A whole real must keep its ".0" in the output: 3.0 is written as 3.0, while the integer
        // 3 inside "params" is written as 3. Code that reads or signs the text would see a
        // difference between the two.
        json::set(o, "n", 3.0);
        json::set(o, "params", OJson{{"b", 3}, {"a", 3.0}});
        json::set(o, "act", "reg"); // replaced in place, not moved to the end
        QCOMPARE(
            json::dump(o),
            QByteArray(R"({"act":"reg","app":"10000","t":1700000000,"n":3.0,"params":{"b":3,"a":3.0}})"));

        // The number kinds have to survive parsing as well as writing, so the dumped text is read
        // back and the two members of "params" are asked for their kind, not just their value.
        const auto back = json::parse(json::dump(o), json::Outside::Internal);
        QVERIFY(back);
        QVERIFY(json::member(*back, "params")["b"].is_number_integer());
        QVERIFY(json::member(*back, "params")["a"].is_number_float());
        // Truncated text and a stray control byte both yield a false result, so a caller must test
        // the result before dereferencing it.
        QVERIFY(!json::parse("{\"a\":", json::Outside::Internal));
        QVERIFY(!json::parse(" \x01", json::Outside::Internal));
    }

    void textForm_data()
    {
        QTest::addColumn<QByteArray>("jsonText");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << QByteArray("42") << "42";
        QTest::newRow("negative") << QByteArray("-7") << "-7";
        QTest::newRow("whole real") << QByteArray("3.0") << "3.0";
        QTest::newRow("real") << QByteArray("2.5") << "2.5";
        QTest::newRow("string") << QByteArray("\"中 x\"") << QString::fromUtf8("中 x");
        QTest::newRow("true") << QByteArray("true") << "true";
        // A JSON null turns into empty text, not the word "null".
        QTest::newRow("null") << QByteArray("null") << "";
        // Containers are written out again rather than copied from the source: the blank after the
        // comma in [1, "a"] is gone in [1,"a"].
        QTest::newRow("array") << QByteArray("[1, \"a\"]") << "[1,\"a\"]";
    }
    void textForm()
    {
        QFETCH(QByteArray, jsonText);
        QFETCH(QString, text);
        const auto v = json::parse(jsonText, json::Outside::Internal);
        QVERIFY(v);
        QCOMPARE(json::textForm(*v), text);
    }

    // Bytes on the wire: full percent-encoding, space as "+".
    void formEncoding()
    {
        // One character can become several escapes: 中 is the UTF-8 bytes E4 B8 AD. Because a blank
        // is sent as "+", a literal "+" has to go out as %2B, or the receiver would read it as a
        // blank.
        QCOMPARE(formEncodeComponent(QString::fromUtf8("a b中+/=&%")),
                 QByteArray("a+b%E4%B8%AD%2B%2F%3D%26%25"));
        QCOMPARE(formEncodeComponent(QStringLiteral("AZaz09-._~")), QByteArray("AZaz09-._~"));
        QCOMPARE(formEncode({{"k", "v1"}, {"b64", "ab+/c=="}}), QByteArray("k=v1&b64=ab%2B%2Fc%3D%3D"));
        // percentEncode differs from the form encoder in the blank, which becomes %20 here. The
        // two are not interchangeable where "+" has no special meaning.
        QCOMPARE(percentEncode(QStringLiteral("a b")), QByteArray("a%20b"));

        // The round trip covers a field with an empty value and Base64 text, whose "+" and "="
        // would be damaged by a missing escape on either side.
        const FormFields fields{{"x", QString::fromUtf8("a b中+/=&%")}, {"empty", ""}, {"b64", "Zm9v+Yg=="}};
        QCOMPARE(formDecode(formEncode(fields)), fields);
        QCOMPARE(formDecodeComponent("%zz%4"), QStringLiteral("%zz%4")); // bad escapes kept
    }

    // The one percent-decoder: escapes as UTF-8 bytes, broken ones as written, "+" by the flag.
    void percentDecoding_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("asBlank");
        QTest::newRow("%41") << QByteArray("%41") << "A"
                             << "A";
        QTest::newRow("short escape") << QByteArray("%4") << "%4"
                                      << "%4";
        QTest::newRow("not hex") << QByteArray("%zz") << "%zz"
                                 << "%zz";
        QTest::newRow("half hex") << QByteArray("%4g") << "%4g"
                                  << "%4g";
        // The first percent is followed by "%4", which is not two hex digits, so it stays as
        // written. Scanning resumes at the very next character, where %41 decodes to A, giving
        // "%A".
        QTest::newRow("percent before an escape") << QByteArray("%%41") << "%A"
                                                  << "%A";
        QTest::newRow("plus") << QByteArray("a+b") << "a+b"
                              << "a b";
        QTest::newRow("%2B") << QByteArray("%2B") << "+"
                             << "+";
        // C3 and A9 are one character together, so the bytes have to be collected before UTF-8 is
        // decoded; converting them one by one would not give é.
        QTest::newRow("two-byte UTF-8") << QByteArray("%C3%A9") << "\u00e9"
                                        << "\u00e9";
        // The expected text is built from QChar(0) because a C string literal would end at the NUL
        // and compare as empty.
        QTest::newRow("NUL") << QByteArray("%00") << QString(QChar(0)) << QString(QChar(0));
    }
    void percentDecoding()
    {
        QFETCH(QByteArray, encoded);
        // QTEST compares with the named column of the current row. The four calls pin two
        // equalities: the default mode is Plus::Kept, and formDecodeComponent behaves as
        // Plus::AsBlank.
        QTEST(percentDecode(encoded), "kept");
        QTEST(percentDecode(encoded, Plus::Kept), "kept");
        QTEST(percentDecode(encoded, Plus::AsBlank), "asBlank");
        QTEST(formDecodeComponent(encoded), "asBlank");
    }

    void ecmaSpace_data()
    {
        QTest::addColumn<uint>("codePoint");
        QTest::addColumn<bool>("space");
        for (uint c :
             {0x09u, 0x0Bu, 0x20u, 0xA0u, 0x1680u, 0x2000u, 0x200Au, 0x2028u, 0x202Fu, 0x3000u, 0xFEFFu})
            QTest::addRow("U+%04X", c) << c << true;
        // Near misses that must stay out: U+0085, U+180E and U+200B look like blanks but are not
        // ECMAScript white space, and U+0660 is a digit.
        for (uint c : {0x41u, 0x85u, 0x180Eu, 0x200Bu, 0x0660u})
            QTest::addRow("U+%04X", c) << c << false;
    }
    void ecmaSpace()
    {
        QFETCH(uint, codePoint);
        QFETCH(bool, space);
        QCOMPARE(ecma::isSpace(char32_t(codePoint)), space);
        // One QChar is enough because the rows all lie at or below U+FFFF. A row above that would
        // be cut by the char16_t cast and would need a surrogate pair.
        const QString s = QString(QChar(char16_t(codePoint)));
        QCOMPARE(QRegularExpression(QStringLiteral("^") + ecma::spaceClass() + QStringLiteral("$"))
                     .match(s)
                     .hasMatch(),
                 space);
        // Here \s stands inside brackets, so its replacement has to be valid within an existing
        // character class and not bring brackets of its own.
        QCOMPARE(QRegularExpression(ecma::translatePattern(QStringLiteral("^[\\s]$"))).match(s).hasMatch(),
                 space);
    }

    void ecmaHelpers()
    {
        // The ends mix an ideographic space, plain blanks, a no-break space and a newline, and all
        // of them go. removeSpaces also takes out those between letters.
        QCOMPARE(ecma::trim(QString::fromUtf8("\u3000 电视 \u00A0\n")), QString::fromUtf8("电视"));
        QCOMPARE(ecma::removeSpaces(QString::fromUtf8("a\u2003b c")), QStringLiteral("abc"));
        // \d is ASCII only, as in JavaScript (Arabic-Indic digits are not digits).
        const QRegularExpression digits(ecma::translatePattern(QStringLiteral("^\\d+$")));
        QVERIFY(digits.match(QStringLiteral("2024")).hasMatch());
        QVERIFY(!digits.match(QString::fromUtf8("٢٠٢٤")).hasMatch());
        // An escape that is not a character class passes through unchanged, so an escaped dot
        // still matches only a dot.
        QCOMPARE(ecma::translatePattern(QStringLiteral("a\\.b")), QStringLiteral("a\\.b"));
    }

    // Virtual time: callbacks fire in due order, at their own due time, and only once.
    void fakeClockOrderAndCancel()
    {
        FakeClock clock;
        QList<int> fired;
        QList<qint64> at;
        const qint64 start = clock.monotonicMs();
        // Registered first but due last, so firing in registration order would show up as 3 before
        // 1.
        clock.callAfter(300, nullptr, [&] {
            fired << 3;
            // The time is read inside the callback. advance(299) is a single jump, yet the
            // callback due at 100 must see 100 and not 299.
            at << clock.monotonicMs() - start;
        });
        clock.callAfter(100, nullptr, [&] {
            fired << 1;
            at << clock.monotonicMs() - start;
        });
        const auto dropped = clock.callAfter(200, nullptr, [&] { fired << 2; });
        clock.cancel(dropped);
        {
            // The context object dies before its callback is due. That callback must neither fire
            // nor remain in pendingCount, which is expected to be 0 at the end.
            QObject gone;
            clock.callAfter(50, &gone, [&] { fired << 99; });
        }
        // 299 is one millisecond short of the second callback, so the next advance(1) proves that
        // a callback fires exactly when its delay is reached.
        clock.advance(299);
        QCOMPARE(fired, QList<int>({1}));
        clock.advance(1);
        QCOMPARE(fired, QList<int>({1, 3}));
        QCOMPARE(at, QList<qint64>({100, 300}));
        QCOMPARE(clock.pendingCount(), 0);
    }

    void clockTimerRepeatsAndStops()
    {
        FakeClock clock;
        ClockTimer timer(clock);
        int ticks = 0;
        // The timer is stopped from inside its own slot. The later jump covers ten periods in one
        // call, but only two more ticks may arrive, so the clock has to notice the stop while it
        // is still advancing.
        connect(&timer, &ClockTimer::timeout, this, [&] {
            if (++ticks == 3)
                timer.stop();
        });
        timer.start(180'000);
        clock.advance(179'999);
        QCOMPARE(ticks, 0);
        clock.advance(1);
        QCOMPARE(ticks, 1);
        clock.advance(10 * 180'000);
        QCOMPARE(ticks, 3);
        QVERIFY(!timer.isActive());

        // 100 ms would hold ten intervals of 10 ms; a single-shot timer still ticks once.
        ClockTimer once(clock);
        once.setSingleShot(true);
        int onceTicks = 0;
        connect(&once, &ClockTimer::timeout, this, [&] { ++onceTicks; });
        once.start(10);
        clock.advance(100);
        QCOMPARE(onceTicks, 1);
    }

    void sleepOnRealClock()
    {
        bool done = false;
        // The flag is a parameter and not a capture: the lambda object is gone after this
        // statement while the coroutine is still suspended, and captures would die with it.
        // Parameters live in the coroutine frame.
        startDetached([](bool &flag) -> QCoro::Task<void> {
            co_await Clock::system().sleep(20);
            flag = true;
        }(done));
        // The task has run only as far as its co_await when startDetached returns. A sleep that
        // blocked would already have set the flag here.
        QVERIFY(!done);
        QTRY_VERIFY_WITH_TIMEOUT(done, 2000);
    }

    void settingsStoreRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        {
            // The inner scope ends the first store before the second one opens the path, so the
            // comparisons below cannot be answered from the first store's memory.
            SettingsStore store(path);
            QVERIFY(!store.getString(QStringLiteral("app_locale")));
            store.setString(QStringLiteral("app_locale"), QString::fromUtf8("ئۇيغۇر zh"));
            store.setBool(QStringLiteral("disclaimer_accepted"), true);
            store.setInt(QStringLiteral("decoder_mode"), 2);
            // Commas and quotes are what an INI file could misread: this text must stay one
            // string, and "b,c" below must stay one list element.
            store.setString(QStringLiteral("favorite_vods"), QStringLiteral("[{\"a\":1},{\"b\":\"x,y\"}]"));
            store.setStringList(QStringLiteral("search_history"),
                                {QStringLiteral("a"), QStringLiteral("b,c")});
            store.setString(QStringLiteral("token"), QStringLiteral("x"));
            store.remove(QStringLiteral("token"));
        }
        SettingsStore store(path);
        QCOMPARE(store.getString(QStringLiteral("app_locale")), QString::fromUtf8("ئۇيغۇر zh"));
        QCOMPARE(store.getBool(QStringLiteral("disclaimer_accepted")), true);
        QCOMPARE(store.getInt(QStringLiteral("decoder_mode")), 2);
        QCOMPARE(store.getString(QStringLiteral("favorite_vods")),
                 QStringLiteral("[{\"a\":1},{\"b\":\"x,y\"}]"));
        QCOMPARE(store.getStringList(QStringLiteral("search_history")), QStringList({"a", "b,c"}));
        QVERIFY(!store.contains(QStringLiteral("token")));
        // Text that is not a number yields no integer at all, rather than 0, so a caller can fall
        // back to its own default.
        QVERIFY(!store.getInt(QStringLiteral("app_locale")));
    }

    // A file the INI reader cannot read whole is kept aside (original bytes) before the first
    // write of the run, with one log line naming the copy; the keys read keep working. A clean
    // file, even one with quotes and escapes, is never copied.
    void settingsDamagedFileKeptAside_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("readableKey"); // a key before the damage
        QTest::addColumn<QString>("readableValue");

        // The value of broken_key opens a quote that is never closed on its line, so the lines
        // after it are in doubt. Only the key before the break is expected to read normally.
        QTest::newRow("unbalanced quote") << QByteArray("[General]\ndisclaimer_accepted=true\n"
                                                        "broken_key=\"[{\\\"vodId\\\":\\\"v9\n"
                                                        "favorite_vods=\"[{\\\"vodId\\\":\\\"v1\\\"}]\"\n"
                                                        "play_history=[]\n")
                                          << true << "disclaimer_accepted"
                                          << "true";
        QTest::newRow("quote opened mid-value")
            << QByteArray("[General]\napp_locale=ug\nnote=ab\"cd\nx=1\n") << true << "app_locale"
            << "ug";
        // Looks similar to damage but is not: escaped quotes, a doubled backslash, and a lone
        // quote in a comment line. A check that merely counted quotes would wrongly flag it.
        QTest::newRow("clean, quoted and escaped")
            << QByteArray("[General]\ndisclaimer_accepted=true\n"
                          "favorite_vods=\"[{\\\"vodId\\\":\\\"v1\\\",\\\"n\\\":\\\"a,b\\\"}]\"\n"
                          "path=C:\\\\tmp\n; a comment with \" a quote\n")
            << false << "disclaimer_accepted"
            << "true";
        // Empty text is a signal to the test, which then lets a store write the file and takes
        // those bytes as the input.
        QTest::newRow("clean, written by the store") << QByteArray() << false << QString() << QString();
    }

    void settingsDamagedFileKeptAside()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, damaged);
        QFETCH(QString, readableKey);
        QFETCH(QString, readableValue);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        if (text.isEmpty()) {
            SettingsStore writer(path);
            writer.setString(QStringLiteral("favorite_vods"),
                             QStringLiteral("[{\"vodId\":\"v1\",\"q\":\"\\\"\"}]"));
            // A backslash and a quote force the writer to escape, which checks that the damage
            // test accepts the store's own output.
            writer.setString(QStringLiteral("app_locale"), QStringLiteral("a\\b\"c"));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            text = f.readAll();
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        }

        // Capturing starts before the store is opened, so a line logged while loading would be
        // counted too.
        LogCapture log;
        SettingsStore store(path);
        QCOMPARE(store.isDamaged(), damaged);
        if (!readableKey.isEmpty())
            QCOMPARE(store.getString(readableKey), readableValue);
        const QStringList before = QDir(dir.path()).entryList({QStringLiteral("settings.ini.damaged-*")});
        QVERIFY(before.isEmpty()); // nothing is copied before a write
        // Two writes follow, but the counts below stay at one copy and one log line for a damaged
        // file: the second write must not make another.
        store.setString(QStringLiteral("app_locale"), QStringLiteral("zh"));
        store.setString(QStringLiteral("decoder_mode"), QStringLiteral("1"));

        const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("settings.ini.damaged-*")});
        QCOMPARE(copies.size(), damaged ? 1 : 0);
        QCOMPARE(log.count(QStringLiteral("settings.ini.damaged-")), damaged ? 1 : 0);
        if (damaged) {
            QVERIFY(QRegularExpression(QStringLiteral("^settings\\.ini\\.damaged-\\d{8}-\\d{6}$"))
                        .match(copies.first())
                        .hasMatch());
            QVERIFY(log.contains(copies.first()));
            QFile copy(dir.filePath(copies.first()));
            QVERIFY(copy.open(QIODevice::ReadOnly));
            // The copy has to equal the bytes from before the first write; copying after it would
            // preserve the already rewritten file.
            QCOMPARE(copy.readAll(), text);
        }
        QCOMPARE(store.getString(QStringLiteral("app_locale")), QStringLiteral("zh"));
    }

    // A detached task that throws writes one "[Uncaught] " line; nothing crashes.
    void detachedTaskExceptionIsLogged()
    {
        LogCapture capture;
        startDetached([]() -> QCoro::Task<void> {
            // The sleep makes the exception surface later, from the event loop, when no caller is
            // left on the stack to catch it.
            co_await Clock::system().sleep(1);
            throw std::runtime_error("boom");
        }());
        QTRY_COMPARE_WITH_TIMEOUT(capture.count(QStringLiteral("[Uncaught] boom")), 1, 2000);
        startDetached([]() -> QCoro::Task<int> {
            throw std::runtime_error("sync");
            // Never reached, but it makes the lambda a coroutine. Without it the call would throw
            // before startDetached was entered, and the test itself would fail. Since nothing
            // suspends, the log line must already exist when startDetached returns.
            co_return 1;
        }());
        QCOMPARE(capture.count(QStringLiteral("[Uncaught] sync")), 1);
    }
};

QTEST_GUILESS_MAIN(TstBaseUtils)
#include "tst_base_utils.moc"
