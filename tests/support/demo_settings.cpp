/*
 * Extends a demo backend that is already configured. It copies the start-up configuration, changes
 * two entries and writes the copy back, then adds one page route and two acts. The acts share a
 * list of sent texts, so what one accepts appears in the other's later answers.
 */
#include "demo_settings.h"

#include <QStringList>
#include <memory>

namespace vorlu::test::demo {

void installSettings(FakeBackend &backend, TestHttpServer &server)
{
    Json ini = backend.ini();
    // Built once, during this call, so the server's base address must be settled by now.
    ini["ui_kefu2"] = (server.baseUrl() + QLatin1String(kHelpPath)).toStdString();
    ini["ui_group"] = "100200300";
    backend.setIni(ini);

    server.route(kHelpPath, [](const RecordedRequest &) {
        return Reply::text(
            QStringLiteral("<!doctype html><html lang=\"ug\" dir=\"rtl\"><meta charset=\"utf-8\">"
                           "<title>VorluTV</title><h1>VorluTV ياردەم</h1>"
                           "<p>بۇ دېمو مۇلازىمېتىرىنىڭ ياردەم بېتى.</p></html>")
                .toUtf8(),
            200, "text/html; charset=utf-8");
    });

    // Both handlers outlive this function; their copies of the pointer keep the list alive.
    auto sent = std::make_shared<QStringList>();
    backend.addAct(QStringLiteral("msg_add"), [sent](const BackendCall &call) {
        const QString content = call.text("content");
        // Blank text is refused and never stored; other text is kept untrimmed.
        if (content.trimmed().isEmpty())
            return ActReply::code(400, "content is empty");
        sent->append(content);
        return ActReply::ok("پىكرىڭىز تاپشۇرۇۋېلىندى، رەھمەت!");
    });
    backend.addAct(QStringLiteral("msg_list"), [sent](const BackendCall &) {
        Json list = Json::array();
        list.push_back(Json{{"content", "ئېكران بەزىدە قارىيىپ قالىدۇ"},
                            {"reply", "كود يېشىش ئۇسۇلىنى «ئاپتوماتىك» قا قايتۇرۇپ سىناپ بېقىڭ"}});
        list.push_back(Json{{"content", "يېڭى قاناللار قوشۇلامدۇ؟"}, {"reply", "   "}});
        for (const QString &text : *sent)
            list.push_back(Json{{"content", text.toStdString()}, {"reply", ""}});
        return ActReply::ok(list);
    });
}

} // namespace vorlu::test::demo
