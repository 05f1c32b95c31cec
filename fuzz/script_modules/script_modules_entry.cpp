// One fuzz input through the script import scan and the module-name resolution: the first
// line is the importing module's key, the rest its text.
#include "fuzz_support.h"
#include "scripting/js_module_names.h"
#include "scripting/js_spider_service.h"

namespace vorlu::fuzz {

int scriptModulesEntry(const std::uint8_t *data, std::size_t size)
{
    const Split in = splitFirstLine(bytes(data, size));
    const QString importer = QString::fromUtf8(in.head);
    const QStringList specifiers = JsSpiderService::importSpecifiers(QString::fromUtf8(in.rest));
    for (const QString &specifier : specifiers.mid(0, 64)) {
        const JsSpiderService::ResolvedModule module = JsSpiderService::resolveModule(importer, specifier);
        if (module.isAsset)
            require(module.assetPath.startsWith(QLatin1String("assets/js_spider/")),
                    "assets below js_spider");
        const QString name = jsmodules::normalize(importer, specifier);
        (void)jsmodules::percentEncoded(jsmodules::percentDecoded(name));
        (void)jsmodules::resolveReference(importer, specifier);
    }
    return 0;
}

} // namespace vorlu::fuzz
