// The backend's start-up configuration and mark code as the source configuration reads them:
// a configuration object (or none) and a fixed mark code.
#pragma once

#include "catalogue/catalogue_backends.h"

namespace vorlu::test {

class FakeStartupConfig : public catalogue::StartupConfig
{
public:
    std::optional<OJson> ini;
    QString mark = QStringLiteral("mark-1");

    QCoro::Task<std::optional<OJson>> getIni() override { co_return ini; }
    QCoro::Task<QString> markcode() override { co_return mark; }
};

} // namespace vorlu::test
