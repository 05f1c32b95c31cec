// The portrait layout's part of DetailScreenState: the player's texts and slider, play and
// pause, the play-line switch, the episode grid and its sheet, the description dialog.
#include "screens/detail/detail_screen.h"

#include "screens/detail/detail_rules.h"
#include "screens/shared/screen_pages.h"
#include "screens/shared/time_text.h"

#include "navigation/navigator.h"
#include "utils/logging.h"

#include <QUrl>

namespace vorlu {

namespace {

// Shared by the episode sheet and the description dialog; both callers pass a string literal as
// the name.
RouteOptions modalOptions(ScreenContext *ctx, Route::Kind kind, const char *name)
{
    return {.kind = kind, .name = QLatin1String(name), .context = ctx};
}

} // namespace

QString DetailScreenState::positionText() const
{
    return playerTimeText(m_playback->position());
}

QString DetailScreenState::durationText() const
{
    return playerTimeText(m_playback->duration());
}

double DetailScreenState::sliderValue() const
{
    return detail::sliderValueOf(m_playback->position(), m_playback->duration());
}

double DetailScreenState::sliderMax() const
{
    return detail::sliderMaxOf(m_playback->duration());
}

QString DetailScreenState::descText() const
{
    return detail::cleanDescription(vod().desc);
}

// Takes the same two inputs as expandBarText, so the grid and its bar change together.
int DetailScreenState::visibleTiles() const
{
    return detail::visibleTileCount(episodeCount(), episodesExpanded());
}

QString DetailScreenState::expandBarText() const
{
    return detail::expandBarText(episodeCount(), episodesExpanded());
}

// Does nothing until the player exists, is ready and is not disposed.
void DetailScreenState::togglePlayPause()
{
    const std::shared_ptr<AppPlayer> p = m_playback->player();
    if (!p || !m_playback->playerReady() || p->isDisposed())
        return;
    // The flag first: the player's own playing report may arrive while the command runs.
    const bool wasPlaying = m_playback->isPlaying();
    // From here isPlaying() gives the new state, so the choice between pause and play below must
    // use the value read before.
    m_playback->setPlaying(!wasPlaying);
    showControlsTemporarily();
    if (wasPlaying)
        startDetached(p->pause());
    else
        startDetached(p->play());
}

// The cast comes before the multiplication: 1234.9 becomes 1234 ms, then 1234000 µs; the other way
// round it would keep the 900 µs. Needs a live player but not playerReady, and does not clamp the
// value here.
void DetailScreenState::seekTo(double valueMs)
{
    const std::shared_ptr<AppPlayer> p = m_playback->player();
    if (!p || p->isDisposed())
        return;
    // Whole milliseconds, the fraction dropped.
    startDetached(p->seek(Micros(qint64(valueMs) * 1000)));
}

// Without a resume entry no episode is handed over, and the line switch works from the current
// one.
void DetailScreenState::switchPlaySource(int index)
{
    m_playback->switchLine(index, true,
                           m_resumeItem ? std::optional<int>(m_resumeItem->episodeIndex) : std::nullopt);
}

// With 12 episodes the indexes 0 to 11 pass; others leave the selection and the playback alone.
void DetailScreenState::tileTapped(int index)
{
    if (index < 0 || index >= episodeCount())
        return;
    m_playback->setCurrentEpisode(index);
    startDetached(playEpisode(index));
}

void DetailScreenState::showEpisodeSheet()
{
    ScreenContext *ctx = context();
    if (m_playback->episodeUrls().isEmpty() || m_playback->episodeNames().isEmpty() || !ctx || !ctx->navigator
        || !isShown())
        return;
    // The page may be destroyed while the sheet is open; the guarded pointer then turns null.
    const QPointer<DetailScreenState> self(this);
    const QVariantMap properties{{QStringLiteral("detail"), QVariant::fromValue<QObject *>(this)}};
    // The values go in as parameters because a coroutine copies those into its frame, while
    // captures would die with the temporary lambda at its first suspension.
    startDetached([](QPointer<DetailScreenState> self, ScreenContext *ctx,
                     QVariantMap properties) -> QCoro::Task<void> {
        const QUrl sheet = screenFile(ScreenFile::DetailEpisodeSheet);
        const RouteOptions options = modalOptions(ctx, Route::Kind::Sheet, "episodes");
        const QVariant chosen = co_await ctx->navigator->openForResult(sheet, properties, options);
        // An invalid result means no episode was chosen; without the check toInt() would turn it
        // into 0 and start the first episode.
        if (self && self->isShown() && chosen.isValid())
            co_await self->playEpisode(chosen.toInt());
    }(self, ctx, properties));
}

// Tests the cleaned text, so a description that cleaning leaves empty opens no dialog.
void DetailScreenState::showDescDialog()
{
    ScreenContext *ctx = context();
    const QString text = descText();
    if (text.isEmpty() || !ctx || !ctx->navigator || !isShown())
        return;
    const RouteOptions options = modalOptions(ctx, Route::Kind::Dialog, "description");
    ctx->navigator->open(screenFile(ScreenFile::DetailDescDialog), {{QStringLiteral("text"), text}}, options);
}

void DetailScreenState::retryPlayback()
{
    // Cleared before the reopen starts, so that a failure it reports is not wiped out afterwards.
    m_playback->setPlayFailed(false);
    startDetached(m_ladder->reopenCurrentEpisode());
}

void DetailScreenState::searchOtherSources()
{
    startDetached(m_ladder->promptOtherSources());
}

} // namespace vorlu
