// The information dialogs of the settings and account pages: privacy, feedback with the
// user's own messages, the about dialog in its two variants and the customer-service contacts.
// Each is a navigator dialog opened over the calling page; their texts and rules are free
// functions here. GUI-thread only.
#pragma once

#include "models/account_answers.h"
#include "navigation/lifetime_guard.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <qcorotask.h>

namespace vorlu {

class ScreenContext;

enum class AboutVariant { Settings, Account };

// The privacy statement: an opening sentence, four numbered paragraphs, the revision date.
QString privacyPolicyText();
// What an about dialog shows: versionLine, appAbout (empty: no section), developer and
// technical (lists of lines) and disclaimer (the first-launch statement).
QVariantMap aboutContent(AboutVariant variant, const QString &version, const QString &perfLabel,
                         const QString &appAbout);
// A contact's icon: open-in-new for a value that begins with "http", else copy.
QString contactIconFor(const QString &value);
// Whether choosing the value opens it as an address (only "http://" and "https://").
bool opensAsAddress(const QString &value);
// The feedback list as shown: maps with content, reply (trimmed) and answered.
QVariantList feedbackEntries(const QList<UserMessage> &messages);
// User-perceived characters (grapheme clusters).
int graphemeCount(const QString &text);
// The text after an edit from `before` to `after`, kept to `max` characters: the inserted part
// is cut so that the whole fits (typing at the limit changes nothing).
QString limitGraphemes(const QString &before, const QString &after, int max);

void showPrivacyDialog(ScreenContext &context);
void showAboutDialog(ScreenContext &context, AboutVariant variant);
// Completes when the dialog has closed and its feedback, if any, has been answered. `page`
// guards the list of the user's messages, which opens only while the page is shown.
QCoro::Task<void> showFeedbackDialog(ScreenContext &context, LifetimeGuard page);
// Completes when the dialog has closed.
QCoro::Task<void> showCustomerServiceDialog(ScreenContext &context);

// The feedback dialog's field and buttons.
class FeedbackForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the feedback dialog's opener")
    Q_PROPERTY(QString text READ text NOTIFY textChanged FINAL)
    Q_PROPERTY(QString counterText READ counterText NOTIFY textChanged FINAL)
    Q_PROPERTY(bool showsMine READ showsMine CONSTANT FINAL)
public:
    static constexpr int kMaxLength = 500;
    static constexpr int kMinLength = 2;
    static constexpr int kHintMs = 4000;

    FeedbackForm(ScreenContext &context, const QString &text, bool showsMine, QObject *parent = nullptr);

    QString text() const { return m_text; }
    QString counterText() const;
    bool showsMine() const { return m_showsMine; }

    // The field's text after the user changed it: the accepted text (at most kMaxLength).
    Q_INVOKABLE QString edit(const QString &typed);
    // "يوللا": too short → the hint, the dialog stays; otherwise the dialog closes to send.
    Q_INVOKABLE void send(QObject *dialog);
    // "مېنىڭ پىكرىم": the dialog closes, then the list is fetched.
    Q_INVOKABLE void openMine(QObject *dialog);

Q_SIGNALS:
    void textChanged();

private:
    QPointer<ScreenContext> m_context;
    QString m_text;
    bool m_showsMine;
};

// The customer-service dialog's contacts.
class ContactsForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the customer-service dialog's opener")
    // Maps with label, value and icon.
    Q_PROPERTY(QVariantList contacts READ contacts CONSTANT FINAL)
public:
    static constexpr int kCopiedMs = 4000;

    ContactsForm(ScreenContext &context, QVariantList contacts, QObject *parent = nullptr);
    QVariantList contacts() const { return m_contacts; }

    // Opens an http(s) value, else copies it (with "كۆچۈرۈلدى" while the dialog is shown);
    // the dialog stays open.
    Q_INVOKABLE void choose(int index, QObject *dialog);

private:
    QPointer<ScreenContext> m_context;
    QVariantList m_contacts;
};

} // namespace vorlu
