/*
 * Default coroutine bodies that finish at once without touching an engine.
 */
#include "player/app_player.h"

namespace vorlu {

QCoro::Task<bool> AppPlayer::setPictureInPicture()
{
    co_return false;
}

QCoro::Task<void> AppPlayer::applyDecoderMode(DecoderMode)
{
    co_return;
}

} // namespace vorlu
