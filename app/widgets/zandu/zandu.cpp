/*
 * Decides between the landscape and portrait layouts, sizes and colours the controls, and keeps
 * the system bars in step. ZDPalette holds the shared state: its setters drop unchanged values,
 * then signal, and bindings recompute the layout and scale from the stored view size and TV flag.
 * ZDSystemUiObserver listens to the palette and the window, and turns bursts of changes into one
 * deferred mode update. Growing a focused frame and looking up an icon are stateless helpers
 * beside them.
 */
#include "widgets/zandu/zandu.h"

#include "device/device_info.h"
#include "navigation/focus_keeper.h"

#include <QGuiApplication>
#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

namespace vorlu {

namespace {
ZDPalette *g_palette = nullptr;
}

ZDColors ZDColors::dark()
{
    // The values are positional and must follow the field order of ZDColors. The first byte is
    // alpha: 0x731A212C is the card colour before it at 0x73, that is 115 / 255 or 45 %.
    return {QColor::fromRgba(0xFF0D1015u), QColor::fromRgba(0xFF151A22u), QColor::fromRgba(0xFF151A22u),
            QColor::fromRgba(0xFF1A212Cu), QColor::fromRgba(0x731A212Cu), QColor::fromRgba(0x1FFFFFFFu),
            QColor::fromRgba(0x99FFFFFFu), QColor::fromRgba(0xFF162029u), QColor::fromRgba(0xFF8B95A5u),
            QColor::fromRgba(0xFFE8EDF2u)};
}

// The light set's secondary text is a darker grey than 0xFF888888 (3.3 : 1 on the light page),
// so that labels and lines in it keep the 4.5 : 1 of body text on the page and on its panels.
ZDColors ZDColors::light()
{
    return {QColor::fromRgba(0xFFF2F2F2u), QColor::fromRgba(0xFFFFFFFFu), QColor::fromRgba(0x66E8E8E8u),
            QColor::fromRgba(0xFFE0E0E0u), QColor::fromRgba(0x66C8C8C8u), QColor::fromRgba(0x33000000u),
            QColor::fromRgba(0x99000000u), QColor::fromRgba(0xFFFFF3E0u), QColor::fromRgba(0xFF5C5C5Cu),
            QColor::fromRgba(0xFF1A1A1Au)};
}

bool isZanduMode(bool isTv, const QSizeF &view)
{
    // The comparison is strict, so a square view counts as portrait unless the device is a TV.
    return isTv || view.width() > view.height();
}

qreal zdScale(const QSizeF &view)
{
    // The tighter axis decides, so a design drawn for 1920 x 1080 fits both ways until the lower
    // clamp takes over. 1280 x 720 gives 0.667; 960 x 540 gives 0.5, raised to 0.6; 3840 x 2160
    // gives 2, cut to 1.6.
    const qreal s = std::min(view.width() / 1920.0, view.height() / 1080.0);
    return std::clamp(s, 0.6, 1.6);
}

ZDPalette::ZDPalette(QObject *parent)
    : QObject(parent)
{}

ZDPalette::~ZDPalette()
{
    // Only the installed palette clears the pointer: one that was already replaced must not remove
    // its successor when it is destroyed later.
    if (g_palette == this)
        g_palette = nullptr;
}

QColor ZDPalette::accentAt(qreal alpha)
{
    QColor c = accent();
    c.setAlphaF(float(std::clamp<qreal>(alpha, 0.0, 1.0)));
    return c;
}

QColor ZDPalette::accentInkAt(qreal alpha) const
{
    QColor c = accentInk();
    c.setAlphaF(float(std::clamp<qreal>(alpha, 0.0, 1.0)));
    return c;
}

void ZDPalette::setInstance(ZDPalette *palette)
{
    g_palette = palette;
}

ZDPalette *ZDPalette::create(QQmlEngine *, QJSEngine *)
{
    Q_ASSERT(g_palette);
    // Without this the QML engine would take ownership of the singleton and delete an object that
    // C++ code owns.
    QJSEngine::setObjectOwnership(g_palette, QJSEngine::CppOwnership);
    return g_palette;
}

void ZDPalette::setDark(bool dark)
{
    const ZDColors next = dark ? ZDColors::dark() : ZDColors::light();
    // The flag is compared as well as the set, because the inks and muted texts are chosen from
    // m_dark and not from m_colors.
    if (next == m_colors && dark == m_dark)
        return;
    m_colors = next;
    m_dark = dark;
    Q_EMIT paletteChanged();
}

void ZDPalette::setIsTv(bool tv)
{
    if (m_isTv == tv)
        return;
    m_isTv = tv;
    // The layout depends on the TV flag but is notified by viewChanged, so both signals are needed
    // here; the memory tier affects no layout and sends deviceChanged alone.
    Q_EMIT deviceChanged();
    Q_EMIT viewChanged();
}

void ZDPalette::setMemoryTier(MemoryTier tier)
{
    if (m_tier == tier)
        return;
    m_tier = tier;
    Q_EMIT deviceChanged();
}

int ZDPalette::posterDecodeWidth(int width) const
{
    return posterDecodeWidthFor(m_tier, width);
}

void ZDPalette::setViewSize(const QSizeF &size)
{
    if (m_view == size)
        return;
    // Both facts are taken before m_view changes, since zanduMode() reads it. Going from 1280 x
    // 720 to 720 x 1280 off a TV calls layoutLeaving() before viewChanged lets bindings swap the
    // views; the way back calls layoutSwitched() after it, when the landscape layout is in force.
    // On a TV neither runs, as the mode stays true at every size.
    const bool wasZandu = zanduMode();
    const bool hadSize = !m_view.isEmpty();
    // Where the remote's focus is, before the landscape views go.
    if (hadSize && wasZandu && !vorlu::isZanduMode(m_isTv, size))
        FocusKeeper::layoutLeaving();
    m_view = size;
    Q_EMIT viewChanged();
    // A remote needs a focused control in the layout it switched to.
    if (hadSize && !wasZandu && zanduMode())
        FocusKeeper::layoutSwitched();
}

bool ZDPalette::isZanduModeFor(qreal width, qreal height) const
{
    // An item with no size (a page the stack view has let go of) has no shape of its own: it
    // keeps the window's layout rather than building the other one as it goes.
    if (width <= 0 || height <= 0)
        return zanduMode();
    return vorlu::isZanduMode(m_isTv, QSizeF(width, height));
}

qreal ZDPalette::scaleFor(qreal width, qreal height) const
{
    return vorlu::zdScale(QSizeF(width, height));
}

namespace {

// One axis: the frame spans [0, size] and grows by `scale` about `origin`, so it spans
// [origin·(1 - scale), origin·(1 - scale) + size·scale]; keep that inside [low, high].
qreal fitAxis(qreal size, qreal scale, qreal low, qreal high, qreal preferred)
{
    // Needs scale > 1, which growOrigin() checks. With size 100, scale 1.1 and room -2 .. 200, the
    // origin may lie in -900 .. 20; a preferred 50 becomes 20 and the frame spans -2 .. 108.
    const qreal from = (size * scale - high) / (scale - 1); // smallest origin that ends in time
    const qreal to = -low / (scale - 1);                    // largest origin that starts in time
    if (from <= to)
        return std::clamp(preferred, from, to);
    // The grown frame is longer than the room, so the overflow is split evenly. Size 100 at scale
    // 1.2 in -5 .. 105 gives from 75 and to 25; origin 50 spans -10 .. 110, 5 over at each end.
    return (from + to) / 2;
}

} // namespace

QPointF ZDPalette::growOrigin(QQuickItem *frame, qreal scale, QPointF preferred)
{
    // A scale of 1 or less never reaches fitAxis(), which divides by scale - 1.
    if (!frame || !frame->window() || scale <= 1.0 || frame->width() <= 0 || frame->height() <= 0)
        return preferred;
    // In the frame's coordinates before its own (growing) transform: its parent's, moved.
    QQuickItem *base = frame->parentItem();
    if (!base)
        return preferred;
    const QQuickWindow *window = frame->window();
    const QPointF at = frame->position();
    QRectF room = base->mapRectFromScene(QRectF(0, 0, window->width(), window->height()));
    // Starts at the parent itself, which may clip too. Each clipping ancestor's rectangle is
    // mapped into the parent's coordinates before it narrows the room.
    for (const QQuickItem *p = base; p; p = p->parentItem()) {
        if (p->clip())
            room = room.intersected(p->mapRectToItem(base, QRectF(0, 0, p->width(), p->height())));
    }
    // Moves the room from the parent's coordinates to the frame's. For a frame at x = 10 in a
    // parent at the window's left edge, the left limit becomes -10, then -9 after the inset below.
    room.translate(-at);
    // A pixel inside, for the ring's antialiased edge.
    room.adjust(1, 1, -1, -1);
    return {fitAxis(frame->width(), scale, room.left(), room.right(), preferred.x()),
            fitAxis(frame->height(), scale, room.top(), room.bottom(), preferred.y())};
}

// ---- system UI ---------------------------------------------------------------------------

ZDSystemUiObserver::ZDSystemUiObserver(ZDPalette &palette, QObject *parent)
    : QObject(parent)
    , m_palette(palette)
{
    // Size changes come from the window in attach(), so the palette's viewChanged is not needed
    // here.
    connect(&palette, &ZDPalette::deviceChanged, this, &ZDSystemUiObserver::schedule);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            schedule();
    });
}

ZDSystemUiObserver::Mode ZDSystemUiObserver::modeFor(bool isTv, const QSizeF &view, bool hasMetrics)
{
    // Without metrics the size says nothing reliable about the layout; apply() then leaves the
    // last mode and the hook alone.
    if (!hasMetrics)
        return Mode::Unchanged;
    return isTv || view.width() > view.height() ? Mode::ImmersiveSticky : Mode::EdgeToEdge;
}

void ZDSystemUiObserver::attach(QQuickWindow *window)
{
    m_window = window;
    if (!window)
        return;
    connect(window, &QWindow::widthChanged, this, &ZDSystemUiObserver::schedule);
    connect(window, &QWindow::heightChanged, this, &ZDSystemUiObserver::schedule);
    connect(window, &QWindow::screenChanged, this, &ZDSystemUiObserver::schedule);
    connect(window, &QQuickWindow::afterFrameEnd, this, [this] {
        // The queued call runs apply() from the event loop, outside the frame's own signal.
        // Several frames may queue it before it runs; the first call clears m_pending and the rest
        // return at once.
        if (m_pending)
            QMetaObject::invokeMethod(this, &ZDSystemUiObserver::apply, Qt::QueuedConnection);
    });
    schedule(); // after the first frame
}

void ZDSystemUiObserver::schedule()
{
    // A flag rather than a counter, so that a resize changing width and height leads to one
    // update. The requested frame matters: an idle scene draws none, and afterFrameEnd would not
    // come.
    m_pending = true;
    if (m_window)
        m_window->update();
}

void ZDSystemUiObserver::apply()
{
    if (!m_pending || !m_window)
        return;
    // Cleared before the hook runs, so a change the hook itself causes can schedule another pass.
    m_pending = false;
    const Mode mode = modeFor(m_palette.isTv(), m_window->size(), m_window->isExposed());
    if (mode == Mode::Unchanged)
        return;
    // The mode is not compared with the previous one: a resume sends the same mode to the hook
    // again.
    m_last = mode;
    if (m_apply)
        m_apply(mode);
}

// ---- icons -------------------------------------------------------------------------------

QString Icons::glyph(const QString &name)
{
    // Built on the first call and kept for the process; later calls only look up.
    static const QHash<QString, char32_t> table = {
        {"account_circle", 0xe853},
        {"add", 0xe145},
        {"apps", 0xe5c3},
        {"arrow_back", 0xe5c4},
        {"arrow_forward", 0xe5c8},
        {"auto_awesome", 0xe65f},
        {"backspace", 0xe14a},
        {"bolt", 0xea0b},
        {"brightness_auto", 0xe1ab},
        {"brightness_high", 0xe1ac},
        {"brightness_low", 0xe1ad},
        {"brightness_medium", 0xe1ae},
        {"calendar_today", 0xe935},
        {"campaign", 0xef49},
        {"card_giftcard", 0xe8f6},
        {"cast", 0xe307},
        {"cast_connected", 0xe308},
        {"category", 0xe574},
        {"check", 0xe5ca},
        {"check_circle", 0xe86c},
        {"chevron_left", 0xe5cb},
        {"chevron_right", 0xe5cc},
        {"cleaning_services", 0xf0ff},
        {"close", 0xe5cd},
        {"cloud", 0xe2bd},
        {"cloud_off", 0xe2c1},
        {"content_copy", 0xe14d},
        {"dark_mode", 0xe51c},
        {"delete", 0xe872},
        {"dns", 0xe875},
        {"download", 0xe2c4},
        {"edit", 0xe3c9},
        {"error_outline", 0xe001},
        {"event_available", 0xe614},
        {"exit_to_app", 0xe879},
        {"expand_less", 0xe5ce},
        {"expand_more", 0xe5cf},
        {"fast_forward", 0xe01f},
        {"fast_rewind", 0xe020},
        {"favorite", 0xe87d},
        {"favorite_border", 0xe07f},
        {"feedback", 0xe87f},
        {"flag", 0xe153},
        {"forum", 0xe0bf},
        {"forward", 0xe154},
        {"forward_30", 0xe057},
        {"fullscreen", 0xe5d0},
        {"fullscreen_exit", 0xe5d1},
        {"gavel", 0xe90e},
        {"grid_view", 0xe9b0},
        {"group", 0xe7ef},
        {"group_add", 0xe7f0},
        {"hd", 0xe052},
        {"history", 0xe889},
        {"home", 0xe88a},
        {"inbox", 0xe156},
        {"info", 0xe88e},
        {"language", 0xe894},
        {"light_mode", 0xe518},
        {"list", 0xe896},
        {"live_tv", 0xe639},
        {"lock", 0xe897},
        {"login", 0xea77},
        {"logout", 0xe9ba},
        {"mail", 0xe158},
        {"memory", 0xe322},
        {"monetization_on", 0xe263},
        {"more_vert", 0xe5d4},
        {"movie", 0xe02c},
        {"notes", 0xe26c},
        {"notifications", 0xe7f4},
        {"open_in_new", 0xe89e},
        {"palette", 0xe40a},
        {"pause", 0xe034},
        {"person", 0xe7fd},
        {"person_add", 0xe7fe},
        {"person_outline", 0xe7ff},
        {"phone_android", 0xe324},
        {"photo_camera", 0xe412},
        {"play_arrow", 0xe037},
        {"play_circle_filled", 0xe038},
        {"playlist_play", 0xe05f},
        {"playlist_remove", 0xeb80},
        {"privacy_tip", 0xf0dc},
        {"qr_code", 0xef6b},
        {"refresh", 0xe5d5},
        {"remove", 0xe15b},
        {"replay", 0xe042},
        {"replay_30", 0xe05a},
        {"schedule", 0xe8b5},
        {"search", 0xe8b6},
        {"search_off", 0xea76},
        {"settings", 0xe8b8},
        {"settings_remote", 0xe8c7},
        {"skip_next", 0xe044},
        {"skip_previous", 0xe045},
        {"smart_display", 0xf06a},
        {"sort", 0xe164},
        {"source", 0xf1c4},
        {"speed", 0xe9e4},
        {"star", 0xe838},
        {"subtitles", 0xe048},
        {"support_agent", 0xf0e2},
        {"swap_horiz", 0xe8d4},
        {"system_update", 0xe62a},
        {"timer_off", 0xe426},
        {"travel_explore", 0xe2db},
        {"tune", 0xe429},
        {"tv", 0xe333},
        {"tv_off", 0xe647},
        {"update", 0xe923},
        {"video_library", 0xe04a},
        {"volume_down", 0xe04d},
        {"volume_off", 0xe04f},
        {"volume_up", 0xe050},
        {"whatshot", 0xe80e},
        {"wifi_off", 0xe648},
    };
    const auto it = table.constFind(name);
    if (it == table.constEnd())
        return {};
    const char32_t cp = it.value();
    // The length is passed because cp is a single value with no terminating zero after it.
    return QString::fromUcs4(&cp, 1);
}

} // namespace vorlu
