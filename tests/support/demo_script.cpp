/*
 * Serves a small script source together with the HTML site it scrapes. The main module imports the
 * helper module, their functions fetch pages below the site path, and sitePage renders those pages
 * from kTitles on each request. The class names and data attributes written into the HTML are the
 * ones the scripts' selectors read, so markup and selectors have to change together.
 * scriptSourceSiteJson gives the configuration entry that points at the main module.
 */
#include "demo_script.h"

#include "test_http_server.h"

using vorlu::test::RecordedRequest;
using vorlu::test::Reply;
using vorlu::test::TestHttpServer;

#include <QStringList>
#include <nlohmann/json.hpp>

namespace vorlu::test::demo {

namespace {

// The type is the category number used in the site's navigation, and it also decides how many
// episodes a title gets. Table order matters too: the home page shows the first four entries.
struct DemoTitle
{
    int id;
    int type;
    const char *name;
    const char *remarks;
};

// Two categories; the first has two pages. Posters are the demo media's posters/<id>.jpg.
constexpr DemoTitle kTitles[] = {
    {101, 1, "Tengritagh Tales", "HD"},
    {102, 1, "Kashgar Nights", "4K"},
    {103, 1, "Silk Road Express", "HD"},
    {104, 1, "Desert Bloom", "SD"},
    {201, 2, "Altay Snow", "Ep 12"},
    {202, 2, "Turpan Grapes", "Ep 8"},
    // The demo catalogue has this title too: a search for "Qeshqer" finds it on both sources.
    {105, 2, "Qeshqer Hikayisi", "Ep 3"},
    // And this one in Uyghur script, so the on-screen keyboard's "تارىم" finds it on both.
    {301, 2, "تارىم دەرياسى بويىدا", "Ep 24"},
};
// Both categories hold four titles, so at three per page each has a second page with one title.
constexpr int kPageSize = 3;

// The helper module: page fetching and the listing rules, shared by every call.
constexpr char kSiteModule[] = R"JS(export const BASE = '@BASE@/demo/spider/site';
export const MEDIA = '@BASE@/media';

export function page(path) {
  const a = req(BASE + path, { headers: { 'User-Agent': 'vorlutv-demo' } });
  return a.content;
}

export function cards(html) {
  return pdfa(html, '.cards&&.card').map(function (card) {
    return {
      vod_id: pdfh(card, '.card&&data-id'),
      vod_name: pdfh(card, '.title&&Text'),
      vod_pic: pd(card, 'img&&data-original', BASE + '/'),
      vod_remarks: pdfh(card, '.badge&&Text'),
    };
  });
}
)JS";

// In detail, a series such as 201 becomes "Ep 1$201-1#Ep 2$201-2#Ep 3$201-3", label and episode id
// joined by a dollar sign. play gets such an id back, takes the number after the dash, subtracts
// one and picks a file modulo 3, so "201-2" plays ep2; a missing, zero or unreadable number counts
// as 1. The server address reaches this module only through BASE and MEDIA of the helper module.
constexpr char kMainModule[] = R"JS(import cheerio from 'assets://js/lib/cheerio.min.js';
import { page, cards, BASE, MEDIA } from './lib/site.js';

export default {
  init(ext) {},
  home(filter) {
    const html = page('/index.html');
    const classes = pdfa(html, '.nav&&a').map(function (a) {
      return { type_id: pdfh(a, 'a&&data-type'), type_name: pdfh(a, 'a&&Text') };
    });
    return { class: classes, filters: {} };
  },
  homeVod() {
    return { list: cards(page('/index.html')) };
  },
  category(tid, pg, filter, extend) {
    const html = page('/type/' + tid + '/' + pg + '.html');
    return { page: pg, pagecount: pdfh(html, '.pages&&data-total'), list: cards(html) };
  },
  detail(id) {
    const html = page('/vod/' + id + '.html');
    const $ = cheerio.load(html);
    const episodes = pdfa(html, '.episodes&&a').map(function (a) {
      return pdfh(a, 'a&&Text') + '$' + pdfh(a, 'a&&data-ep');
    });
    return { list: [{
      vod_id: id,
      vod_name: $('h1').text(),
      vod_pic: pd(html, '.poster&&img&&src', BASE + '/vod/'),
      vod_content: pdfh(html, '.desc&&Text'),
      vod_year: pdfh(html, '.year&&Text'),
      vod_play_from: 'demo',
      vod_play_url: episodes.join('#'),
    }] };
  },
  play(flag, id, flags) {
    const files = ['ep1', 'ep2', 'ep20'];
    const n = (parseInt(id.split('-')[1] || '1', 10) || 1) - 1;
    return { parse: 0, url: MEDIA + '/hls/' + files[n % 3] + '.m3u8', header: JSON.stringify({ Referer: BASE + '/' }) };
  },
  search(wd, quick) {
    return { list: cards(page('/search.html?wd=' + encodeURIComponent(wd))) };
  },
};
)JS";

QByteArray escapeHtml(const QString &s)
{
    return s.toHtmlEscaped().toUtf8();
}

// The src is only a placeholder; the helper's cards function reads the poster from data-original
// and resolves it against the site root. An empty list still yields the wrapper, which the script
// turns into no cards.
QByteArray cardList(const QList<const DemoTitle *> &titles)
{
    QByteArray out = "<div class=\"cards\">";
    for (const DemoTitle *t : titles) {
        out += "<div class=\"card\" data-id=\"" + QByteArray::number(t->id)
               + "\"><img src=\"/load.gif\" data-original=\"img/" + QByteArray::number(t->id)
               + ".jpg\"><span class=\"title\">" + escapeHtml(QString::fromUtf8(t->name))
               + "</span><span class=\"badge\">" + t->remarks + "</span></div>";
    }
    return out + "</div>";
}

// Each page carries the navigation, from which home reads the categories, so its data-type values
// must match the types in kTitles.
QByteArray htmlPage(const QByteArray &body)
{
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>Demo</title></head><body>"
           "<nav class=\"nav\"><a data-type=\"1\" href=\"/type/1/1.html\">Films</a>"
           "<a data-type=\"2\" href=\"/type/2/1.html\">Series</a></nav>"
           + body + "</body></html>";
}

Reply pageReply(const QByteArray &body)
{
    return Reply::text(htmlPage(body), 200, "text/html; charset=utf-8");
}

Reply sitePage(const RecordedRequest &r)
{
    // Keeps the slash after "site", so the rest reads "/index.html"; the minus one leaves out the
    // literal's terminating null.
    const QString path = QString::fromUtf8(r.path.mid(int(sizeof("/demo/spider/site") - 1)));
    QList<const DemoTitle *> all;
    for (const DemoTitle &t : kTitles)
        all.append(&t);
    if (path == u"/index.html")
        return pageReply(cardList(all.mid(0, 4)));
    if (path.startsWith(u"/type/")) {
        const QStringList parts = path.split(u'/'); // "", "type", tid, "N.html"
        if (parts.size() != 4)
            return Reply::text("not found", 404);
        // A category that is not a number becomes 0, which matches no title and gives an empty
        // page instead of a 404.
        const int type = parts[2].toInt();
        // "2.html" gives 2; zero, negative and unreadable numbers become page 1.
        const int pageNo = qMax(1, parts[3].section(u'.', 0, 0).toInt());
        QList<const DemoTitle *> ofType;
        for (const DemoTitle *t : all) {
            if (t->type == type)
                ofType.append(t);
        }
        // Rounds up: 4 titles give (4 + 3 - 1) / 3 = 2 pages. A category without titles still
        // reports one.
        const int total = qMax(1, int((ofType.size() + kPageSize - 1) / kPageSize));
        return pageReply(cardList(ofType.mid((pageNo - 1) * kPageSize, kPageSize))
                         + "<div class=\"pages\" data-total=\"" + QByteArray::number(total) + "\"></div>");
    }
    if (path.startsWith(u"/vod/")) {
        const int id = path.mid(5).section(u'.', 0, 0).toInt();
        for (const DemoTitle *t : all) {
            if (t->id != id)
                continue;
            QByteArray episodes = "<div class=\"episodes\">";
            // The count ignores the badge: 201 says "Ep 12" but offers three episodes.
            const int count = t->type == 1 ? 1 : 3;
            for (int e = 1; e <= count; ++e)
                episodes += "<a data-ep=\"" + QByteArray::number(id) + "-" + QByteArray::number(e) + "\">"
                            + (count == 1 ? QByteArray("Full") : "Ep " + QByteArray::number(e)) + "</a>";
            episodes += "</div>";
            // The poster goes up one folder because detail resolves it against the vod folder, not
            // the site root.
            return pageReply("<h1>" + escapeHtml(QString::fromUtf8(t->name))
                             + "</h1><div class=\"poster\"><img src=\"../img/" + QByteArray::number(id)
                             + ".jpg\"></div><p class=\"desc\">A demo title of the script "
                               "source.</p><span class=\"year\">2024</span>"
                             + episodes);
        }
        return Reply::text("not found", 404);
    }
    if (path == u"/search.html") {
        const QString wd = r.queryValue(QStringLiteral("wd"));
        QList<const DemoTitle *> hits;
        for (const DemoTitle *t : all) {
            // Every string contains the empty one, so without the first check an absent search
            // word would list all titles.
            if (!wd.isEmpty() && QString::fromUtf8(t->name).contains(wd, Qt::CaseInsensitive))
                hits.append(t);
        }
        return pageReply(cardList(hits));
    }
    return Reply::text("not found", 404);
}

} // namespace

void installScriptSource(TestHttpServer &server)
{
    TestHttpServer *s = &server;
    server.route("/demo/spider/main.js", [](const RecordedRequest &) {
        return Reply::text(kMainModule, 200, "application/javascript");
    });
    // The placeholder is filled in on each request, in a fresh copy of the text, so the address is
    // the one the server has when the script is fetched.
    server.route("/demo/spider/lib/site.js", [s](const RecordedRequest &) {
        return Reply::text(QByteArray(kSiteModule).replace("@BASE@", s->baseUrl().toUtf8()), 200,
                           "application/javascript");
    });
    server.routePrefix("/demo/spider/site/", [](const RecordedRequest &r) { return sitePage(r); });
}

QString scriptSourceApi(const TestHttpServer &server)
{
    return server.url(QStringLiteral("/demo/spider/main.js"));
}

// Here the address is fixed when the function is called, not per request as in the helper module's
// route.
QByteArray scriptSourceSiteJson(const TestHttpServer &server)
{
    nlohmann::ordered_json site;
    site["key"] = "demo_js";
    site["name"] = "Demo script source";
    site["type"] = 3;
    site["api"] = scriptSourceApi(server).toStdString();
    site["searchable"] = 1;
    site["ext"] = "";
    return QByteArray::fromStdString(site.dump());
}

} // namespace vorlu::test::demo
