// The backend client's operations as screens use them: start-up configuration texts, banners,
// notices, sign-in, registration, QR login, profile changes, check-in, feedback and messages.
// AuthService implements it; tests use a fake. No operation throws: each answers its result
// map, list or none; banners and notices come read (empty on any failure). GUI-thread only.
#pragma once

#include "models/banner_model.h"
#include "models/notice_model.h"
#include "utils/ordered_json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class BackendApi
{
public:
    virtual ~BackendApi() = default;

    // Start-up configuration (kept for the run after the first success; none on a failure).
    virtual QCoro::Task<std::optional<OJson>> getIni() = 0;
    virtual QString iniString(const QString &key) const = 0;
    virtual QString appAbout() const = 0;
    virtual QList<QPair<QString, QString>> customerContacts() const = 0;

    virtual QCoro::Task<QList<Banner>> getHomeAd() = 0;
    virtual QCoro::Task<QList<Notice>> getNotice() = 0;
    virtual QCoro::Task<QVariantMap> login(QString account, QString password) = 0;
    virtual QCoro::Task<QVariantMap> registerUser(QString user, QString password,
                                                  std::optional<QString> invite)
        = 0;
    virtual QCoro::Task<QVariantMap> qrCreate() = 0;
    virtual QCoro::Task<QVariantMap> qrStatus(QString qrToken) = 0;
    virtual QCoro::Task<QVariantMap> alterName(QString name, QString token) = 0;
    virtual QCoro::Task<QVariantMap> uploadAvatar(QByteArray png, QString token, QString userId) = 0;
    virtual QCoro::Task<QVariantMap> checkIn(QString token) = 0;
    virtual QCoro::Task<QVariantMap> doClock(QString token) = 0;
    virtual QCoro::Task<QVariantMap> sendFeedback(QString content, QString token) = 0;
    virtual QCoro::Task<QVariantList> getMyMessages(QString token) = 0;
};

} // namespace vorlu
