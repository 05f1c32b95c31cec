// The backend client's operations as screens use them: start-up configuration texts, banners,
// notices, sign-in, registration, QR login, profile changes, check-in, feedback and messages.
// AuthService implements it; tests use a fake. No operation throws: each answers a read record
// (models/account_answers.h, banners, notices; a failure is a failed or empty one) or none.
// GUI-thread only.
#pragma once

#include "models/account_answers.h"
#include "models/banner_model.h"
#include "models/notice_model.h"
#include "utils/ordered_json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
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
    virtual QCoro::Task<LoginAnswer> login(QString account, QString password) = 0;
    virtual QCoro::Task<ActionAnswer> registerUser(QString user, QString password,
                                                   std::optional<QString> invite)
        = 0;
    virtual QCoro::Task<QrCodeAnswer> qrCreate() = 0;
    virtual QCoro::Task<QrStateAnswer> qrStatus(QString qrToken) = 0;
    virtual QCoro::Task<ActionAnswer> alterName(QString name, QString token) = 0;
    virtual QCoro::Task<ActionAnswer> uploadAvatar(QByteArray png, QString token, QString userId) = 0;
    virtual QCoro::Task<ActionAnswer> checkIn(QString token) = 0;
    virtual QCoro::Task<ActionAnswer> doClock(QString token) = 0;
    virtual QCoro::Task<ActionAnswer> sendFeedback(QString content, QString token) = 0;
    virtual QCoro::Task<QList<UserMessage>> getMyMessages(QString token) = 0;
};

} // namespace vorlu
