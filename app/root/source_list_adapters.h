// The backend client as the source list reads it: the start-up configuration and mark code,
// and the source box fetched through the client.
#pragma once

#include "backend/auth_service.h"
#include "backend/source_box.h"
#include "catalogue/catalogue_backends.h"

namespace vorlu {

class AuthStartupConfig final : public catalogue::StartupConfig
{
public:
    explicit AuthStartupConfig(AuthService &auth)
        : m_auth(auth)
    {}
    QCoro::Task<std::optional<OJson>> getIni() override { return m_auth.getIni(); }
    QCoro::Task<QString> markcode() override { return m_auth.deviceMarkcode(); }

private:
    AuthService &m_auth;
};

class BoxFetcher final : public catalogue::SourceBoxFetcher
{
public:
    explicit BoxFetcher(SourceBox &box)
        : m_box(box)
    {}
    bool isBoxUrl(const QString &address) const override { return SourceBox::isBoxUrl(address); }
    QCoro::Task<std::optional<OJson>> fetch(QString address, QString did, QString pv) override
    {
        return m_box.fetch(std::move(address), std::move(did), std::move(pv));
    }

private:
    SourceBox &m_box;
};

} // namespace vorlu
