// State of the settings page: the language, theme, player engine and decoder choices (each a
// sheet route), the cache size and its clearing, the script cache's count and the reload of
// the selected script source behind a notice, the update check and the information dialogs.
// Both layouts draw this state; the Zandu rail's section lives here. GUI-thread only; owned by
// its page.
#pragma once

#include "screens/settings/settings_labels.h"
#include "widgets/kit/screen_state.h"

#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class SettingsScreenState : public vorlu::ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(QString cacheSizeText READ cacheSizeText NOTIFY changed FINAL)
    Q_PROPERTY(QString jsCacheText READ jsCacheText NOTIFY changed FINAL)
    Q_PROPERTY(bool jsReloading READ jsReloading NOTIFY changed FINAL)
    Q_PROPERTY(int selectedPlayerType READ selectedPlayerType NOTIFY changed FINAL)
    Q_PROPERTY(int selectedDecoderMode READ selectedDecoderMode NOTIFY changed FINAL)
    Q_PROPERTY(int section READ section WRITE setSection NOTIFY sectionChanged FINAL)
    Q_PROPERTY(QString languageLabel READ languageLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString themeLabel READ themeLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString playerTypeLabel READ playerTypeLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString decoderLabel READ decoderLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString versionLabel READ versionLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString contactsLabel READ contactsLabel NOTIFY changed FINAL)
    // The rows of the Zandu panel for `section`: maps with id, title and hasValue.
    Q_PROPERTY(QVariantList zanduRows READ zanduRows NOTIFY sectionChanged FINAL)
    // The value text of each row that has one, by row id.
    Q_PROPERTY(QVariantMap rowValues READ rowValues NOTIFY changed FINAL)
public:
    explicit SettingsScreenState(QObject *parent = nullptr);
    ~SettingsScreenState() override;

    QString title() const;
    QString cacheSizeText() const { return m_cacheSizeText; }
    QString jsCacheText() const { return m_jsCacheText; }
    bool jsReloading() const { return m_jsReloading; }
    int selectedPlayerType() const { return m_selectedPlayerType; }
    int selectedDecoderMode() const { return m_selectedDecoderMode; }
    int section() const { return m_section; }
    void setSection(int section);
    QString languageLabel() const;
    QString themeLabel() const;
    QString playerTypeLabel() const;
    QString decoderLabel() const;
    QString versionLabel() const;
    QString contactsLabel() const;
    QVariantList zanduRows() const { return zanduRowIds(m_section); }
    QVariantMap rowValues() const;

    // Runs a row by its id: language, theme, reload, clearCache, player, decoder, update,
    // customerService, privacy, feedback, about.
    Q_INVOKABLE void activate(const QString &id);
    // A choice sheet's row: applies choice `index` of `sheet` (also while the page closes),
    // then, while the page is shown, closes `sheetView` by identity.
    Q_INVOKABLE void choose(const QString &sheet, int index, QObject *sheetView);
    // The back button: closes the page unless its route refuses.
    Q_INVOKABLE void close();

    void showSheet(const QString &sheet);
    void reloadJsSource();
    void showClearCacheDialog();

    // The cache folder measured and cleared (tests); the platform's by default, and an empty
    // text stands for a folder that cannot be obtained.
    void setCacheFolder(const QString &folder) { m_cacheFolder = folder; }

Q_SIGNALS:
    void changed();
    void sectionChanged();

protected:
    void ready() override;
    void afterFirstFrame() override;

private:
    QString cacheFolder() const;
    int currentIndexOf(const QString &sheet) const;
    QCoro::Task<void> loadCacheSize();
    QCoro::Task<void> loadJsCacheInfo();
    QCoro::Task<void> loadPlayerType();
    QCoro::Task<void> applyChoice(QString sheet, int index, QPointer<QObject> sheetView);
    QCoro::Task<void> runReload();
    QCoro::Task<void> confirmClear();
    QCoro::Task<void> clearCache();

    QString m_cacheSizeText;
    QString m_jsCacheText;
    bool m_jsReloading = false;
    int m_selectedPlayerType = 0;
    int m_selectedDecoderMode = 0;
    int m_section = 0;
    std::optional<QString> m_cacheFolder;
};

} // namespace vorlu
