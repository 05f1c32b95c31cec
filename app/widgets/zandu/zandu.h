// Zandu foundations: the layout switch, the size factor, the palette `ZD` (dark and light sets,
// switched by the application root), the fixed accent colours, the device facts the kit reads
// and the system-UI mode observer. GUI-thread only; one palette per process.
#pragma once

#include "device/memory_tier.h"
#include "providers/accent_color.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlEngine>
#include <QSizeF>
#include <functional>

class QQuickItem;

class QQuickWindow;

namespace vorlu {

// The ten switched colours of the palette.
struct ZDColors
{
    QColor bg, bgPanel, menuBg, cardNormal, cardNormal45, divider, inputHint, noticeBg, textSecondary, white;
    static ZDColors dark();
    static ZDColors light();
    bool operator==(const ZDColors &) const = default;
};

// Whether the Zandu layout is used: a TV always, otherwise a view wider than tall.
bool isZanduMode(bool isTv, const QSizeF &view);
// min(width / 1920, height / 1080) clamped to 0.6 .. 1.6.
qreal zdScale(const QSizeF &view);

class ZDPalette : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ZD)
    QML_SINGLETON
    Q_PROPERTY(QColor bg READ bg NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor bgPanel READ bgPanel NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor menuBg READ menuBg NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor cardNormal READ cardNormal NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor cardNormal45 READ cardNormal45 NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor divider READ divider NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor inputHint READ inputHint NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor noticeBg READ noticeBg NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor white READ white NOTIFY paletteChanged FINAL)
    // Text colours by role (what a text lies on), switched with the set; `white` is `textPrimary`.
    Q_PROPERTY(QColor textPrimary READ white NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor textOnScrim READ textOnScrim NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor textMuted READ textMuted NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor textFaint READ textFaint NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor textSubdued READ textSubdued NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor accentInk READ accentInk NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor accentInkDeep READ accentInkDeep NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor noticeTint READ noticeTint NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor scrimMiddle READ scrimMiddle NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor textSecondaryFaded READ textSecondaryFaded NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor textPast READ textPast NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor goldInk READ goldInk NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor warningInk READ warningInk NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor errorInk READ errorInk NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor failureInk READ failureInk NOTIFY paletteChanged FINAL)
    Q_PROPERTY(bool dark READ isDark NOTIFY paletteChanged FINAL)
    Q_PROPERTY(QColor accent READ accent CONSTANT FINAL)
    Q_PROPERTY(QColor accentFill READ accentFill CONSTANT FINAL)
    Q_PROPERTY(QColor sideGradientEnd READ sideGradientEnd CONSTANT FINAL)
    Q_PROPERTY(QColor sideInk READ sideInk CONSTANT FINAL)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT FINAL)
    // Device facts the kit reads (set at start-up; absent facts count as false / 0).
    Q_PROPERTY(bool isTv READ isTv WRITE setIsTv NOTIFY deviceChanged FINAL)
    Q_PROPERTY(bool lowMemoryTier READ lowMemoryTier NOTIFY deviceChanged FINAL)
    // The main view's logical size and what follows from it.
    Q_PROPERTY(QSizeF viewSize READ viewSize WRITE setViewSize NOTIFY viewChanged FINAL)
    Q_PROPERTY(bool zanduMode READ zanduMode NOTIFY viewChanged FINAL)
    Q_PROPERTY(qreal scale READ scale NOTIFY viewChanged FINAL)
public:
    explicit ZDPalette(QObject *parent); // no default: QML uses create()
    ~ZDPalette() override;

    // QML's singleton is the one the composition root installs (tests install their own).
    static void setInstance(ZDPalette *palette);
    static ZDPalette *create(QQmlEngine *, QJSEngine *);

    const ZDColors &colors() const { return m_colors; }
    QColor bg() const { return m_colors.bg; }
    QColor bgPanel() const { return m_colors.bgPanel; }
    QColor menuBg() const { return m_colors.menuBg; }
    QColor cardNormal() const { return m_colors.cardNormal; }
    QColor cardNormal45() const { return m_colors.cardNormal45; }
    QColor divider() const { return m_colors.divider; }
    QColor inputHint() const { return m_colors.inputHint; }
    QColor noticeBg() const { return m_colors.noticeBg; }
    QColor textSecondary() const { return m_colors.textSecondary; }
    QColor white() const { return m_colors.white; }
    // Text over the dark scrims and badges laid on pictures: light in both sets.
    QColor textOnScrim() const { return QColor::fromRgba(0xFFE8EDF2u); }
    // The page's quiet text (an empty list's heading) and its faint text (the line under it):
    // white at 70 % and 35 % on the dark pages, black at 70 % and 60 % on the light ones.
    QColor textMuted() const { return textMutedOn(m_dark); }
    QColor textFaint() const { return textFaintOn(m_dark); }
    // The same on a page of fixed colours (the portrait pages that stay dark in either theme).
    Q_INVOKABLE static QColor textMutedOn(bool darkPage)
    {
        return QColor::fromRgba(darkPage ? 0xB3FFFFFFu : 0xB3000000u);
    }
    Q_INVOKABLE static QColor textFaintOn(bool darkPage)
    {
        return QColor::fromRgba(darkPage ? 0x59FFFFFFu : 0x99000000u);
    }
    // The primary and secondary text and the card fill of the set a page is drawn in, for a
    // control that also sits on the portrait pages that stay dark in either theme.
    Q_INVOKABLE static QColor textPrimaryOn(bool darkPage) { return setOn(darkPage).white; }
    Q_INVOKABLE static QColor textSecondaryOn(bool darkPage) { return setOn(darkPage).textSecondary; }
    Q_INVOKABLE static QColor cardNormalOn(bool darkPage) { return setOn(darkPage).cardNormal; }
    // The accent as text or icon ink on the page: the accent itself on the dark set, a deeper
    // cyan on the light one, where the accent is too pale to read (6.9 : 1 on the light page, 5.3 : 1
    // on an accent-tinted pill of its card).
    QColor accentInk() const { return accentInkOn(m_dark); }
    Q_INVOKABLE static QColor accentInkOn(bool darkPage)
    {
        return darkPage ? accent() : QColor::fromRgba(0xFF075A70u);
    }
    // The far end of the logo's accent gradient as ink: the gradient's deeper cyan on the dark
    // set, a deeper accent ink on the light one.
    QColor accentInkDeep() const { return m_dark ? sideGradientEnd() : QColor::fromRgba(0xFF05495Au); }
    // The accent ink with the given opacity, for a gradient that fades it (a page title).
    Q_INVOKABLE QColor accentInkAt(qreal alpha) const;
    // An empty list's icon in its accent circle: the accent at 70 % on a dark page, the accent
    // ink on a light one (the faded accent gives 1.4 : 1 there).
    Q_INVOKABLE static QColor emptyIconOn(bool darkPage)
    {
        return darkPage ? accentAt(0xB3 / 255.0) : accentInkOn(false);
    }
    // The notice bar's text and icon while there is no notice.
    QColor noticeTint() const { return QColor::fromRgba(m_dark ? 0xFF9FDDF0u : 0xFF246F84u); }
    // A list row's resting text, a step below the primary text.
    QColor textSubdued() const { return QColor::fromRgba(m_dark ? 0xFFC8CDD3u : 0xFF333333u); }
    // The middle stop of a picture's caption band: black at 40 %, at 70 % over the light set's
    // pale card fill, so that the caption on it keeps 4.5 : 1.
    QColor scrimMiddle() const { return QColor::fromRgba(m_dark ? 0x66000000u : 0xB3000000u); }
    // The secondary text a step fainter (a guide line's end time) and fainter still (a programme
    // that has ended): the secondary grey at 65 % and 55 % on the dark set; on the light one,
    // where a faded grey drops under the body-text floor, the secondary grey and a lighter grey.
    QColor textSecondaryFaded() const { return QColor::fromRgba(m_dark ? 0xA68B95A5u : 0xFF5C5C5Cu); }
    QColor textPast() const { return QColor::fromRgba(m_dark ? 0x8C8B95A5u : 0xFF6B6B6Bu); }
    // Status inks on the page: the dark set's bright gold, amber and reds, deeper on the light set
    // (at least 4.5 : 1 on its page and panels). The favourite's gold; the update's notice chip;
    // a failed download or update; a failed search.
    QColor goldInk() const { return QColor::fromRgba(m_dark ? 0xFFF5C451u : 0xFF7A5600u); }
    QColor warningInk() const { return QColor::fromRgba(m_dark ? 0xFFF5BA33u : 0xFF7A5600u); }
    QColor errorInk() const { return QColor::fromRgba(m_dark ? 0xFFE5484Du : 0xFFB3261Eu); }
    QColor failureInk() const { return QColor::fromRgba(m_dark ? 0xFFFF6B6Bu : 0xFFB3261Eu); }
    bool isDark() const { return m_dark; }
    static QColor accent() { return QColor::fromRgba(kAccentRgb); }
    // The accent with the given opacity (0 .. 1), for frames, glows and fills.
    Q_INVOKABLE static QColor accentAt(qreal alpha);
    static QColor accentFill() { return accentWithAlpha(0x33); }
    static QColor sideGradientEnd() { return QColor(0xFF2AA9CCu); }
    static QColor sideInk() { return QColor(0xFF06222Bu); }
    // The family the application uses for "UKIJ Basma Tuz" (the Debian faces' real name).
    static QString fontFamily() { return QStringLiteral("UKIJ Tuz Basma"); }

    // Assigns the whole dark or light set.
    Q_INVOKABLE void setDark(bool dark);

    bool isTv() const { return m_isTv; }
    void setIsTv(bool tv);
    MemoryTier memoryTier() const { return m_tier; }
    void setMemoryTier(MemoryTier tier);
    bool lowMemoryTier() const { return m_tier == MemoryTier::Low; }
    // A poster's decode width on the set tier (DeviceInfo's rule).
    Q_INVOKABLE int posterDecodeWidth(int width) const;

    QSizeF viewSize() const { return m_view; }
    void setViewSize(const QSizeF &size);
    bool zanduMode() const { return vorlu::isZanduMode(m_isTv, m_view); }
    qreal scale() const { return vorlu::zdScale(m_view); }

    // The layout of an item of that size; an empty size gets the window's layout.
    Q_INVOKABLE bool isZanduModeFor(qreal width, qreal height) const;
    Q_INVOKABLE qreal scaleFor(qreal width, qreal height) const;
    // The point (in `frame`'s own coordinates) about which a focused frame grows by `scale` so
    // that the grown frame stays inside the window and every clipping item above it: the
    // `preferred` point when that fits, else the nearest that does, else the one that centres
    // it on the room there is.
    Q_INVOKABLE static QPointF growOrigin(QQuickItem *frame, qreal scale, QPointF preferred);

Q_SIGNALS:
    void paletteChanged();
    void deviceChanged();
    void viewChanged();

private:
    static ZDColors setOn(bool darkPage) { return darkPage ? ZDColors::dark() : ZDColors::light(); }

    ZDColors m_colors = ZDColors::dark();
    bool m_dark = true;
    bool m_isTv = false;
    MemoryTier m_tier = MemoryTier::High; // no memory facts: high
    QSizeF m_view{1280, 720};
};

// Keeps the system UI mode in step with the layout: immersive sticky on a TV or in landscape,
// edge to edge otherwise. Applied after the first frame, on resume and on size changes, each
// deferred to the end of the next frame. A desktop window has no system bars: the default
// apply hook only records the mode.
class ZDSystemUiObserver : public QObject
{
    Q_OBJECT
public:
    enum class Mode { Unchanged, ImmersiveSticky, EdgeToEdge };
    Q_ENUM(Mode)

    explicit ZDSystemUiObserver(ZDPalette &palette, QObject *parent = nullptr);

    static Mode modeFor(bool isTv, const QSizeF &view, bool hasMetrics);

    void attach(QQuickWindow *window);
    void setApplyHook(std::function<void(Mode)> apply) { m_apply = std::move(apply); }
    Mode lastMode() const { return m_last; }

private:
    void schedule();
    void apply();

    ZDPalette &m_palette;
    QPointer<QQuickWindow> m_window;
    std::function<void(Mode)> m_apply;
    Mode m_last = Mode::Unchanged;
    bool m_pending = false;
};

// Material icon names to code points of the bundled icon fonts.
class Icons : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString round READ round CONSTANT FINAL)
    Q_PROPERTY(QString outlined READ outlined CONSTANT FINAL)
public:
    using QObject::QObject;
    static QString round() { return QStringLiteral("Material Icons Round"); }
    static QString outlined() { return QStringLiteral("Material Icons Outlined"); }
    // The glyph of an icon name, or an empty text for an unknown name.
    Q_INVOKABLE static QString glyph(const QString &name);
};

} // namespace vorlu
