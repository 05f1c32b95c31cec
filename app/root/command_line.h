// The program's own command-line options, read before any window, folder or service exists:
// --help and --version print and end the run; everything else is left to the client.
#pragma once

#include <QStringList>
#include <optional>

namespace vorlu {

// The exit code when the arguments asked only for a text (usage or version), which goes to
// out; nothing when the client should start.
std::optional<int> answerCommandLine(const QStringList &arguments, QString &out);

} // namespace vorlu
