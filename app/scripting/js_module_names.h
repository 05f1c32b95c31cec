// Module names of script sources, shared by the engine's module loader and the script source
// service so that the keys the service stores are exactly the names the loader is asked for.
#pragma once

#include <QString>

namespace vorlu::jsmodules {

// "./", "../" and "/" specifiers resolve against the importing module's key by RFC 3986
// (section 5.2, on the text as written: nothing is decoded or re-encoded); names with a
// scheme and bare names stay as written.
QString normalize(const QString &importerKey, const QString &specifier);
bool isRelative(const QString &specifier);

// RFC 3986 reference resolution of `reference` against the absolute address `base`.
QString resolveReference(const QString &base, const QString &reference);

// The name with its %XX escapes decoded (as UTF-8), and with full-address percent-encoding
// applied (what encodeURI keeps stays), for the loader's second and third look-ups.
QString percentDecoded(const QString &name);
QString percentEncoded(const QString &name);

} // namespace vorlu::jsmodules
