#include "player/app_player.h"

namespace vorlu {

QCoro::Task<bool> AppPlayer::setPictureInPicture()
{
    co_return false;
}

} // namespace vorlu
