/*
 * Offers an update through two routes: a manifest, and the file it names, whose bytes are computed
 * from their offset as they are sent.
 */
#include "demo_update.h"

#include <nlohmann/json.hpp>

namespace vorlu::test::demo {

char updateFileByte(qint64 offset)
{
    // The product alone repeats every 256 bytes; the division shifts the pattern by one per
    // 4096-byte block. Offset 0 gives 0, while offset 4096 gives 126976+1, whose low byte is 1.
    return char((offset * 31 + offset / 4096) & 0xff);
}

void installUpdate(TestHttpServer &server)
{
    TestHttpServer *srv = &server;
    // The address is read per request, so this route can be installed before the server listens.
    server.route("GET", "/update.json", [srv](const RecordedRequest &) {
        const nlohmann::ordered_json manifest{
            {"version", kUpdateVersion},
            {"url", (srv->baseUrl() + QString::fromLatin1(kUpdateFilePath)).toStdString()},
            {"notes",
             {"يېڭى باشبەت ۋە ئىزدەش تېزلەشتى", "QR كود بىلەن كىرىش مۇقىملاشتى",
              "قويغۇچنىڭ خاتالىقلىرى تۈزىتىلدى"}},
            {"force", false}};
        return Reply::json(QByteArray::fromStdString(manifest.dump()));
    });
    server.route("GET", kUpdateFilePath, [](const RecordedRequest &) {
        Reply reply;
        reply.headers = {{"Content-Type", "application/zip"}};
        reply.generatedSize = kUpdateFileBytes;
        reply.generate = [](qint64 offset, qint64 length) {
            // The chunk starts uninitialized, so the loop must fill all of it, counting from the
            // offset in the whole file.
            QByteArray chunk(length, Qt::Uninitialized);
            for (qint64 i = 0; i < length; ++i)
                chunk[i] = updateFileByte(offset + i);
            return chunk;
        };
        reply.bytesPerSecond = kUpdateBytesPerSecond;
        return reply;
    });
}

} // namespace vorlu::test::demo
