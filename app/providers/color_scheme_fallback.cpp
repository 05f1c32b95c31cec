// The desktop's colour scheme where no platform source is built: light, never changing.
#include "providers/app_provider.h"

namespace vorlu {

namespace {

class LightColorScheme : public ColorSchemeSource
{
public:
    using ColorSchemeSource::ColorSchemeSource;
    bool prefersDark() const override { return false; }
};

} // namespace

ColorSchemeSource *ColorSchemeSource::createSystem(QObject *parent)
{
    return new LightColorScheme(parent);
}

} // namespace vorlu
