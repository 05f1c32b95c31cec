// The localisation table, read from the asset "lib/l10n/app_<code>.json" (a resource). Every
// locale resolves to "zh", the one supported language. GUI-thread only.
#pragma once

#include <QHash>
#include <QObject>
#include <QQmlEngine>

namespace vorlu {

class AppLocalizations : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString locale READ locale NOTIFY loaded FINAL)
    Q_PROPERTY(QString settings READ settings NOTIFY loaded FINAL)
    Q_PROPERTY(QString me READ me NOTIFY loaded FINAL)
public:
    explicit AppLocalizations(QObject *parent);
    ~AppLocalizations() override;

    // QML's singleton is the one the composition root installs (tests install their own).
    static void setInstance(AppLocalizations *l10n);
    static AppLocalizations *create(QQmlEngine *, QJSEngine *);

    static bool isSupported(const QString &languageCode) { return languageCode == QLatin1String("zh"); }
    // Whatever the stored or preferred locale, the table is the one for "zh".
    static QString resolve(const QString &) { return QStringLiteral("zh"); }

    // Loads the table of the code from `resourceRoot` ("qrc:" form by default). A missing or
    // malformed table logs one line and leaves an empty table (keys show as themselves).
    bool load(const QString &languageCode, const QString &resourceRoot = QStringLiteral(":/"));

    QString locale() const { return m_locale; }
    Q_INVOKABLE QString translate(const QString &key) const;
    QString settings() const { return translate(QStringLiteral("settings")); }
    QString me() const { return translate(QStringLiteral("me")); }
    int size() const { return int(m_strings.size()); }

Q_SIGNALS:
    void loaded();

private:
    QString m_locale;
    QHash<QString, QString> m_strings;
};

} // namespace vorlu
