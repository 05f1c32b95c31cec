/*
 * Stores the references it is given; the objects behind them must outlive the context.
 */
#include "screens/screen_context.h"

namespace vorlu {

ScreenContext::ScreenContext(Clock &clock, SettingsStore &settings, Navigator &navigator, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_settings(settings)
    , m_navigator(navigator)
{}

} // namespace vorlu
