// The banner and notice records of backend answers: which member gives a banner its picture,
// when a tap searches, which notice text a bar shows, and that wrong-typed members are
// ignored and a list with a non-object entry is refused whole.
#include "models/banner_model.h"
#include "models/notice_model.h"
#include "utils/ordered_json.h"

#include <QtTest>

using namespace vorlu;

namespace {

OJson parsed(const char *text)
{
    return OJson::parse(text);
}

} // namespace

class TstBannerNoticeRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void banner_data();
    void banner();
    void notice_data();
    void notice();
    void lists_data();
    void lists();
};

// The picture is the first member of extend, image, img, pic, url that is not null, used only
// when it is a text; a tap searches when "searchable" is "1" or 1 and there is a title.
void TstBannerNoticeRecords::banner_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("tappable");
    QTest::newRow("pic") << QByteArray(R"({"pic": "http://a/b.jpg"})") << "http://a/b.jpg"
                         << "" << false;
    QTest::newRow("extend first") << QByteArray(R"({"pic": "p.jpg", "extend": "e.jpg"})") << "e.jpg"
                                  << "" << false;
    QTest::newRow("null skipped") << QByteArray(R"({"extend": null, "img": "i.jpg"})") << "i.jpg"
                                  << "" << false;
    QTest::newRow("number under pic") << QByteArray(R"({"pic": 12, "url": "u.jpg"})") << ""
                                      << "" << false;
    QTest::newRow("empty text first") << QByteArray(R"({"image": "", "url": "u.jpg"})") << ""
                                      << "" << false;
    QTest::newRow("searchable text") << QByteArray(R"({"searchable": "1", "name": "星际"})") << ""
                                     << "星际" << true;
    QTest::newRow("searchable number") << QByteArray(R"({"searchable": 1, "name": "x"})") << ""
                                       << "x" << true;
    QTest::newRow("searchable no name") << QByteArray(R"({"searchable": 1})") << ""
                                        << "" << false;
    QTest::newRow("not searchable") << QByteArray(R"({"searchable": 0, "name": "x"})") << ""
                                    << "x" << false;
    QTest::newRow("searchable true is not 1") << QByteArray(R"({"searchable": true, "name": "x"})") << ""
                                              << "x" << false;
    QTest::newRow("name a number ignored") << QByteArray(R"({"searchable": "1", "name": 42})") << ""
                                           << "" << false;
    QTest::newRow("name an object ignored") << QByteArray(R"({"name": {"t": "x"}, "img": ["a"]})") << ""
                                            << "" << false;
}

void TstBannerNoticeRecords::banner()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, image);
    QFETCH(QString, name);
    QFETCH(bool, tappable);
    const Banner banner = Banner::read(parsed(record.constData()));
    QCOMPARE(banner.image, image);
    QCOMPARE(banner.name, name);
    QCOMPARE(banner.tappable(), tappable);
}

// Title and content only as texts; a bar shows the title unless it is blank, else the content,
// both untrimmed.
void TstBannerNoticeRecords::notice_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("line");
    QTest::newRow("both") << QByteArray(R"({"title": " t ", "content": "c"})") << " t "
                          << "c"
                          << " t ";
    QTest::newRow("blank title") << QByteArray(R"({"title": "  ", "content": "abc"})") << "  "
                                 << "abc"
                                 << "abc";
    QTest::newRow("number title ignored") << QByteArray(R"({"title": 42, "content": "x"})") << ""
                                          << "x"
                                          << "x";
    QTest::newRow("list content ignored") << QByteArray(R"({"title": null, "content": ["x"]})") << ""
                                          << ""
                                          << "";
    QTest::newRow("none") << QByteArray("{}") << ""
                          << ""
                          << "";
}

void TstBannerNoticeRecords::notice()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(QString, line);
    const Notice notice = Notice::read(parsed(record.constData()));
    QCOMPARE(notice.title, title);
    QCOMPARE(notice.content, content);
    QCOMPARE(notice.line(), line);
}

// Lists: kept in order up to their cap; not a list gives none; one entry that is not an
// object refuses the whole list and says why.
void TstBannerNoticeRecords::lists_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("banners");
    QTest::addColumn<int>("notices");
    QTest::addColumn<QString>("error");
    QByteArray many = "[";
    for (int i = 0; i < 150; ++i)
        many += QByteArray(i ? "," : "") + R"({"title": "t", "img": "i"})";
    many += "]";
    QTest::newRow("two") << QByteArray(R"([{"name": "a"}, {}])") << 2 << 2 << "";
    QTest::newRow("150 cut at the caps") << many << 20 << 100 << "";
    QTest::newRow("an object, not a list") << QByteArray(R"({"name": "a"})") << 0 << 0 << "";
    QTest::newRow("a number entry") << QByteArray(R"([{"name": "a"}, 7])") << 0 << 0 << "is not an object";
    QTest::newRow("a text entry") << QByteArray(R"(["a"])") << 0 << 0 << "is not an object";
}

void TstBannerNoticeRecords::lists()
{
    QFETCH(QByteArray, list);
    QFETCH(int, banners);
    QFETCH(int, notices);
    QFETCH(QString, error);
    const OJson value = parsed(list.constData());
    QString bannerError, noticeError;
    QCOMPARE(Banner::listFrom(value, &bannerError).size(), banners);
    QCOMPARE(Notice::listFrom(value, &noticeError).size(), notices);
    QCOMPARE(bannerError.contains(QStringLiteral("banner ") + error), !error.isEmpty());
    QCOMPARE(noticeError.contains(QStringLiteral("notice ") + error), !error.isEmpty());
}

QTEST_GUILESS_MAIN(TstBannerNoticeRecords)
#include "tst_banner_notice_records.moc"
