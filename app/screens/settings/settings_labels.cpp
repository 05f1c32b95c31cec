/*
 * Turns setting values into the texts of the settings page and builds the row and choice lists
 * that page shows. The functions keep no state and depend only on their arguments. A value and its
 * choice are tied by position: the label functions read the same numbers as the order of choices
 * in sheetRowsFor(), so the two must change together. Sheets are picked by a string id, and an
 * unknown id gives an empty title, list or note.
 */
#include "screens/settings/settings_labels.h"

#include <QVariantMap>

namespace vorlu {

namespace {

// Wraps the text in a left-to-right isolate (U+2066) and its closing mark (U+2069), so that digits
// and Latin units keep their order inside right-to-left text.
QString ltrRun(const QString &text)
{
    return QChar(0x2066) + text + QChar(0x2069);
}

// The keys are the names by which the reader of the map finds its values, so renaming one here
// breaks that lookup without a build error.
QVariantMap row(const QString &id, const QString &title, bool hasValue = true)
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("hasValue"), hasValue},
    };
}

// An empty subtitle or colour is still put in the map, so each choice has the same four keys.
QVariantMap choice(const QString &title, const QString &subtitle, const QString &icon, const QString &color)
{
    return {
        {QStringLiteral("title"), title},
        {QStringLiteral("subtitle"), subtitle},
        {QStringLiteral("icon"), icon},
        {QStringLiteral("iconColor"), color},
    };
}

const QString kAmber = QStringLiteral("#FFC107");
// Empty: the accent colour of the kits.
const QString kAccent;

} // namespace

QString formatBytes(qint64 bytes)
{
    constexpr qint64 kKb = 1024;
    constexpr qint64 kMb = kKb * 1024;
    constexpr qint64 kGb = kMb * 1024;
    QString text;
    if (bytes < 1)
        text = QStringLiteral("0 MB");
    else if (bytes >= kGb)
        text = QString::number(double(bytes) / double(kGb), 'f', 2) + QStringLiteral(" GB");
    else if (bytes >= kMb)
        text = QString::number(double(bytes) / double(kMb), 'f', 1) + QStringLiteral(" MB");
    else if (bytes < kKb)
        text = QString::number(bytes) + QStringLiteral(" B");
    else
        text = QString::number(double(bytes) / double(kKb), 'f', 1) + QStringLiteral(" KB");
    return ltrRun(text);
}

QString unknownCacheSizeText()
{
    return QStringLiteral("0 MB");
}

QString jsCacheTextFor(qint64 files)
{
    // Zero and negative counts share the text for none.
    if (files <= 0)
        return QStringLiteral("يوق");
    return ltrRun(QString::number(files)) + QStringLiteral(" ھۆججەت");
}

QString languageLabelFor(const QString &languageCode)
{
    // One language is offered; an unknown code still reads as it.
    Q_UNUSED(languageCode)
    return QStringLiteral("ئۇيغۇرچە");
}

QString themeLabelFor(int themeIndex)
{
    // 0 and 1 have their own labels; every other number, negative ones included, reads as the dark
    // theme.
    switch (themeIndex) {
    case 0:
        return QStringLiteral("سىستېما");
    case 1:
        return QStringLiteral("ئاق");
    default:
        return QStringLiteral("قاراڭغۇ");
    }
}

QString mpvEngineName()
{
    return QStringLiteral("libmpv");
}

QString playerTypeLabelFor(int playerType)
{
    // Any number above 0 means the second engine; 0 and negative numbers mean the mpv one.
    if (playerType > 0)
        return QStringLiteral("Video Player (رەسمىي)");
    return mpvEngineName() + QStringLiteral(" (سۈكۈت)");
}

QString decoderLabelFor(int decoderMode)
{
    // The higher threshold must be tested first, since 2 would also pass the test for 1. So 2 and
    // up is software decoding, 1 is hardware, and 0 or less is automatic.
    if (decoderMode > 1)
        return QStringLiteral("يۇمشاق كود يېشىش");
    if (decoderMode > 0)
        return QStringLiteral("قاتتىق كود يېشىش");
    return QStringLiteral("ئاپتوماتىك (تەۋسىيە)");
}

QString versionLabelFor(const QString &version)
{
    return QStringLiteral("v") + version;
}

QString contactsLabelFor(qsizetype contacts)
{
    // No contacts gives an empty string rather than a zero count.
    if (contacts <= 0)
        return {};
    return QString::number(contacts) + QStringLiteral(" ئۇچۇر");
}

// Returns whole rows, each with id, title and value mark, in display order. Sections 0 and 1 are
// matched exactly, and any other number gets the last group.
QVariantList zanduRowIds(int section)
{
    switch (section) {
    case 0:
        return {
            row(QStringLiteral("language"), QStringLiteral("تىل")),
            row(QStringLiteral("theme"), QStringLiteral("تېما")),
            row(QStringLiteral("reload"), QStringLiteral("JS مەنبەنى قايتا يۈكلەش")),
            row(QStringLiteral("clearCache"), QStringLiteral("غەملەك تازىلاش")),
        };
    case 1:
        return {
            row(QStringLiteral("player"), QStringLiteral("قويغۇچ يادروسى")),
            row(QStringLiteral("decoder"), QStringLiteral("كود يېشىش ئۇسۇلى")),
        };
    default:
        return {
            row(QStringLiteral("update"), QStringLiteral("يېڭىلاشنى تەكشۈرۈش")),
            row(QStringLiteral("about"), QStringLiteral("قوللىنىش ھەققىدە")),
            row(QStringLiteral("feedback"), QStringLiteral("پىكىر"), false),
            row(QStringLiteral("privacy"), QStringLiteral("شەخسىيەت"), false),
        };
    }
}

QString sheetTitleFor(const QString &sheet)
{
    if (sheet == QLatin1String("theme"))
        return QStringLiteral("تېمىنى تاللاڭ");
    if (sheet == QLatin1String("language"))
        return QStringLiteral("تىل تاللاڭ");
    if (sheet == QLatin1String("player"))
        return QStringLiteral("قويغۇچ يادروسىنى تاللاڭ");
    if (sheet == QLatin1String("decoder"))
        return QStringLiteral("كود يېشىش ئۇسۇلىنى تاللاڭ");
    return {};
}

QVariantList sheetRowsFor(const QString &sheet)
{
    // The order is the meaning: system, light and dark stand at 0, 1 and 2, as themeLabelFor()
    // reads them.
    if (sheet == QLatin1String("theme")) {
        return {
            choice(QStringLiteral("سىستېما"), {}, QStringLiteral("brightness_auto"), kAmber),
            choice(QStringLiteral("ئاق"), {}, QStringLiteral("light_mode"), kAmber),
            choice(QStringLiteral("قاراڭغۇ"), {}, QStringLiteral("dark_mode"), kAmber),
        };
    }
    if (sheet == QLatin1String("language"))
        return {
            choice(QStringLiteral("ئۇيغۇرچە"), {}, QStringLiteral("language"), kAccent),
        };
    if (sheet == QLatin1String("player")) {
        // Position 0 is the mpv engine and 1 the other, in step with playerTypeLabelFor().
        return {
            choice(mpvEngineName() + QStringLiteral(" (سۈكۈتتىكى)"),
                   QStringLiteral("ماسلىشىشچانلىقى كۈچلۈك، ھەممە سۇپىنى قوللايدۇ"),
                   QStringLiteral("play_circle_filled"), kAccent),
            choice(QStringLiteral("Video Player (رەسمىي)"),
                   QStringLiteral("ExoPlayer/AVPlayer، ھەجىمى ئەڭ كىچىك، بارلىق سۇپىلار"),
                   QStringLiteral("smart_display"), kAccent),
        };
    }
    if (sheet == QLatin1String("decoder")) {
        // Automatic, hardware and software stand at 0, 1 and 2, as in decoderLabelFor().
        return {
            choice(QStringLiteral("ئاپتوماتىك (تەۋسىيە)"),
                   QStringLiteral("ئۈسكۈنىگە ماسلىشىپ ئاپتوماتىك تاللىنىدۇ"), QStringLiteral("auto_awesome"),
                   kAccent),
            choice(QStringLiteral("قاتتىق كود يېشىش"),
                   QStringLiteral(
                       "CPU ئىشلىتىش ئاز، يۇقىرى ئېنىقلىقتا راۋان (قارا ئېكران بولسا ئاپتوماتىكقا قايتىڭ)"),
                   QStringLiteral("bolt"), kAccent),
            choice(QStringLiteral("يۇمشاق كود يېشىش"),
                   QStringLiteral("سۈرەت بۇزۇلۇش، يېشىل ئېكران، ئاۋاز-سۈرەت ماسلاشماسلىقتا تاللاڭ"),
                   QStringLiteral("memory"), kAccent),
        };
    }
    return {};
}

QString sheetNoteFor(const QString &sheet)
{
    // Only the decoder sheet has a note; the others get an empty string.
    if (sheet == QLatin1String("decoder"))
        return QStringLiteral(
            "ئۆزگەرتىش كېيىنكى قويۇشتا كۈچكە ئىگە بولىدۇ؛ Video Player يادروسىغا قوللىنىلمايدۇ");
    return {};
}

} // namespace vorlu
