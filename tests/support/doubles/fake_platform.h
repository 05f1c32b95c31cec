// Platform ports for screen tests: a wake lock that records its holders and calls, a lifecycle
// the test sets, and a brightness (with the on-screen keyboard) that records what was asked.
// GUI thread only.
#pragma once

#include "device/app_lifecycle.h"
#include "device/brightness.h"
#include "device/wake_lock.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <optional>

namespace vorlu {

class FakeWakeLock : public WakeLock
{
public:
    void enable(const void *holder) override;
    void disable(const void *holder) override;
    bool isHeld() const override { return !m_holders.isEmpty(); }

    QSet<const void *> holders() const { return m_holders; }
    // "enable" / "disable" per call, in order.
    QStringList calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

private:
    QSet<const void *> m_holders;
    QStringList m_calls;
};

class FakeLifecycle : public AppLifecycle
{
    Q_OBJECT
public:
    using AppLifecycle::AppLifecycle;
    State state() const override { return m_state; }
    // Emits stateChanged when the state changes.
    void setState(State state);

private:
    State m_state = State::Resumed;
};

class FakeBrightness : public Brightness, public OnScreenKeyboard
{
public:
    // None: reading fails, as on the desktop.
    void setCurrent(std::optional<double> value) { m_current = value; }
    QCoro::Task<std::optional<double>> current() override;
    QCoro::Task<void> set(double value) override;
    void hide() override { ++m_keyboardHides; }

    QList<double> setValues() const { return m_set; }
    int keyboardHides() const { return m_keyboardHides; }

private:
    std::optional<double> m_current;
    QList<double> m_set;
    int m_keyboardHides = 0;
};

} // namespace vorlu
