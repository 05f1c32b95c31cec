// Content sources and live channels of a source configuration: value types (Q_GADGET) built
// by the configuration parsers and the live-list reader, never changed afterwards.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>

namespace vorlu {

// One content source: a catalogue API, or a script source (type 3) whose api is its module.
struct SourceModel
{
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString api MEMBER api)
    Q_PROPERTY(int type MEMBER type)
    Q_PROPERTY(int searchable MEMBER searchable)
    Q_PROPERTY(QString ext MEMBER ext)
    Q_PROPERTY(bool hasExt READ hasExt)
public:
    static constexpr int kScriptType = 3;

    QString key;
    QString name;
    QString api;
    int type = 1;
    int searchable = 1;
    // Address of the ext script (or other ext text); the empty text stands for none.
    QString ext;

    bool hasExt() const { return !ext.isEmpty(); }
    bool isSearchable() const { return searchable != 0; }
    bool operator==(const SourceModel &) const = default;
};

// One live channel: its name, its address and its group ("" for channels of a source
// configuration, whose address is that of a live-list text).
struct LiveChannel
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(QString group MEMBER group)
public:
    QString name;
    QString url;
    QString group;

    bool operator==(const LiveChannel &) const = default;
};

struct LiveGroup
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QVariantList channels READ channelsVariant)
public:
    QString name;
    QList<LiveChannel> channels;

    QVariantList channelsVariant() const;
    bool operator==(const LiveGroup &) const = default;
};

} // namespace vorlu

Q_DECLARE_METATYPE(vorlu::SourceModel)
Q_DECLARE_METATYPE(vorlu::LiveChannel)
Q_DECLARE_METATYPE(vorlu::LiveGroup)
