// One fuzz input as the banner or notice answer of the backend (an object with the list in
// "msg", or a bare list) through the record readers, each entry also read on its own.
#include "fuzz_support.h"
#include "models/banner_model.h"
#include "models/notice_model.h"
#include "utils/ordered_json.h"

namespace vorlu::fuzz {

int backendRecordsEntry(const std::uint8_t *data, std::size_t size)
{
    const std::optional<OJson> answer = json::parse(bytes(data, size), json::Outside::Backend);
    if (!answer)
        return 0;
    const OJson &list = answer->is_object() ? json::member(*answer, "msg") : *answer;
    const QList<Banner> banners = Banner::listFrom(list);
    require(banners.size() <= Banner::maxCount, "at most the banner cap");
    for (const Banner &banner : banners)
        require(!banner.tappable() || !banner.name.isEmpty(), "a tappable banner has a title");
    const QList<Notice> notices = Notice::listFrom(list);
    require(notices.size() <= Notice::maxCount, "at most the notice cap");
    if (list.is_array()) {
        for (const OJson &entry : list) {
            (void)Banner::read(entry);
            (void)Notice::read(entry);
        }
    }
    return 0;
}

} // namespace vorlu::fuzz
