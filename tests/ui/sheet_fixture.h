// A real navigator window with a screen context for the shared sheets and dialogs: the fake
// cast seam, a real SourceProvider on loopback, the real frame scheduler; and the sample
// sources and renderers their tests use.
#pragma once

#include "fake_services.h"
#include "quick_fixture.h"
#include "source_provider_kit.h"
#include "temp_settings.h"
#include "widgets/kit/screen_context.h"

namespace vorlu::test {

inline SourceModel sampleSource(const QString &key, const QString &name)
{
    SourceModel s;
    s.key = key;
    s.name = name;
    s.api = QStringLiteral("http://127.0.0.1:9/") + key;
    s.type = 1;
    return s;
}

inline DlnaDevice sampleRenderer(const QString &name, const QString &location)
{
    DlnaDevice d;
    d.name = name;
    d.location = location;
    d.controlUrl = location + QStringLiteral("/ctl");
    return d;
}

struct SheetFixture : UiFixture
{
    FakeCastApi cast;
    TempSettings settings;
    SourceProviderKit sources{*settings, clock};

    SheetFixture()
    {
        context.cast = &cast;
        context.sources = &sources.provider();
    }
    // The view of the top route, and an item of its content by object name.
    QObject *top() const { return navigator.topRoute() ? navigator.topRoute()->view() : nullptr; }
    QQuickItem *part(const char *name) const
    {
        QObject *view = top();
        QQuickItem *content = view ? view->property("contentItem").value<QQuickItem *>() : nullptr;
        return findItem(content, QLatin1String(name));
    }
};

} // namespace vorlu::test
