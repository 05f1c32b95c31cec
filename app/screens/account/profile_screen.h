// State of the account page, drawn by both layouts: what each login state shows (read from the
// account state, nothing stored here), the sign-in and registration dialogs, rename, avatar
// upload, invitation code, daily check-in, logout, the version line's update check and the
// pages it opens. The dialogs get a small form object each, owned by this state and released
// when their route closes. GUI-thread only; owned by its page item (or the home page inline).
#pragma once

#include "widgets/kit/screen_state.h"

#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <functional>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class ScreenContext;

// A login that holds for this run only (its credential could not be saved), told in the
// account page's red.
inline constexpr char kUnsavedLoginText[]
    = "كىرىش مۇۋەپپەقىيەتلىك، ئەمما ساقلانمىدى: پەقەت بۇ قېتىملا كۈچكە ئىگە، كېيىنكى قېتىم قايتا كىرىڭ";
void showUnsavedLogin(ScreenContext &context);

class Route;
enum class ScreenFile;
enum class ScreenPage;

// What every dialog form of the page has: its route, and whether its request runs.
class DialogForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the account page")
public:
    using QObject::QObject;
    QPointer<Route> route;
    bool sending = false;
};

// The fields of the password login dialog.
class LoginForm : public DialogForm
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the account page")
    Q_PROPERTY(QString account MEMBER account NOTIFY changed FINAL)
    Q_PROPERTY(QString password MEMBER password NOTIFY changed FINAL)
public:
    using DialogForm::DialogForm;
    QString account;
    QString password;
Q_SIGNALS:
    void changed();
};

// The fields of the registration dialog.
class RegisterForm : public DialogForm
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the account page")
    Q_PROPERTY(QString phone MEMBER phone NOTIFY changed FINAL)
    Q_PROPERTY(QString password MEMBER password NOTIFY changed FINAL)
    Q_PROPERTY(QString confirmation MEMBER confirmation NOTIFY changed FINAL)
    Q_PROPERTY(QString invite MEMBER invite NOTIFY changed FINAL)
public:
    using DialogForm::DialogForm;
    QString phone;
    QString password;
    QString confirmation;
    QString invite;
Q_SIGNALS:
    void changed();
};

// The rename dialog: the name field and the saving flag.
class EditNameForm : public DialogForm
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the account page")
    Q_PROPERTY(QString name MEMBER name NOTIFY changed FINAL)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged FINAL)
public:
    using DialogForm::DialogForm;
    QString name;
    bool saving() const { return m_saving; }
    void setSaving(bool saving);
Q_SIGNALS:
    void changed();
    void savingChanged();
    // The name was blank: the view moves the focus back to the field.
    void focusField();

private:
    bool m_saving = false;
};

// The invitation dialog: the code once known.
class InviteForm : public DialogForm
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the account page")
    Q_PROPERTY(QString code READ code NOTIFY changed FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    Q_PROPERTY(QString codeText READ codeText NOTIFY changed FINAL)
public:
    using DialogForm::DialogForm;
    QString code() const { return m_code; }
    bool loading() const { return m_loading; }
    QString codeText() const { return m_code.isEmpty() ? QStringLiteral("—") : m_code; }
    void setResult(const QString &code);
Q_SIGNALS:
    void changed();

private:
    QString m_code;
    bool m_loading = true;
};

class ProfileScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    // Bound by the view to the layout switch; read when a dialog is asked for.
    Q_PROPERTY(bool zanduMode READ zanduMode WRITE setZanduMode NOTIFY zanduModeChanged FINAL)
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY changed FINAL)
    Q_PROPERTY(bool hasToken READ hasToken NOTIFY changed FINAL)
    Q_PROPERTY(QString username READ username NOTIFY changed FINAL)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed FINAL)
    Q_PROPERTY(QString accountStat READ accountStat NOTIFY changed FINAL)
    Q_PROPERTY(QString userId READ userId NOTIFY changed FINAL)
    Q_PROPERTY(QString idText READ idText NOTIFY changed FINAL)
    Q_PROPERTY(int fen READ fen NOTIFY changed FINAL)
    Q_PROPERTY(QString avatar READ avatar NOTIFY changed FINAL)
    Q_PROPERTY(QString avatarSource READ avatarSource NOTIFY changed FINAL)
    // The Zandu header's picture: requested with the app's User-Agent; empty without a token.
    Q_PROPERTY(QString zanduAvatarSource READ zanduAvatarSource NOTIFY changed FINAL)
    Q_PROPERTY(bool busy READ busy NOTIFY changed FINAL)
    Q_PROPERTY(bool avatarUploading READ avatarUploading NOTIFY changed FINAL)
    Q_PROPERTY(QString contactsSubtitle READ contactsSubtitle NOTIFY changed FINAL)
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed FINAL)
    // The backend's about text (trimmed); empty leaves its section out.
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    // The Zandu header's name and the stats value (guest and no-token forms).
    Q_PROPERTY(QString zanduName READ zanduName NOTIFY changed FINAL)
    Q_PROPERTY(QString zanduFen READ zanduFen NOTIFY changed FINAL)
    // The Zandu sidebar card: the stored name and avatar when logged in, else empty.
    Q_PROPERTY(QString sidebarName READ sidebarName NOTIFY changed FINAL)
    Q_PROPERTY(QString sidebarAvatar READ sidebarAvatar NOTIFY changed FINAL)
    // Pushed as a page of its own (not the home's Mine tab): the portrait top bar shows back.
    Q_PROPERTY(bool ownPage READ ownPage NOTIFY changed FINAL)
public:
    explicit ProfileScreenState(QObject *parent = nullptr);
    ~ProfileScreenState() override;

    bool zanduMode() const { return m_zanduMode; }
    void setZanduMode(bool zandu);

    bool isLoggedIn() const;
    // Logged in with a non-empty token: what rename, avatar and check-in need.
    bool hasToken() const;
    QString username() const;
    QString displayName() const;
    QString accountStat() const;
    QString userId() const;
    QString idText() const;
    int fen() const;
    QString avatar() const;
    QString avatarSource() const;
    QString zanduAvatarSource() const;
    bool busy() const { return m_busy; }
    bool avatarUploading() const { return m_avatarUploading; }
    QString contactsSubtitle() const;
    QString versionText() const;
    QString title() const;
    QString zanduName() const;
    QString zanduFen() const;
    QString sidebarName() const;
    QString sidebarAvatar() const;

    // Sign-in (the QR page instead in the Zandu layout).
    Q_INVOKABLE void showLoginDialog();
    Q_INVOKABLE void showRegisterDialog();
    Q_INVOKABLE void openQrLogin();
    Q_INVOKABLE void doLogin(vorlu::LoginForm *form);
    Q_INVOKABLE void doRegister(vorlu::RegisterForm *form);

    // Account actions (the login rule first).
    Q_INVOKABLE void showEditNameDialog();
    Q_INVOKABLE void doSave(vorlu::EditNameForm *form);
    Q_INVOKABLE void pickAndUploadAvatar();
    Q_INVOKABLE void showInviteDialog();
    Q_INVOKABLE void copyInviteCode(vorlu::InviteForm *form);
    Q_INVOKABLE void doCheckIn();
    Q_INVOKABLE void logout();

    // Pages and entries.
    Q_INVOKABLE void openFavorites();
    Q_INVOKABLE void openHistory();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void openLive();
    // A target of the Zandu sidebar (ZDNavTarget): home returns to the first page.
    Q_INVOKABLE void navigate(int target);
    bool ownPage() const;
    // The portrait back control: closes this page (never the home it may be part of).
    Q_INVOKABLE void goBack();
    // The Zandu avatar and user card: the picker when logged in with a token, else sign-in.
    Q_INVOKABLE void userCardTapped();
    Q_INVOKABLE void showAbout();
    Q_INVOKABLE void showCustomerService();
    // The version line: the manual update check, its tips and dialog over this page.
    Q_INVOKABLE void checkForUpdate();

    // Where the named page of the screen layer is served.
    static QUrl pageUrl(const QString &name);

Q_SIGNALS:
    void zanduModeChanged();
    void changed();

protected:
    void ready() override;
    void afterFirstFrame() override;

private:
    void push(ScreenPage page);
    void showSnack(const QString &text);
    void setBusy(bool busy);
    void setAvatarUploading(bool uploading);
    // Opens the dialog `file` with `form`, which lives as long as the dialog; false when none.
    bool openDialog(ScreenFile file, const QString &name, DialogForm *form);
    void closeDialog(DialogForm *form);
    // Runs a sign-in request of `form` with the page busy meanwhile; none when the page went.
    template<typename Answer>
    QCoro::Task<std::optional<Answer>> sendWhileBusy(QPointer<DialogForm> form,
                                                     std::function<QCoro::Task<Answer>()> request);
    QCoro::Task<void> runLogin(QPointer<LoginForm> form);
    QCoro::Task<void> runRegister(QPointer<RegisterForm> form);
    QCoro::Task<void> runSave(QPointer<EditNameForm> form);
    QCoro::Task<void> runAvatar();
    QCoro::Task<void> runInvite(QPointer<InviteForm> form);
    QCoro::Task<void> runCheckIn(bool floating);
    QCoro::Task<void> runLogout();

    bool m_zanduMode = false;
    bool m_busy = false;
    bool m_avatarUploading = false;
    bool m_picking = false;
};

} // namespace vorlu
