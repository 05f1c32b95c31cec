/*
 * Holds the fixed table of detail-page titles and hands out a reference to it; each row lists its
 * values in the member order of DetailDemoTitle.
 */
#include "demo_detail.h"

namespace vorlu::test::demo {

const std::vector<DetailDemoTitle> &detailTitles()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<DetailDemoTitle> titles = {
        {kSeries24Id, "تارىم دەرياسى بويىدا", 2, "2024", "大陆", 24, 1, 1500, "2024-06-20",
         "<p>يىگىرمە تۆت قىسىملىق بىر ئائىلە ھېكايىسى: دەريا بويىدىكى كەنتتە ئۈچ ئەۋلاد كىشىلەرنىڭ "
         "ئارزۇسى، ئەمگىكى ۋە مۇھەببىتى.</p><p>A family saga by the river, in 24 episodes.</p>"},
        {kNoEpisodesId, "تېخى چىقمىغان فىلىم", 1, "2025", "大陆", 0, 0, 200, "2024-06-21",
         "Announced; no episode is out yet."},
        {kLongNameId, "قۇملۇق ئۈستىدىكى يۇلتۇزلار ۋە ئۇنتۇلغان كارۋان يولىنىڭ ئاخىرقى ھېكايىسى", 1, "2023",
         "大陆", 2, 2, 880, "2024-06-19", "A caravan's last road under the desert stars."},
    };
    return titles;
}

} // namespace vorlu::test::demo
