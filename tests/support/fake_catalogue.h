// Fake content sources on a TestHttpServer for the catalogue and source-configuration tests:
// a well-formed catalogue API, catalogue answers of every wrong shape and fault, live-list
// texts and plain source configurations, each at a path of its own.
#pragma once

#include "test_http_server.h"

#include <QByteArray>
#include <QString>

namespace vorlu::test {

class FakeCatalogue
{
public:
    // Installs the routes on `server` (which must outlive this object).
    explicit FakeCatalogue(TestHttpServer &server);

    // The well-formed catalogue: categories 1 and 2 with filters and a filter_url, 3 pages of
    // 2 titles in category 1 (an empty page 4 and later), search and details (ids 101, 102, 201).
    static constexpr const char *kApiPath = "/vod/api.php";
    QString api() const { return m_server.url(QString::fromLatin1(kApiPath)); }

    // Catalogue answers at "/shape/<name>", whatever the query:
    //   class-not-list, classes-list, list-not-list, bad-rows, detail-first-not-object, array-answer,
    //   html-json (a JSON object as text/html), not-json, empty-body, status-500, status-204,
    //   pagecount-letters, pagecount-text-7, no-pagecount, relative-posters, hang.
    QString shape(const QString &name) const { return m_server.url(QStringLiteral("/shape/") + name); }

    // Serves `body` at `path` with the given status and content type (replacing an earlier one).
    void serve(const QByteArray &path, const QByteArray &body, int status = 200,
               const QByteArray &contentType = "application/json");
    void serveText(const QByteArray &path, const QByteArray &text)
    {
        serve(path, text, 200, "text/plain; charset=utf-8");
    }

    TestHttpServer &server() { return m_server; }

private:
    TestHttpServer &m_server;
};

} // namespace vorlu::test
