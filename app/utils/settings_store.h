// The key-value settings store (INI file through QSettings) in the application's config
// folder. One instance owned by the composition root; tests point it at a temporary file.
// GUI-thread only. Values are written at once (sync after each change). A change that cannot
// be saved (the folder cannot be written, or a damaged original could not be kept aside
// first) holds in memory for the run: one warning line names the file and why, and
// saveFailed() tells the user once.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace vorlu {

class Clock;

class SettingsStore : public QObject
{
    Q_OBJECT
public:
    // Default file: defaultFilePath(). `clock` gives the times in the names of copies kept
    // aside (without one, the machine's wall clock).
    explicit SettingsStore(QObject *parent = nullptr);
    explicit SettingsStore(const QString &filePath, QObject *parent = nullptr);
    SettingsStore(const QString &filePath, const Clock &clock, QObject *parent = nullptr);
    ~SettingsStore() override;

    // <AppConfigLocation>/settings.ini
    static QString defaultFilePath();
    QString filePath() const;

    bool contains(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<int> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;

    void setString(const QString &key, const QString &value);
    void setBool(const QString &key, bool value);
    void setInt(const QString &key, int value);
    void setDouble(const QString &key, double value);
    void setStringList(const QString &key, const QStringList &value);
    void remove(const QString &key);

    // Every key currently stored.
    QStringList keys() const;

    // The file could not be read as a whole (format error, a quoted value left open, bytes
    // the store never writes: control characters or text that is not UTF-8, a key written
    // twice), or it is more than the client ever writes (past maxFileBytes, or more than
    // maxForeignKeys keys that are not in settings_key::all). Its original is kept beside it
    // as "settings.ini.damaged-<yyyyMMdd-HHmmss>" and the file is cut back to the keys the
    // client knows, each at most maxValueBytes (a JSON list past it loses its largest entries
    // until it fits): at once for a file past the caps (so it is not rewritten whole on every
    // change), otherwise before the first write of the run. When no copy can be made, the
    // file stays as it is and every change of the run holds in memory only.
    bool isDamaged() const { return m_damaged; }

    static constexpr qint64 maxFileBytes = 1024 * 1024;
    static constexpr qsizetype maxValueBytes = 512 * 1024;
    static constexpr int maxForeignKeys = 64;
    // Copies kept of a damaged file, and of each damaged value; the oldest go first. A copy
    // is named by its time, and a number ("-002", "-003", …) when an existing copy's name has
    // that time or a later one: names sort in the order the copies were made (a plain number
    // after the time, from earlier runs, sorts by its value).
    static constexpr int keptCopies = 3;

    // The stored text of `key` cannot be read whole (`reason` says why): it is copied to
    // "<settings file>.<key>.damaged-<yyyyMMdd-HHmmss-zzz>" beside the file, with one warning
    // line naming the copy, unless the newest copy of the key already holds the same text.
    // Answers whether the text is kept aside (now or before, or nothing is stored); when not,
    // the stored text stays as it is (asked again, the copy is not tried again this run) and
    // every later change of the key holds in memory only.
    bool keepValueAside(const QString &key, const QString &reason);
    // The copies of `key`'s damaged values, oldest first (full paths).
    QStringList valueCopies(const QString &key) const;

    // Tests: a copy kept aside whose path `fault` answers a reason for fails with that reason
    // (they run where every folder can be written).
    void setCopyFault(std::function<QString(const QString &path)> fault) { m_copyFault = std::move(fault); }

Q_SIGNALS:
    void changed(const QString &key);
    // The first save of the run that did not reach the file.
    void saveFailed();

private:
    // Looks at the file as it was found: damaged, or past the caps (then cut back at once).
    void readFile();
    // The time now, in `format`, for a copy's name.
    QString copyTime(const QString &format) const;
    // The value of `key` as this run sees it: held in memory (none: removed) or stored.
    std::optional<QVariant> value(const QString &key) const;
    // `value` none removes the key.
    void write(const QString &key, const std::optional<QVariant> &value);
    // Whether the file may be written: a damaged original is kept aside first (and the file
    // cut back); false when that copy could not be made.
    bool keepDamagedCopy();
    void keepKnownKeys();
    // Syncs the file; false (after saveFailure) when the save did not reach it.
    bool save();
    // A save did not reach the file: one warning line for each reason a run meets (`logged`:
    // the caller's own line said it), saveFailed() once a run.
    void saveFailure(const QString &reason, bool logged = false);
    // Why a copy to `path` cannot be made ("" when nothing stands in its way yet).
    QString copyFault(const QString &path) const { return m_copyFault ? m_copyFault(path) : QString(); }

    const Clock *m_clock = nullptr;
    std::function<QString(const QString &)> m_copyFault;
    std::unique_ptr<QSettings> m_settings;
    bool m_damaged = false;
    QString m_damage;                    // why the file counts as damaged
    bool m_frozen = false;               // a damaged original could not be kept aside
    QHash<QString, size_t> m_keptValues; // key -> hash of its text kept aside this run
    QHash<QString, size_t> m_unkept;     // key -> hash of its damaged text that could not be
                                         // kept aside
    // Changes held for this run only (none: removed), and never written: their keys' stored
    // texts could not be kept aside, or the whole file's could not.
    QHash<QString, std::optional<QVariant>> m_held;
    QSet<QString> m_failureLines; // reasons already told in a warning line
    bool m_toldFailure = false;
};

} // namespace vorlu
