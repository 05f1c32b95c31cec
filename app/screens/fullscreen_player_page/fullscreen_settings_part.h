// The full-screen page's settings sheet: speed, picture fit, intro and outro marks, the player
// engine, replay, refresh and picture-in-picture, and the sheet route itself. The page keeps the
// values here (its video binds the fit, its position rules read the marks); the sheet's view
// reads and calls this part only, so it redraws in place after each choice. Owned by its page
// state, which it reaches through FullscreenSheetHost alone. GUI-thread only.
#pragma once

#include "player/app_player.h"
#include "player/player_types.h"
#include "screens/shared/fullscreen_player_request.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <qcorotask.h>

namespace vorlu {

class Route;
class ScreenState;

// What the sheet reads of the page it opens over.
class FullscreenSheetHost
{
public:
    // The page's screen: its context, whether it is shown, the guard of its work.
    virtual const ScreenState &screen() const = 0;
    // The page's request: its player, its address and its refresh.
    virtual const FullscreenPlayerPage &request() const = 0;
    // The position and duration as last reported.
    virtual Micros position() const = 0;
    virtual Micros duration() const = 0;

protected:
    ~FullscreenSheetHost() = default;
};

class FullscreenSettingsPart : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the full-screen player page")
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged FINAL)
    Q_PROPERTY(QStringList rateLabels READ rateLabels CONSTANT FINAL)
    Q_PROPERTY(double rate READ rate NOTIFY rateChanged FINAL)
    // -1 when the rate in force is none of the chips (a reported 1.25).
    Q_PROPERTY(int selectedRateIndex READ selectedRateIndex NOTIFY rateChanged FINAL)
    Q_PROPERTY(int fitIndex READ fitIndex NOTIFY fitChanged FINAL)
    Q_PROPERTY(QString fitLabel READ fitLabel NOTIFY fitChanged FINAL)
    Q_PROPERTY(qint64 introMarkMs READ introMarkMs NOTIFY marksChanged FINAL)
    Q_PROPERTY(qint64 outroLengthMs READ outroLengthMs NOTIFY marksChanged FINAL)
    Q_PROPERTY(QString introChipText READ introChipText NOTIFY marksChanged FINAL)
    Q_PROPERTY(QString outroChipText READ outroChipText NOTIFY marksChanged FINAL)
    Q_PROPERTY(QStringList engineLabels READ engineLabels CONSTANT FINAL)
    Q_PROPERTY(int engineIndex READ engineIndex NOTIFY engineChanged FINAL)
public:
    // How long the sheet's floating bars show.
    static constexpr int kBarMs = 4000;

    explicit FullscreenSettingsPart(FullscreenSheetHost &host, QObject *parent = nullptr);

    static const QList<double> &rates();
    QStringList rateLabels() const;
    double rate() const { return m_rate; }
    int selectedRateIndex() const;
    int fitIndex() const { return m_fitIndex; }
    VideoFit fit() const { return VideoFit(m_fitIndex); }
    QString fitLabel() const;
    Micros introMark() const { return m_intro; }
    Micros outroLength() const { return m_outro; }
    qint64 introMarkMs() const { return m_intro.count() / 1000; }
    qint64 outroLengthMs() const { return m_outro.count() / 1000; }
    QString introChipText() const;
    QString outroChipText() const;
    QStringList engineLabels() const;
    int engineIndex() const;
    bool isOpen() const;
    Route *route() const { return m_route; }

    // "设置": opens the sheet as a sheet route over the page, once.
    Q_INVOKABLE void show();
    // Closes the sheet's own route, when it is still open (never the page under it).
    void close();

    Q_INVOKABLE void chooseRate(int index);
    Q_INVOKABLE void cycleFit();
    // The intro mark at the current position; the outro length from it to the end.
    Q_INVOKABLE void markIntro();
    Q_INVOKABLE void markOutro();
    Q_INVOKABLE void resetMarks();
    Q_INVOKABLE void chooseEngine(int index);
    Q_INVOKABLE void replay();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void togglePip();

    // The operations, awaitable. A failure of a step ends the operation there and reaches the
    // caller (the invokables log it).
    QCoro::Task<void> setRate(double rate);
    QCoro::Task<void> switchPlayer(PlayerType type);
    QCoro::Task<void> replayNow();
    QCoro::Task<void> refreshNow();
    QCoro::Task<void> togglePipNow();

    void setFitIndex(int index);
    void setIntroMark(Micros mark);
    void setOutroLength(Micros length);
    // The rate in force: taken by the player, or reported by it.
    void setStoredRate(double rate);

Q_SIGNALS:
    void openChanged();
    void rateChanged();
    void fitChanged();
    void marksChanged();
    void engineChanged();

private:
    void showFloatingBar(const QString &text);

    FullscreenSheetHost &m_host;
    QPointer<Route> m_route;
    double m_rate = 1.0;
    int m_fitIndex = 0;
    Micros m_intro{0};
    Micros m_outro{0};
};

} // namespace vorlu
