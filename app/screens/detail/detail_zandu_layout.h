// The landscape layout's part of the detail page: what its view shows beyond the shared state
// (the source's title, the poster address, the meta line, the cleaned description, the times
// of the preview), the resume toast in the root overlay and the remote-control focus keeping
// (the last focused control on a TV, the play button otherwise, at most 13 requests a second).
// Owned by its DetailScreenState; GUI-thread only.
#pragma once

#include "models/vod_model.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>

namespace vorlu {

class ClockTimer;
class DetailScreenState;

// Year, area and type name, those that are not empty, joined by " · ".
QString metaLineOf(const VodModel &vod);
// A card's text: the episode's name, or "<index + 1>-قىسىم" without one.
QString zdEpisodeLabel(int index, const QString &name);

class DetailZanduPart : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the detail page")
    Q_PROPERTY(QString sourceTitle READ sourceTitle NOTIFY changed FINAL)
    Q_PROPERTY(bool showVideo READ showVideo NOTIFY changed FINAL)
    // The preview's held first picture is drawn, unseen under the poster, so that it shows at
    // once when the preview plays.
    Q_PROPERTY(bool videoHeld READ videoHeld NOTIFY changed FINAL)
    Q_PROPERTY(QString posterSource READ posterSource NOTIFY changed FINAL)
    Q_PROPERTY(QString metaLine READ metaLine NOTIFY changed FINAL)
    Q_PROPERTY(QString description READ description NOTIFY changed FINAL)
    Q_PROPERTY(int episodeCount READ episodeCount NOTIFY changed FINAL)
    Q_PROPERTY(QString episodeHeader READ episodeHeader NOTIFY changed FINAL)
    Q_PROPERTY(bool canPlay READ canPlay NOTIFY changed FINAL)
    Q_PROPERTY(QString positionText READ positionText NOTIFY positionChanged FINAL)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed FINAL)
    Q_PROPERTY(double progress READ progress NOTIFY positionChanged FINAL)
    // The play button, the default target of the focus keeping (set by the view).
    Q_PROPERTY(QQuickItem *playFocus READ playFocus WRITE setPlayFocus NOTIFY playFocusChanged FINAL)
    // The preview's box (set by the view): the next-episode banner sits over its lower part,
    // clear of the title block and the episode cards.
    Q_PROPERTY(QQuickItem *bannerSpot READ bannerSpot WRITE setBannerSpot NOTIFY bannerSpotChanged FINAL)
public:
    static constexpr int kFocusBudget = 13;
    static constexpr qint64 kFocusWindowMs = 1'000;
    static constexpr qint64 kToastMs = 3'000;
    static constexpr qint64 kRestoreAgainMs = 320;

    explicit DetailZanduPart(DetailScreenState &state);
    ~DetailZanduPart() override;

    // The selected source's name, else "VorluTV".
    QString sourceTitle() const;
    // The video (not the poster) shows whenever the page's player is ready, whichever layout
    // started it, and the full-screen page is not open.
    bool showVideo() const;
    bool videoHeld() const;
    QString posterSource() const;
    QString metaLine() const;
    QString description() const;
    // Episode names, else addresses.
    int episodeCount() const;
    // "قىسىملار (" n ")："
    QString episodeHeader() const;
    // "قويۇش" and the full-screen button run only while there are episode addresses.
    bool canPlay() const;
    QString positionText() const;
    QString durationText() const;
    double progress() const;
    QQuickItem *playFocus() const { return m_playFocus; }
    void setPlayFocus(QQuickItem *item);
    QQuickItem *bannerSpot() const { return m_bannerSpot; }
    void setBannerSpot(QQuickItem *item);

    Q_INVOKABLE void playEpisode(int index);
    Q_INVOKABLE void switchPlaySource(int index);
    Q_INVOKABLE QString episodeLabel(int index, const QString &name) const;

    // Called by the state: at its start (the focus listener) and when it is released.
    void start();
    void dispose();

    // Focus keeping.
    bool focusLost() const;
    bool isFocusInThisRoute(QQuickItem *item) const;
    void scheduleRestore();
    void restore(bool force);
    void pageAboveClosed();
    QQuickItem *lastFocus() const { return m_lastFocus; }
    int focusRequests() const { return m_focusRequests; }
    bool restoreScheduled() const { return m_restoreScheduled; }

    // The resume toast: one entry of the root overlay, removed after 3 s or at release.
    void showResumeToast(qint64 positionMs);
    void removeResumeToast();
    qint64 resumeToastEntry() const { return m_toastEntry; }

Q_SIGNALS:
    void changed();
    void positionChanged();
    void playFocusChanged();
    void bannerSpotChanged();

private:
    void watchWindow();
    void onPrimaryFocusChange();
    bool isTv() const;

    DetailScreenState &m_state;
    QPointer<QQuickItem> m_playFocus;
    QPointer<QQuickItem> m_bannerSpot;
    QPointer<QQuickItem> m_lastFocus;
    bool m_restoringFocus = false;
    int m_focusRequests = 0;
    qint64 m_focusWindowStart = 0;
    bool m_restoreScheduled = false;
    QMetaObject::Connection m_windowFocus;
    qint64 m_toastEntry = 0;
    ClockTimer *m_toastTimer = nullptr;
    bool m_started = false;
};

} // namespace vorlu
