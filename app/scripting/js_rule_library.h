// The rule library of script sources: one JavaScript function expression that takes the HTML
// query module (cheerio's default export) and defines the globals pdfh, pdfa, pd and joinUrl.
#pragma once

#include <QByteArray>

namespace vorlu {

QByteArray jsRuleLibrary();

} // namespace vorlu
