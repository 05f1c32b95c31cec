// State of the home screen, the root page for the whole run: the tab, the selected source, the
// account shown, the ban notice, and Back, over three parts the views bind to: the grid (its
// loads, paging, filters and sort), the feeds (banners, notice, continue row, clock) and the
// place the landscape views remember. Both layouts draw this one state, so a switch of layout
// keeps everything. GUI-thread only; owned by its page.
#pragma once

#include "models/source_model.h"
#include "screens/home/home_feeds.h"
#include "screens/home/home_grid.h"
#include "screens/home/home_zandu_place.h"
#include "widgets/kit/screen_state.h"

#include <QMetaObject>
#include <QQmlEngine>

#include <qcorotask.h>

namespace vorlu {

class ClockTimer;

// Told once a run, over the home page, when the stored login cannot be used this run (the
// credential store did not give its token).
inline constexpr char kUnusableLoginText[]
    = "ساقلانغان كىرىش ئۇچۇرىنى ئوقۇغىلى بولمىدى: بۇ قېتىم ئىشلىتىلمەيدۇ، قايتا كىرىڭ";
// Told the same way when the stored login is gone and has to be made again.
inline constexpr char kLoginGoneText[] = "ساقلانغان كىرىش ئۇچۇرى تېپىلمىدى، قايتا كىرىڭ";

class HomeScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tabIndex READ tabIndex NOTIFY changed FINAL)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY changed FINAL)
    Q_PROPERTY(QString sourceTabLabel READ sourceTabLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString userName READ userName NOTIFY changed FINAL)
    Q_PROPERTY(QString userAvatar READ userAvatar NOTIFY changed FINAL)
    // The account page the Merav Mine tab shows inline; empty until the state has its context.
    Q_PROPERTY(QUrl accountPage READ accountPage NOTIFY accountPageChanged FINAL)
    // Written by the page: the layout now drawn.
    Q_PROPERTY(bool zandu READ zandu WRITE setZandu NOTIFY zanduChanged FINAL)
    Q_PROPERTY(vorlu::HomeGrid *grid READ grid CONSTANT FINAL)
    Q_PROPERTY(vorlu::HomeFeeds *feeds READ feeds CONSTANT FINAL)
    Q_PROPERTY(vorlu::HomeZanduPlace *place READ place CONSTANT FINAL)
public:
    explicit HomeScreenState(QObject *parent = nullptr);
    ~HomeScreenState() override;

    static constexpr qint64 kUpdateDelayMs = 2000;

    int tabIndex() const { return m_tabIndex; }
    QString sourceName() const;
    QString sourceTabLabel() const;
    // The account shown by the Zandu sidebar ("" for a guest).
    QString userName() const;
    QString userAvatar() const;
    QUrl accountPage() const { return pageAddress(QStringLiteral("profile")); }
    bool banDialogShown() const { return m_banDialogShown; }
    bool zandu() const { return m_zandu; }
    void setZandu(bool zandu);
    HomeGrid *grid() const { return m_grid; }
    HomeFeeds *feeds() const { return m_feeds; }
    HomeZanduPlace *place() const { return m_place; }

    // Operations of both layouts (started without waiting).
    // The source sheet's rows, read once when it opens: maps of name, key, selected.
    Q_INVOKABLE QVariantList sourceRows() const;
    // A source card of the sheet (by its row); reloads also for the selected source.
    Q_INVOKABLE void chooseSource(int row);
    // The failed load again; with no source to ask, from the source list.
    Q_INVOKABLE void retryLoad();
    Q_INVOKABLE void onRemoteBack();
    Q_INVOKABLE void selectTab(int index);
    // A page of the table by name ("live", "search", "favorites", "history", "settings").
    Q_INVOKABLE void openPage(const QString &name);
    Q_INVOKABLE bool pageAvailable(const QString &name) const;
    Q_INVOKABLE QUrl pageAddress(const QString &name) const;
    // The Zandu layout: the Home tab, a focused grid card (kept, and focus paging), a sidebar
    // target, the source picker.
    Q_INVOKABLE void goHome();
    Q_INVOKABLE void cardFocused(int index);
    Q_INVOKABLE void openZanduTarget(int target);
    Q_INVOKABLE void pickSource();

Q_SIGNALS:
    void changed();
    void zanduChanged();
    void accountPageChanged();
    void focusHomeTab();

protected:
    void ready() override;
    void afterFirstFrame() override;
    void pageAboveClosed(const QString &name) override;
    void disposing() override;

private:
    QCoro::Task<void> initData();
    QCoro::Task<void> pickSourceTask();
    void attachParts();
    void maybeShowBanDialog();
    void maybeTellLoginNotice();
    void onUserChanged();
    void onLifecycle(int state);

    int m_tabIndex = 0;
    bool m_banDialogShown = false;
    bool m_zandu = false;

    HomeGrid *m_grid;
    HomeFeeds *m_feeds;
    HomeZanduPlace *m_place;

    ClockTimer *m_updateDelay = nullptr;
    QMetaObject::Connection m_lifecycleLink;
    QMetaObject::Connection m_userLink;
    QMetaObject::Connection m_reloadLink;
    QMetaObject::Connection m_sourcesLink;
};

} // namespace vorlu
