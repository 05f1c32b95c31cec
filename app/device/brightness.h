// Screen brightness (0..1) and the on-screen keyboard of the platform. Interfaces so tests and
// other platforms supply their own forms. On the desktop there is neither: reading the
// brightness gives none (callers use their fallback), setting it does nothing, and hiding the
// keyboard does nothing. GUI thread only.
#pragma once

#include <optional>

#include <qcorotask.h>

namespace vorlu {

class Brightness
{
public:
    virtual ~Brightness() = default;
    // None when the platform offers no brightness control.
    virtual QCoro::Task<std::optional<double>> current() = 0;
    // Failures are silent.
    virtual QCoro::Task<void> set(double value) = 0;
};

class OnScreenKeyboard
{
public:
    virtual ~OnScreenKeyboard() = default;
    virtual void hide() = 0;
};

class DesktopBrightness : public Brightness
{
public:
    QCoro::Task<std::optional<double>> current() override;
    QCoro::Task<void> set(double value) override;
};

class DesktopOnScreenKeyboard : public OnScreenKeyboard
{
public:
    void hide() override {}
};

} // namespace vorlu
