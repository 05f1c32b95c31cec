// Content types of the catalogue: a title with its play lines and episodes, a source's
// categories and its filter vocabulary, and their readers over source JSON records. Plain
// value types (Q_GADGET) that QML reads as values; every text is empty, never absent, when
// the source does not give it.
#pragma once

#include "utils/ordered_json.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>

namespace vorlu {

// What one source record may cost: texts are cut to these lengths and lists to these counts
// as they are read (an address longer than kMaxTextChars is dropped, not cut).
inline constexpr qsizetype kMaxNameChars = 512;       // ids, names, labels, years, remarks
inline constexpr qsizetype kMaxTextChars = 4096;      // addresses, cast lists
inline constexpr qsizetype kMaxLongTextChars = 20000; // descriptions
inline constexpr qsizetype kMaxPlayLines = 64;
inline constexpr qsizetype kMaxEpisodesPerLine = 5000;
inline constexpr qsizetype kMaxListItems = 500; // categories, titles of one page, filter values

// One episode: display name and media address (for a script source the play id).
struct PlayUrl
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString url MEMBER url)
public:
    QString name;
    QString url;

    bool operator==(const PlayUrl &) const = default;
};

// One named play line with its ordered episodes.
struct PlaySource
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QVariantList urls READ urlsVariant)
    Q_PROPERTY(int count READ count)
public:
    QString name;
    QList<PlayUrl> urls;

    QVariantList urlsVariant() const;
    int count() const { return int(urls.size()); }
    bool operator==(const PlaySource &) const = default;
};

// Splits a record's "vod_play_from" / "vod_play_url" pair into play lines: lines at "$$$",
// episodes at "#", name and address at "$". Lines without a name at their position are named
// "مەنبە" + (position + 1); blank lines and lines without a complete episode are dropped but
// still use up their position. At most kMaxPlayLines lines of kMaxEpisodesPerLine episodes.
QList<PlaySource> splitPlayLines(const QString &playFrom, const QString &playUrl);

// One title at its source.
struct VodModel
{
    Q_GADGET
    Q_PROPERTY(QString vodId MEMBER vodId)
    Q_PROPERTY(QString vodName MEMBER vodName)
    Q_PROPERTY(QString vodPic MEMBER vodPic)
    Q_PROPERTY(QString desc MEMBER desc)
    Q_PROPERTY(QString typeName MEMBER typeName)
    Q_PROPERTY(QString year MEMBER year)
    Q_PROPERTY(QString area MEMBER area)
    Q_PROPERTY(QString director MEMBER director)
    Q_PROPERTY(QString actor MEMBER actor)
    Q_PROPERTY(QString remarks MEMBER remarks)
    Q_PROPERTY(QString sourceName MEMBER sourceName)
    Q_PROPERTY(QString sourceApiUrl MEMBER sourceApiUrl)
    Q_PROPERTY(QVariantList playUrls READ playUrlsVariant)
    Q_PROPERTY(int playLineCount READ playLineCount)
public:
    QString vodId;
    QString vodName;
    QString vodPic;
    QString desc;
    QString typeName;
    QString year;
    QString area;
    QString director;
    QString actor;
    QString remarks;
    QList<PlaySource> playUrls;
    QString sourceName;
    QString sourceApiUrl;

    VodModel() = default;
    VodModel(QString vodId, QString vodName, QString vodPic, QString desc = {}, QString typeName = {},
             QString year = {}, QString area = {}, QString director = {}, QString actor = {},
             QString remarks = {}, QList<PlaySource> playUrls = {}, QString sourceName = {},
             QString sourceApiUrl = {});

    // Reads a source record (any JSON object; never fails). The source fields stay empty.
    static VodModel fromJson(const OJson &record);
    // A title with only these five fields, as stored by favourites and history.
    static VodModel fromMinimal(const QString &vodId, const QString &vodName, const QString &vodPic,
                                const QString &sourceApiUrl, const QString &sourceName);

    QVariantList playUrlsVariant() const;
    int playLineCount() const { return int(playUrls.size()); }
    bool operator==(const VodModel &) const = default;
};

// One category of a source.
struct CategoryModel
{
    Q_GADGET
    Q_PROPERTY(QString typeId MEMBER typeId)
    Q_PROPERTY(QString typeName MEMBER typeName)
public:
    QString typeId;
    QString typeName;

    static CategoryModel fromJson(const OJson &record);
    bool operator==(const CategoryModel &) const = default;
};

// One choice of a filter: display label and the value sent.
struct FilterValue
{
    Q_GADGET
    Q_PROPERTY(QString n MEMBER n)
    Q_PROPERTY(QString v MEMBER v)
public:
    QString n;
    QString v = QStringLiteral("0");

    static FilterValue fromJson(const OJson &record);
    bool operator==(const FilterValue &) const = default;
};

// One filter of a category: the query key, its label and its choices in source order.
struct FilterGroup
{
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QVariantList values READ valuesVariant)
public:
    QString key;
    QString name;
    QList<FilterValue> values;

    static FilterGroup fromJson(const OJson &record);
    QVariantList valuesVariant() const;
    bool operator==(const FilterGroup &) const = default;
};

} // namespace vorlu

Q_DECLARE_METATYPE(vorlu::PlayUrl)
Q_DECLARE_METATYPE(vorlu::PlaySource)
Q_DECLARE_METATYPE(vorlu::VodModel)
Q_DECLARE_METATYPE(vorlu::CategoryModel)
Q_DECLARE_METATYPE(vorlu::FilterValue)
Q_DECLARE_METATYPE(vorlu::FilterGroup)
