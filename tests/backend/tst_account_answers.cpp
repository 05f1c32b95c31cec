// The account answers as the backend client hands them over: an action's outcome and message,
// a sign-in's token and account, a QR code and a QR code's state with the sign-in it confirmed,
// and the user's messages; members of another kind read as empty (points as none).
#include "models/account_answers.h"

#include <QtTest>

using namespace vorlu;

// Lets the enum serve as a test-data column: addColumn and QFETCH in the QR state test carry it
// through Qt's metatype system.
Q_DECLARE_METATYPE(QrStateAnswer::State)

class TstAccountAnswers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a test slot with the slot of the same name plus _data and runs the test once
    // for each row, so rename both together. pointsToStore and messages have no rows and run once.
    void action_data();
    void action();
    void account_data();
    void account();
    void pointsToStore();
    void login_data();
    void login();
    void qrCode_data();
    void qrCode();
    void qrState_data();
    void qrState();
    void messages();
};

// Rows pair a raw answer map with what ActionAnswer must make of it. Values follow the column
// order, and a missing success reads as false, a missing code as 0.
void TstAccountAnswers::action_data()
{
    QTest::addColumn<QVariantMap>("answer");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown"); // messageOr("fallback")
    QTest::newRow("success with message")
        << QVariantMap{{"success", true}, {"code", 200}, {"message", "ok"}} << true << 200 << "ok";
    QTest::newRow("failure without message") << QVariantMap{{"success", false}} << false << 0 << "fallback";
    // An empty message counts as no message, so the fallback is shown even for a success.
    QTest::newRow("empty message") << QVariantMap{{"success", true}, {"message", ""}} << true << 0
                                   << "fallback";
    // fromValue(nullptr) makes a present key with a null value; it must read like an absent one.
    QTest::newRow("null message") << QVariantMap{{"message", QVariant::fromValue(nullptr)}} << false << 0
                                  << "fallback";
    // Digits in a text are converted, "201" to 201. Success is false here because the key is
    // missing, not because of the code.
    QTest::newRow("code as text") << QVariantMap{{"code", "201"}, {"message", "done today"}} << false << 201
                                  << "done today";
    QTest::newRow("code not a number") << QVariantMap{{"code", "x"}} << false << 0 << "fallback";
    QTest::newRow("message a list") << QVariantMap{{"message", QVariantList{"a"}}} << false << 0
                                    << "fallback";
    QTest::newRow("empty answer") << QVariantMap() << false << 0 << "fallback";
}

void TstAccountAnswers::action()
{
    QFETCH(QVariantMap, answer);
    QFETCH(bool, success);
    QFETCH(int, code);
    QFETCH(QString, shown);
    const ActionAnswer read = ActionAnswer::read(answer);
    QCOMPARE(read.success, success);
    QCOMPARE(read.code, code);
    QCOMPARE(read.messageOr(QStringLiteral("fallback")), shown);
}

// Points are a whole number as a number or a text, else none (-1 here): null, a word or a
// list is not 0. The texts are taken as given.
void TstAccountAnswers::account_data()
{
    QTest::addColumn<QVariantMap>("info");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pic");
    QTest::addColumn<int>("fen");
    QTest::newRow("all texts")
        << QVariantMap{{"id", "7"}, {"name", "Ali"}, {"pic", "http://p/a.png"}, {"fen", "12"}} << "7"
        << "Ali"
        << "http://p/a.png" << 12;
    QTest::newRow("points a number") << QVariantMap{{"fen", 30}} << ""
                                     << ""
                                     << "" << 30;
    // Neither rounded nor cut to 1: a fraction leaves the points unread.
    QTest::newRow("points not whole") << QVariantMap{{"fen", "1.5"}} << ""
                                      << ""
                                      << "" << -1;
    QTest::newRow("points a word") << QVariantMap{{"fen", "many"}} << ""
                                   << ""
                                   << "" << -1;
    // Even a list holding a single number gives none, not 1.
    QTest::newRow("points a list") << QVariantMap{{"fen", QVariantList{1}}} << ""
                                   << ""
                                   << "" << -1;
    // Covers both kinds of null, a stored nullptr and an invalid QVariant; each must give an empty
    // text.
    QTest::newRow("null members") << QVariantMap{{"name", QVariant::fromValue(nullptr)}, {"id", QVariant()}}
                                  << ""
                                  << ""
                                  << "" << -1;
    QTest::newRow("name a map") << QVariantMap{{"name", QVariantMap{{"t", "x"}}}} << ""
                                << ""
                                << "" << -1;
    // One unreadable member does not spoil the others: the id is still read.
    QTest::newRow("points null") << QVariantMap{{"id", "7"}, {"fen", QVariant::fromValue(nullptr)}} << "7"
                                 << ""
                                 << "" << -1;
    // QVariant's own toInt turns true into 1; the points must stay none all the same.
    QTest::newRow("points true") << QVariantMap{{"fen", true}} << ""
                                 << ""
                                 << "" << -1;
    QTest::newRow("none") << QVariantMap() << ""
                          << ""
                          << "" << -1;
}

void TstAccountAnswers::account()
{
    QFETCH(QVariantMap, info);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, pic);
    QFETCH(int, fen);
    const SignedInAccount read = SignedInAccount::read(info);
    QCOMPARE(read.id, id);
    QCOMPARE(read.name, name);
    QCOMPARE(read.pic, pic);
    // value_or turns none into -1 so that both cases fit an int column; a row expecting 0 would
    // still differ from one expecting none.
    QCOMPARE(read.fen.value_or(-1), fen);
}

// A sign-in without readable points keeps the points of the same account, never stores 0
// over them; another account starts at 0.
void TstAccountAnswers::pointsToStore()
{
    const SignedInAccount unread
        = SignedInAccount::read({{"id", "7"}, {"fen", QVariant::fromValue(nullptr)}});
    // fenFor takes the stored account's id and points. Same id 7, nothing read: the stored 10
    // stays.
    QCOMPARE(unread.fenFor(QStringLiteral("7"), 10), 10);
    QCOMPARE(unread.fenFor(QStringLiteral("8"), 10), 0);
    // An empty stored id does not match id 7, so the 10 beside it is not taken over.
    QCOMPARE(unread.fenFor(QString(), 10), 0);
    // Points that were read win over the stored ones, 3 over 10.
    const SignedInAccount read = SignedInAccount::read({{"id", "7"}, {"fen", "3"}});
    QCOMPARE(read.fenFor(QStringLiteral("7"), 10), 3);
}

void TstAccountAnswers::login_data()
{
    QTest::addColumn<QVariantMap>("answer");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("fen");
    // The id is not compared by login(); the name and points show that the nested map was read.
    const QVariantMap user{{"id", "3"}, {"name", "Ali"}, {"fen", "5"}};
    QTest::newRow("signed in") << QVariantMap{{"success", true}, {"token", "tok"}, {"user", user}} << true
                               << "tok"
                               << "Ali" << 5;
    QTest::newRow("refused") << QVariantMap{{"success", false}, {"message", "bad password"}} << false << ""
                             << "" << -1;
    // A user given as plain text is not taken as the name; success and token are still read.
    QTest::newRow("user not a map") << QVariantMap{{"success", true}, {"token", "tok"}, {"user", "Ali"}}
                                    << true << "tok"
                                    << "" << -1;
    // A numeric token is accepted and kept as its digits.
    QTest::newRow("token a number") << QVariantMap{{"success", true}, {"token", 42}} << true << "42"
                                    << "" << -1;
}

void TstAccountAnswers::login()
{
    QFETCH(QVariantMap, answer);
    QFETCH(bool, success);
    QFETCH(QString, token);
    QFETCH(QString, name);
    QFETCH(int, fen);
    const LoginAnswer read = LoginAnswer::read(answer);
    QCOMPARE(read.outcome.success, success);
    QCOMPARE(read.token, token);
    QCOMPARE(read.account.name, name);
    QCOMPARE(read.account.fen.value_or(-1), fen);
}

void TstAccountAnswers::qrCode_data()
{
    QTest::addColumn<QVariantMap>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("url");
    QTest::newRow("made") << QVariantMap{{"ok", true}, {"token", "q1"}, {"url", "http://q/1"}} << true << "q1"
                          << "http://q/1";
    QTest::newRow("failed") << QVariantMap{{"ok", false}} << false << ""
                            << "";
    // ok stays true with an empty url, so ok alone does not promise a usable address.
    QTest::newRow("url null") << QVariantMap{{"ok", true},
                                             {"token", "q1"},
                                             {"url", QVariant::fromValue(nullptr)}}
                              << true << "q1"
                              << "";
}

void TstAccountAnswers::qrCode()
{
    QFETCH(QVariantMap, answer);
    QFETCH(bool, ok);
    QFETCH(QString, token);
    QFETCH(QString, url);
    const QrCodeAnswer read = QrCodeAnswer::read(answer);
    QCOMPARE(read.ok, ok);
    QCOMPARE(read.token, token);
    QCOMPARE(read.url, url);
}

// Confirmed takes "ok" and status 1; expired is read only when not confirmed; the sign-in
// record and its info count only as maps.
void TstAccountAnswers::qrState_data()
{
    using S = QrStateAnswer::State;
    QTest::addColumn<QVariantMap>("answer");
    QTest::addColumn<S>("state");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("fen");
    // The token sits at the top of the record and the account one level down under info, so the
    // rows below can break each level separately.
    const QVariantMap login{{"token", "tok"},
                            {"info", QVariantMap{{"name", "Ali"}, {"fen", "9"}, {"id", "4"}}}};
    QTest::newRow("confirmed") << QVariantMap{{"ok", true}, {"status", 1}, {"login", login}} << S::Confirmed
                               << "tok"
                               << "Ali" << 9;
    QTest::newRow("status as text") << QVariantMap{{"ok", true}, {"status", "1"}, {"login", login}}
                                    << S::Confirmed << "tok"
                                    << "Ali" << 9;
    QTest::newRow("waiting") << QVariantMap{{"ok", true}, {"status", 0}} << S::Waiting << ""
                             << "" << -1;
    // The login record is there but ignored: without confirmation its token and account stay
    // unread.
    QTest::newRow("status 1 without ok") << QVariantMap{{"status", 1}, {"login", login}} << S::Waiting << ""
                                         << "" << -1;
    QTest::newRow("expired") << QVariantMap{{"ok", false}, {"expired", true}} << S::Expired << ""
                             << "" << -1;
    // Without the expired flag a failed poll looks the same as a code nobody has confirmed yet.
    QTest::newRow("failed poll") << QVariantMap{{"ok", false}} << S::Waiting << ""
                                 << "" << -1;
    // Confirmed depends on ok and status, not on the record, so a caller can get this state with
    // an empty token.
    QTest::newRow("login not a map") << QVariantMap{{"ok", true}, {"status", 1}, {"login", "tok"}}
                                     << S::Confirmed << ""
                                     << "" << -1;
    // Here only the inner level is broken: the token is read, the account stays empty.
    QTest::newRow("info not a map") << QVariantMap{{"ok", true},
                                                   {"status", 1},
                                                   {"login", QVariantMap{{"token", "tok"}, {"info", "Ali"}}}}
                                    << S::Confirmed << "tok"
                                    << "" << -1;
}

void TstAccountAnswers::qrState()
{
    QFETCH(QVariantMap, answer);
    QFETCH(QrStateAnswer::State, state);
    QFETCH(QString, token);
    QFETCH(QString, name);
    QFETCH(int, fen);
    const QrStateAnswer read = QrStateAnswer::read(answer);
    QCOMPARE(read.state, state);
    QCOMPARE(read.token, token);
    QCOMPARE(read.account.name, name);
    QCOMPARE(read.account.fen.value_or(-1), fen);
}

// Messages keep their order; a reply is trimmed and counts as an answer only when not blank;
// an entry that is not a map reads as an empty message.
void TstAccountAnswers::messages()
{
    // Four entries, one per case: an answered message, a blank reply, a text in place of a map,
    // and a number as content without a reply.
    const QVariantList list{QVariantMap{{"content", "slow"}, {"reply", "  fixed \n"}},
                            QVariantMap{{"content", "why"}, {"reply", "   "}},
                            QVariant(QStringLiteral("junk")), QVariantMap{{"content", 12}}};
    const QList<UserMessage> read = UserMessage::listFrom(list);
    // The junk entry is kept as an empty message rather than dropped, so positions match the input
    // list.
    QCOMPARE(read.size(), 4);
    QCOMPARE(read[0].content, QStringLiteral("slow"));
    QCOMPARE(read[0].reply, QStringLiteral("fixed"));
    QVERIFY(read[0].answered());
    // The three blanks are trimmed to an empty text; QCOMPARE treats a null and an empty QString
    // as equal.
    QCOMPARE(read[1].reply, QString());
    QVERIFY(!read[1].answered());
    QCOMPARE(read[2].content, QString());
    QVERIFY(!read[2].answered());
    QCOMPARE(read[3].content, QStringLiteral("12"));
    QVERIFY(UserMessage::listFrom({}).isEmpty());
}

// Runs without a GUI application, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstAccountAnswers)
#include "tst_account_answers.moc"
