// What a screen or shared control reaches without a global: the clock, the settings store, the
// navigator, the backend's notices with the run's notice cache, the splash screen's branding
// loader and the home page's address. Owned by the composition root, which hands it to a page
// when it builds it; the page passes it to its state, dialogs get their opener's. GUI-thread only.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <utility>

#include <qcorotask.h>

namespace vorlu {

class Clock;
class Navigator;
class SettingsStore;

class ScreenContext : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the composition root")
public:
    ScreenContext(Clock &clock, SettingsStore &settings, Navigator &navigator, QObject *parent = nullptr);

    Clock &clock() const { return m_clock; }
    SettingsStore &settings() const { return m_settings; }
    Navigator &navigator() const { return m_navigator; }

    // The context of the page or dialog that holds `object`: the first `context` property of
    // type ScreenContext found along its QObject parents, then along its parent items; null
    // when there is none.
    static ScreenContext *of(const QObject *object);

    // The splash screen's branding: (start image, logo) addresses from the start-up
    // configuration; none until the backend client lands.
    std::function<QCoro::Task<std::pair<QString, QString>>()> loadBranding;
    // The page the splash screen replaces itself with (set by the composition root).
    QUrl homePage;

    // The backend's notices (maps with "title" and "content"), an empty list on any failure.
    std::function<QCoro::Task<QVariantList>()> getNotice;
    // The run's notice cache, shared by every notice bar: the first notice's text once loaded,
    // and whether some bar has started loading it. Set at most once; never cleared.
    QString cachedNotice;
    bool noticeRequested = false;

private:
    Clock &m_clock;
    SettingsStore &m_settings;
    Navigator &m_navigator;
};

} // namespace vorlu
