// Opens a search hit's detail page (episode 0, position 0) on the context's navigator.
#pragma once

namespace vorlu {

class ScreenContext;
struct VodModel;

void openSearchHit(ScreenContext &context, const VodModel &vod);

} // namespace vorlu
