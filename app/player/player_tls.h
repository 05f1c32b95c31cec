// Certificates on the players' own connections: every libmpv player checks the certificate of
// an https address against the authorities the HTTP client trusts, and a refused line fails
// like any other line that does not open. GUI thread only.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace vorlu {

// The PEM file of the authorities the HTTP client trusts: the system's bundle (where OpenSSL
// looks for it: SSL_CERT_FILE, else its default file), with the authorities this process
// added to the default TLS configuration appended in a file of the process's own (kept until
// the process ends; a new one when that set changes). Empty when no bundle is found: libmpv
// then falls back to the system's trust of its TLS library, and still checks.
QString playerCaFile();

// The libmpv options that switch the check on for every connection a player makes.
QList<QPair<QByteArray, QByteArray>> playerTlsOptions();

// After a line failed to open: one log line naming the host of an https address (never its
// path or query), since its certificate may have been refused. Other addresses log nothing.
void noteFailedLine(const QString &address);

} // namespace vorlu
