// Readers of source records: the text rule, the play-line splitter, categories and filters.
#include "models/vod_model.h"

#include <QtTest>

using namespace vorlu;

namespace {

OJson parse(const char *text)
{
    return OJson::parse(text);
}

// Compact form of play lines for table comparisons: "name:ep=addr,ep=addr|name:…".
QString describe(const QList<PlaySource> &lines)
{
    QStringList out;
    for (const PlaySource &line : lines) {
        QStringList eps;
        for (const PlayUrl &ep : line.urls)
            eps << ep.name + QLatin1Char('=') + ep.url;
        // A line without episodes would still print as "L:", so the tables can tell it from a
        // dropped line. The separators are not escaped, so names and addresses in the rows must
        // not contain them.
        out << line.name + QLatin1Char(':') + eps.join(QLatin1Char(','));
    }
    return out.join(QLatin1Char('|'));
}

} // namespace

// The tests share no state: each builds its value from a JSON or text literal through the static
// readers or the splitter and compares the resulting fields.
class TstVodModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void textRule_data();
    void textRule();
    void allFields();
    void playLines_data();
    void playLines();
    void playLinesFromRecord();
    void minimal();
    void categories();
    void filterGroups_data();
    void filterGroups();
    void filterValueDefault();
    void gadgetsReadableThroughMetaObject();
};

// Key, fallback key, then default; null counts as absent; numbers become text.
void TstVodModel::textRule_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("neither key") << R"({})"
                                 << ""
                                 << "";
    QTest::newRow("numeric id") << R"({"vod_id":123,"vod_name":"A"})"
                                << "123"
                                << "A";
    QTest::newRow("fallback keys") << R"({"id":"x9","name":"B"})"
                                   << "x9"
                                   << "B";
    QTest::newRow("null falls back") << R"({"vod_id":null,"id":7,"vod_name":null,"name":"C"})"
                                     << "7"
                                     << "C";
    // Only an absent or null key leads to the fallback. Here "vod_id" is present but empty, so the
    // id stays empty and "9" is not used.
    QTest::newRow("empty text is a value") << R"({"vod_id":"","id":"9"})"
                                           << ""
                                           << "";
    QTest::newRow("negative integer") << R"({"vod_id":-5})"
                                      << "-5"
                                      << "";
    // A boolean becomes its JSON spelling, just as a number becomes its digits.
    QTest::newRow("boolean name") << R"({"vod_name":true})"
                                  << ""
                                  << "true";
}

void TstVodModel::textRule()
{
    QFETCH(QString, record);
    QFETCH(QString, id);
    QFETCH(QString, name);
    // toStdString gives UTF-8, the encoding the JSON parser reads.
    const VodModel vod = VodModel::fromJson(OJson::parse(record.toStdString()));
    QCOMPARE(vod.vodId, id);
    QCOMPARE(vod.vodName, name);
}

// Every field from its key; source fields stay empty.
void TstVodModel::allFields()
{
    // Id and year are given as numbers to show that the text rule also holds inside a full record,
    // and the picture comes from "pic".
    const VodModel vod = VodModel::fromJson(parse(R"({
        "vod_id": 42, "vod_name": "Name", "pic": "/p.jpg", "vod_content": " desc ",
        "type_name": "Film", "vod_year": 2020, "vod_area": "CN", "vod_director": "D",
        "vod_actor": "A, B", "vod_remarks": "HD", "vod_play_from": "L", "vod_play_url": "E1$u1"})"));
    QCOMPARE(vod.vodId, QStringLiteral("42"));
    QCOMPARE(vod.vodName, QStringLiteral("Name"));
    QCOMPARE(vod.vodPic, QStringLiteral("/p.jpg"));
    QCOMPARE(vod.desc, QStringLiteral(" desc ")); // no trimming
    QCOMPARE(vod.typeName, QStringLiteral("Film"));
    QCOMPARE(vod.year, QStringLiteral("2020"));
    QCOMPARE(vod.area, QStringLiteral("CN"));
    QCOMPARE(vod.director, QStringLiteral("D"));
    QCOMPARE(vod.actor, QStringLiteral("A, B"));
    QCOMPARE(vod.remarks, QStringLiteral("HD"));
    QCOMPARE(describe(vod.playUrls), QStringLiteral("L:E1=u1"));
    QVERIFY(vod.sourceName.isEmpty());
    QVERIFY(vod.sourceApiUrl.isEmpty());
}

// Lines at "$$$", episodes at "#", name and address at "$"; names by position.
void TstVodModel::playLines_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    // The play lines decide how many entries there are; the surplus name C is ignored.
    QTest::newRow("three names, two lines") << "A$$$B$$$C"
                                            << "1$a$$$2$b"
                                            << "A:1=a|B:2=b";
    // The fourth line has no name at its position, so it gets the stock word followed by its
    // position counted from 1, here 4.
    QTest::newRow("four lines, three names") << "A$$$B$$$C"
                                             << "1$a$$$2$b$$$3$c$$$4$d"
                                             << "A:1=a|B:2=b|C:3=c|مەنبە4:4=d";
    // Splitting an empty text still gives one empty name. The first line takes that name and stays
    // unnamed, and only the second falls back to the numbered one.
    QTest::newRow("no names") << ""
                              << "1$a$$$2$b"
                              << ":1=a|مەنبە2:2=b";
    // An episode needs both a name and an address: "E2" has no "$", "$a3" has no name and "E4$"
    // has no address, so only E1 remains.
    QTest::newRow("incomplete items") << "L"
                                      << "E1$a1#E2#$a3#E4$"
                                      << "L:E1=a1";
    QTest::newRow("extra parts ignored") << "L"
                                         << "EP1$addr$extra"
                                         << "L:EP1=addr";
    // The blank second line is dropped but still uses up its position, so 3$c keeps the name C
    // instead of sliding to B.
    QTest::newRow("blank line keeps positions") << "A$$$B$$$C"
                                                << "1$a$$$  $$$3$c"
                                                << "A:1=a|C:3=c";
    // A line with text but no usable episode is treated the same way, and B stays with the second
    // line.
    QTest::newRow("line without episode dropped") << "A$$$B"
                                                  << "nothing$$$2$b"
                                                  << "B:2=b";
    QTest::newRow("names and parts trimmed") << " A $$$ B"
                                             << " E1 $ a1 # E2$a2 $$$x$y"
                                             << "A:E1=a1,E2=a2|B:x=y";
    // The names split into "A", "" and "C". A name that is present but empty is kept as it is; the
    // numbered fallback is only for positions past the end of the names.
    QTest::newRow("empty name stays empty") << "A$$$$$$C"
                                            << "1$a$$$2$b$$$3$c"
                                            << "A:1=a|:2=b|C:3=c";
    QTest::newRow("no play url") << "A"
                                 << ""
                                 << "";
    QTest::newRow("blank play url") << "A"
                                    << "   "
                                    << "";
    // Two lines may carry the same name, so a name cannot serve as a unique key for a line.
    QTest::newRow("names not made unique") << "A$$$A"
                                           << "1$a$$$2$b"
                                           << "A:1=a|A:2=b";
}

void TstVodModel::playLines()
{
    QFETCH(QString, from);
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(describe(splitPlayLines(from, url)), expected);
}

// The record reader uses the same splitter; an absent or null "vod_play_from" is empty.
void TstVodModel::playLinesFromRecord()
{
    QCOMPARE(describe(VodModel::fromJson(parse(R"({"vod_play_url":"1$a$$$2$b"})")).playUrls),
             QStringLiteral(":1=a|مەنبە2:2=b"));
    // A null must read as empty text; if it turned into the word "null", that would show up as the
    // name of the first line.
    QCOMPARE(describe(VodModel::fromJson(parse(R"({"vod_play_from":null,"vod_play_url":"1$a"})")).playUrls),
             QStringLiteral(":1=a"));
    // Names alone make no lines, since the lines come from the play address text.
    QVERIFY(VodModel::fromJson(parse(R"({"vod_play_from":"A","vod_play_url":null})")).playUrls.isEmpty());
}

void TstVodModel::minimal()
{
    // All five arguments are texts, so the compiler would not notice swapped ones; the distinct
    // values here do. The address of the source comes before its name.
    const VodModel vod = VodModel::fromMinimal("7", "Title", "http://h/p.jpg", "http://h/api", "Src");
    QCOMPARE(vod.vodId, QStringLiteral("7"));
    QCOMPARE(vod.vodName, QStringLiteral("Title"));
    QCOMPARE(vod.vodPic, QStringLiteral("http://h/p.jpg"));
    QCOMPARE(vod.sourceApiUrl, QStringLiteral("http://h/api"));
    QCOMPARE(vod.sourceName, QStringLiteral("Src"));
    QVERIFY(vod.desc.isEmpty() && vod.remarks.isEmpty() && vod.playUrls.isEmpty());
}

void TstVodModel::categories()
{
    const CategoryModel c = CategoryModel::fromJson(parse(R"({"type_id":5,"type_name":"电影"})"));
    QCOMPARE(c.typeId, QStringLiteral("5"));
    QCOMPARE(c.typeName, QStringLiteral("电影"));
    // Categories have no fallback key: a plain "id", which a title record would accept, is ignored
    // here.
    const CategoryModel empty = CategoryModel::fromJson(parse(R"({"id":5})"));
    QVERIFY(empty.typeId.isEmpty() && empty.typeName.isEmpty());
}

// Choices from "value", else "values"; a non-null "value" wins even when not a list; only
// objects become choices.
void TstVodModel::filterGroups_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("expected"); // key/name then n=v pairs
    // The empty "v" of the first choice is kept and not replaced by the default "0".
    QTest::newRow("value list")
        << R"({"key":"area","name":"地区","value":[{"n":"全部","v":""},{"n":"大陆","v":"大陆"}]})"
        << "area/地区:全部=,大陆=大陆";
    QTest::newRow("null value, values list")
        << R"({"key":"k","name":"n","value":null,"values":[{"n":"All","v":""}]})"
        << "k/n:All=";
    // "value" is a text, so it yields no choices, and because it is not null the "values" list is
    // not consulted either. The missing name reads as empty.
    QTest::newRow("value not a list wins") << R"({"key":"k","value":"x","values":[{"n":"All"}]})"
                                           << "k/:";
    // Of the five entries only the two objects survive. The number 2 becomes the text "2", and C,
    // which has no "v", gets the default "0".
    QTest::newRow("non-objects skipped") << R"({"key":"k","value":[1,"a",{"n":"B","v":2},null,{"n":"C"}]})"
                                         << "k/:B=2,C=0";
    QTest::newRow("no choices") << R"({"key":3,"name":"N"})"
                                << "3/N:";
}

void TstVodModel::filterGroups()
{
    QFETCH(QString, record);
    QFETCH(QString, expected);
    const FilterGroup g = FilterGroup::fromJson(OJson::parse(record.toStdString()));
    QStringList values;
    for (const FilterValue &v : g.values)
        values << v.n + QLatin1Char('=') + v.v;
    QCOMPARE(g.key + QLatin1Char('/') + g.name + QLatin1Char(':') + values.join(QLatin1Char(',')), expected);
}

void TstVodModel::filterValueDefault()
{
    QCOMPARE(FilterValue::fromJson(parse(R"({"n":"All"})")).v, QStringLiteral("0"));
    QCOMPARE(FilterValue::fromJson(parse(R"({"n":"All","v":null})")).v, QStringLiteral("0"));
    // An empty text that is present overrides the default. Comparing with a null QString works
    // because Qt treats null and empty strings as equal.
    QCOMPARE(FilterValue::fromJson(parse(R"({"v":""})")).v, QString());
    // A default-constructed value carries the same "0" as one read without "v", so both ways of
    // making a choice agree.
    QCOMPARE(FilterValue().v, QStringLiteral("0"));
}

// What QML sees: gadget properties reachable by name, nested lists as variant lists, and the
// text fields of a title writable.
void TstVodModel::gadgetsReadableThroughMetaObject()
{
    // Not const, because the property write further down changes this object through its address.
    VodModel vod
        = VodModel::fromJson(parse(R"({"vod_id":"1","vod_play_from":"L","vod_play_url":"E1$u1#E2$u2"})"));
    const QMetaObject &mo = VodModel::staticMetaObject;
    // An unknown name gives index -1 and an invalid property, whose read returns an invalid
    // variant. The size check below would then fail with 0 instead of 1.
    const QMetaProperty lines = mo.property(mo.indexOfProperty("playUrls"));
    const QVariantList list = lines.readOnGadget(&vod).toList();
    // QCOMPARE leaves the test on a mismatch, so first() is not reached with an empty list.
    QCOMPARE(list.size(), 1);
    const PlaySource line = list.first().value<PlaySource>();
    // Checked before at(1), which requires the index to exist.
    QCOMPARE(line.urlsVariant().size(), 2);
    QCOMPARE(line.urlsVariant().at(1).value<PlayUrl>().url, QStringLiteral("u2"));

    const QMetaProperty sourceName = mo.property(mo.indexOfProperty("sourceName"));
    QVERIFY(sourceName.isWritable());
    // The write goes straight into the C++ object, so the plain field read below must show the new
    // value.
    QVERIFY(sourceName.writeOnGadget(&vod, QStringLiteral("S")));
    QCOMPARE(vod.sourceName, QStringLiteral("S"));
}

QTEST_GUILESS_MAIN(TstVodModel)
#include "tst_vod_model.moc"
