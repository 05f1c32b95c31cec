// State of the QR login page: a code from the backend, its status asked every 2500 ms on the
// injected clock (one request at a time), and the login stored once a phone confirmed it.
// Answers for a code that is no longer shown change nothing. GUI-thread only; owned by its page.
#pragma once

#include "models/account_answers.h"
#include "widgets/kit/screen_state.h"

#include <QQmlEngine>
#include <QVariantMap>

#include <qcorotask.h>

namespace vorlu {

class ClockTimer;

class QrLoginScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Phase phase READ phase NOTIFY changed FINAL)
    Q_PROPERTY(QString qrText READ qrText NOTIFY changed FINAL)
    Q_PROPERTY(bool polling READ polling NOTIFY changed FINAL)
public:
    enum class Phase { Loading, Ready, Expired, Error, Done };
    Q_ENUM(Phase)

    static constexpr qint64 kPollMs = 2500;

    explicit QrLoginScreenState(QObject *parent = nullptr);
    ~QrLoginScreenState() override;

    Phase phase() const { return m_phase; }
    QString qrText() const { return m_qrText; }
    bool polling() const { return m_polling; }

    // A new code (the retry, new-code and refresh buttons).
    Q_INVOKABLE void create();
    // The back button: closes the page without a result.
    Q_INVOKABLE void leave();

Q_SIGNALS:
    void changed();

protected:
    void ready() override;
    void disposing() override;

private:
    void setPhase(Phase phase);
    void poll();
    QCoro::Task<void> runCreate();
    QCoro::Task<void> runPoll();
    QCoro::Task<void> applyLogin(QString token, SignedInAccount account);

    Phase m_phase = Phase::Loading;
    QString m_qrToken;
    QString m_qrText;
    bool m_polling = false;
    quint64 m_generation = 0; // rises with every new code
    ClockTimer *m_pollTimer = nullptr;
};

} // namespace vorlu
