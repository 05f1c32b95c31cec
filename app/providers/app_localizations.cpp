/*
 * Holds one string table that load replaces and translate reads. QML gets the object through
 * create, so setInstance must run before the engine first asks for the singleton; each load then
 * signals the bindings to read again.
 */
#include "providers/app_localizations.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcL10n, "vorlu.l10n")

namespace vorlu {

namespace {
AppLocalizations *g_l10n = nullptr;
}

AppLocalizations::AppLocalizations(QObject *parent)
    : QObject(parent)
{}

AppLocalizations::~AppLocalizations()
{
    // Another instance may have been installed since, and its pointer must stay.
    if (g_l10n == this)
        g_l10n = nullptr;
}

void AppLocalizations::setInstance(AppLocalizations *l10n)
{
    g_l10n = l10n;
}

AppLocalizations *AppLocalizations::create(QQmlEngine *, QJSEngine *)
{
    Q_ASSERT(g_l10n);
    // Otherwise the engine would take ownership and delete an object that C++ owns.
    QJSEngine::setObjectOwnership(g_l10n, QJSEngine::CppOwnership);
    return g_l10n;
}

bool AppLocalizations::load(const QString &languageCode, const QString &resourceRoot)
{
    m_locale = languageCode;
    // Cleared before reading, so a failed load cannot show the previous table's texts.
    m_strings.clear();
    const QString path
        = resourceRoot + QStringLiteral("lib/l10n/app_") + languageCode + QStringLiteral(".json");
    QFile file(path);
    bool ok = false;
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (doc.isObject()) {
            const QJsonObject object = doc.object();
            // Values that are not strings are converted: 5 becomes "5", a nested object an empty
            // text.
            for (auto it = object.begin(); it != object.end(); ++it)
                m_strings.insert(it.key(), it.value().toVariant().toString());
            ok = true;
        }
    }
    if (!ok)
        qCWarning(lcL10n).noquote()
            << "localisation table missing or not a JSON object, keys shown as they are:" << path;
    // Emitted after a failure too, because the locale and the table have changed by then.
    Q_EMIT loaded();
    return ok;
}

QString AppLocalizations::translate(const QString &key) const
{
    return m_strings.value(key, key);
}

} // namespace vorlu
