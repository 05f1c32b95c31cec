#include "stores/store_fields.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorlu::storefields {

QString text(const OJson &object, std::string_view key)
{
    const OJson &v = json::member(object, key);
    if (v.is_string() || v.is_number() || v.is_boolean())
        return json::textForm(v);
    return {};
}

qint64 integer(const OJson &object, std::string_view key)
{
    const OJson &v = json::member(object, key);
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_number_unsigned())
        return qint64(std::min<quint64>(v.get<quint64>(), quint64(std::numeric_limits<qint64>::max())));
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) >= 9.0e18)
            return 0;
        return qint64(std::trunc(d));
    }
    if (v.is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

int int32(const OJson &object, std::string_view key)
{
    return int(std::clamp<qint64>(integer(object, key), std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

double real(const OJson &object, std::string_view key)
{
    const OJson &v = json::member(object, key);
    if (v.is_number()) {
        const double d = v.get<double>();
        return std::isfinite(d) ? d : 0.0;
    }
    if (v.is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
        return ok && std::isfinite(d) ? d : 0.0;
    }
    return 0.0;
}

std::optional<OJson> parseArray(const std::optional<QString> &stored)
{
    if (!stored)
        return std::nullopt;
    std::optional<OJson> parsed = json::parse(stored->toUtf8(), json::Outside::StoredList);
    if (!parsed || !parsed->is_array())
        return std::nullopt;
    return parsed;
}

} // namespace vorlu::storefields
