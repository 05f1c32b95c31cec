/*
 * Registers handlers that answer account, check-in, picture and QR login requests from one shared
 * in-memory user. Handlers that change the user write to the same record that the info closure
 * reads, so the next account answer shows the change. An uploaded picture passes from the upload
 * handler into that record and from there to the picture route. The QR handler keeps a separate
 * count of status requests, restarted by each new code.
 */
#include "demo_account.h"

#include <QDate>
#include <QHash>
#include <memory>

namespace vorlu::test::demo {

namespace {

struct DemoUser
{
    QString id = QStringLiteral("1");
    QString name = QStringLiteral("demo");
    // Check-in points, starting at 10. They are kept as a number for adding and sent as text.
    int fen = 10;
    QByteArray picture; // the last uploaded PNG
    // Goes up with each upload and is part of the picture's address, so a new picture gets a new
    // URL ("1_1.png", then "1_2.png") and a client that caches by URL fetches it again.
    int pictureVersion = 0;
    // A null date until the first check-in, which never equals today's date.
    QDate clockedOn; // the day of the last check-in
};

} // namespace

// The user lives as long as a handler holds the shared pointer. The server is held by plain
// pointer, so it must outlive the handlers registered on the backend.
void installAccount(FakeBackend &backend, TestHttpServer &server)
{
    auto user = std::make_shared<DemoUser>();
    TestHttpServer *host = &server;
    // Builds the account object anew on each call, so copies of this closure always report current
    // values. The picture address stays empty until something has been uploaded.
    const auto info = [user, host] {
        QString pic;
        if (!user->picture.isEmpty()) {
            pic = host->baseUrl() + QLatin1String(kAvatarPath) + user->id + QLatin1Char('_')
                  + QString::number(user->pictureVersion) + QStringLiteral(".png");
        }
        return Json{{"id", user->id.toStdString()},
                    {"name", user->name.toStdString()},
                    {"pic", pic.toStdString()},
                    {"fen", std::to_string(user->fen)}};
    };
    backend.addAct(QStringLiteral("user_logon"), [info](const BackendCall &) {
        return ActReply::ok(Json{{"token", "demo-token"}, {"info", info()}});
    });
    backend.addAct(QStringLiteral("user_reg"), [](const BackendCall &) { return ActReply::ok("ok"); });
    backend.addAct(QStringLiteral("get_info"), [info](const BackendCall &) { return ActReply::ok(info()); });
    // The name arrives as Base64 of UTF-8 text: "QWxp" gives "Ali". Trimming comes before the
    // empty check, so a name of spaces alone is refused and the old one stays.
    backend.addAct(QStringLiteral("alter_name"), [user](const BackendCall &call) {
        const QString name
            = QString::fromUtf8(QByteArray::fromBase64(call.text("name").toLatin1())).trimmed();
        if (name.isEmpty())
            return ActReply::code(400, "name is empty");
        user->name = name;
        return ActReply::ok("ok");
    });
    backend.addAct(QStringLiteral("upic"), [user](const BackendCall &call) {
        for (const MultipartItem &part : call.parts) {
            // Takes the first part that has this field name and starts with the PNG signature;
            // other parts are skipped. The picture and its version change together, so an address
            // never names an older upload.
            if (part.name == "uploadedfile" && part.data.startsWith("\x89PNG")) {
                user->picture = part.data;
                ++user->pictureVersion;
                return ActReply::ok("ok");
            }
        }
        return ActReply::code(400, "no picture");
    });
    // Only reports whether today's check-in is done. It changes nothing, so it can be asked
    // repeatedly.
    backend.addAct(QStringLiteral("get_clock"), [user](const BackendCall &) {
        if (user->clockedOn == QDate::currentDate())
            return ActReply::code(201, "بۈگۈن قىسقۇردى");
        return ActReply::ok("ok");
    });
    backend.addAct(QStringLiteral("clock"), [user](const BackendCall &) {
        // Tests the date again rather than relying on an earlier get_clock, so a second check-in
        // on the same day adds no points. The first one takes the starting 10 to 20.
        if (user->clockedOn == QDate::currentDate())
            return ActReply::code(201, "بۈگۈن قىسقۇردى");
        user->clockedOn = QDate::currentDate();
        user->fen += 10;
        return ActReply::ok("قىسقۇرۇش مۇۋەپپەقىيەتلىك +10");
    });
    // The QR login confirms this same account (at the third status request), with its points.
    auto polls = std::make_shared<int>(0);
    backend.setQrHandler([polls, info](const BackendCall &call) {
        // A new code restarts the count, so each login goes through the waiting phase again.
        if (call.act == QLatin1String("create")) {
            *polls = 0;
            return ActReply::envelopeOf(
                Json{{"code", 200}, {"token", "demo-qr"}, {"url", "https://example.invalid/qr/demo-qr"}});
        }
        // Every act other than "create" counts as a status request. The first two get status 0,
        // the third and later ones get status 1 with the token.
        if (++*polls < 3)
            return ActReply::envelopeOf(Json{{"code", 200}, {"status", 0}});
        return ActReply::envelopeOf(
            Json{{"code", 200}, {"status", 1}, {"msg", Json{{"token", "demo-token"}, {"info", info()}}}});
    });
    // Only the prefix is matched. Whatever id or version the address carries, the latest upload is
    // served, or 404 before there is one.
    server.routePrefix(kAvatarPath, [user](const RecordedRequest &) {
        Reply reply;
        if (user->picture.isEmpty()) {
            reply.status = 404;
            return reply;
        }
        reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
        reply.body = user->picture;
        return reply;
    });
}

} // namespace vorlu::test::demo
