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

    // Copies: QCoro 0.8 moves from a member named in co_return.
    QCoro::Task<std::optional<OJson>> getIni() override
    {
        std::optional<OJson> copy = ini;
        co_return copy;
    }
    QCoro::Task<QString> markcode() override
    {
        QString copy = mark;
        co_return copy;
    }
};

} // namespace vorlu::test
