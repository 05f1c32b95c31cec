// Zandu navigation pieces with behaviour: the sidebar's targets, the top bar's clock text, the
// notice bar's controller (its text rules over the run's notice cache in the screen context,
// the default activation that fetches the notices again and shows them) and the notice dialog
// opener that the home screen uses too. GUI-thread only.
#pragma once

#include "models/notice_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QVariantList>

#include <qcorotask.h>

namespace vorlu {

class Clock;
class Route;
class ScreenContext;

// The sidebar's targets, in their order; ZDNavTarget.textOf(ZDNavTarget.Live) is
// "ZDNavTarget.live" (QML reads enumeration keys only with a capital letter).
class ZDNavTarget : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ZDNavTarget)
    QML_SINGLETON
public:
    using QObject::QObject;
    enum Value { Home, Live, Search, User, Settings };
    Q_ENUM(Value)
    Q_INVOKABLE static QString textOf(int target);
};

// The top bar's clock: local time as "yyyy-MM-dd HH:mm" (24-hour clock).
QString clockText(const Clock &clock);

// Reads the clock of an item's screen context (once per call).
class ZDClock : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(ZDClock)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QString textFor(QObject *item);
};

// The top bar's clock text as it moves: clockText of the screen context above `item`, read
// again at every turn of the minute on that context's clock (a virtual one in tests). Empty
// while no context with a clock is found; looked up again when `item` moves to a new parent.
class ZDClockText : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(ZDClockText)
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged FINAL)
    Q_PROPERTY(QString text READ text NOTIFY textChanged FINAL)
public:
    using QObject::QObject;

    QQuickItem *item() const { return m_item; }
    void setItem(QQuickItem *item);
    QString text() const { return m_text; }

    // Milliseconds from `epochMs` to the next turn of the minute (1 .. 60000).
    static qint64 msToNextMinute(qint64 epochMs);

Q_SIGNALS:
    void itemChanged();
    void textChanged();

protected:
    void classBegin() override {}
    void componentComplete() override;

private:
    void refresh();

    QPointer<QQuickItem> m_item;
    QMetaObject::Connection m_parentWatch;
    QPointer<ScreenContext> m_context;
    Clock *m_clock = nullptr;
    quint64 m_tick = 0;
    QString m_text;
    bool m_complete = false;
};

// The text a notice list gives: the first notice's title when it is not blank after
// trimming, else its content; untrimmed. Empty for an empty list.
QString noticeTextOf(const QList<Notice> &notices);
// The notices as the dialog shows them: maps of "title" and "content" as plain text.
QVariantList noticeRows(const QList<Notice> &notices);
// Opens the notice dialog on the context's navigator (no notices: the empty text). The notice
// bar's own dialog has a fixed dark look; `themed` (the home's) follows the landscape palette.
Route *showNoticeDialog(ScreenContext &context, const QList<Notice> &notices, bool themed = false);

class NoticeBarController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The bar item (the frame whose `tap` signal may have a caller's handler).
    Q_PROPERTY(QQuickItem *bar READ bar WRITE setBar NOTIFY barChanged FINAL)
    // The caller's text; empty means: the backend's notice.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged FINAL)
    Q_PROPERTY(QString shownText READ shownText NOTIFY shownTextChanged FINAL)
    Q_PROPERTY(bool hasNotice READ hasNotice NOTIFY shownTextChanged FINAL)
    Q_PROPERTY(QString noNoticeText READ noNoticeText CONSTANT FINAL)
public:
    explicit NoticeBarController(QObject *parent = nullptr);
    ~NoticeBarController() override;

    QQuickItem *bar() const { return m_bar; }
    void setBar(QQuickItem *bar);
    QString text() const { return m_text; }
    void setText(const QString &text);
    QString shownText() const { return m_shown; }
    bool hasNotice() const { return !m_shown.isEmpty(); }

    // The bar was activated (tap, Return, Select): the caller's handler runs through the bar's
    // own signal; without one, the notices are fetched again and shown.
    Q_INVOKABLE void activate();

    static QString noNoticeText() { return QStringLiteral("ئۇقتۇرۇش يوق"); }

Q_SIGNALS:
    void barChanged();
    void textChanged();
    void shownTextChanged();

protected:
    void classBegin() override {}
    void componentComplete() override;

private:
    ScreenContext *context() const;
    bool barShown() const;
    void setShown(const QString &text);
    QCoro::Task<void> load(QPointer<ScreenContext> context);
    QCoro::Task<void> showDefault(QPointer<ScreenContext> context);

    QPointer<QQuickItem> m_bar;
    QString m_text;
    QString m_shown;
    bool m_complete = false;
};

} // namespace vorlu
