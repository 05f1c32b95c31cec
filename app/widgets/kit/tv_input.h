// Text input for dialogs on a remote control. TvDialogFieldBase is the C++ part of
// TvDialogField: on a TV it is read-only, takes Up/Down for its caller (`up` only when the
// caller handles it), and opens a separate text-entry dialog (showTvInputDialog) on Return,
// Select or a tap, writing the confirmed text back while the field still exists. Elsewhere the
// field is a plain editable one. DigitsValidator keeps only ASCII 0-9. GUI-thread only.
#pragma once

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>
#include <QValidator>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class ScreenContext;

// Keeps only the ASCII digits 0-9 of whatever is typed, pasted or set.
class DigitsValidator : public QValidator
{
    Q_OBJECT
    QML_ELEMENT
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    static QString digitsOnly(const QString &text);
};

// The text-entry dialog on the context's navigator: the confirmed text (Done or the confirm
// button, an empty text too), or none when it was dismissed (Back, Escape, a tap outside).
QCoro::Task<std::optional<QString>> showTvInputDialog(ScreenContext &context, QString initialText,
                                                      bool digitsOnly, bool obscure, QString label);

class TvDialogFieldBase : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // The text field it shows (its `text` is the caller's text).
    Q_PROPERTY(QQuickItem *editor READ editor WRITE setEditor NOTIFY editorChanged FINAL)
    // Whether the device is a TV (bound to ZD.isTv).
    Q_PROPERTY(bool tv READ tv WRITE setTv NOTIFY tvChanged FINAL)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged FINAL)
    Q_PROPERTY(bool obscure READ obscure WRITE setObscure NOTIFY obscureChanged FINAL)
    Q_PROPERTY(bool digitsOnly READ digitsOnly WRITE setDigitsOnly NOTIFY digitsOnlyChanged FINAL)
    Q_PROPERTY(bool autofocus READ autofocus WRITE setAutofocus NOTIFY autofocusChanged FINAL)
    Q_PROPERTY(bool editorOpen READ editorOpen NOTIFY editorOpenChanged FINAL)
public:
    explicit TvDialogFieldBase(QQuickItem *parent = nullptr);
    ~TvDialogFieldBase() override;

    QQuickItem *editor() const { return m_editor; }
    void setEditor(QQuickItem *editor);
    bool tv() const { return m_tv; }
    void setTv(bool tv);
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    bool obscure() const { return m_obscure; }
    void setObscure(bool obscure);
    bool digitsOnly() const { return m_digitsOnly; }
    void setDigitsOnly(bool digitsOnly);
    bool autofocus() const { return m_autofocus; }
    void setAutofocus(bool autofocus);
    bool editorOpen() const { return m_editorOpen; }

    // On a TV: opens the text-entry dialog with the current text (a tap calls it too).
    Q_INVOKABLE void openEditor();

Q_SIGNALS:
    // Up with a handler, and Down, on a TV (the caller moves the focus between fields).
    void up();
    void down();
    void editorChanged();
    void tvChanged();
    void labelChanged();
    void obscureChanged();
    void digitsOnlyChanged();
    void autofocusChanged();
    void editorOpenChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    bool handleKey(QKeyEvent *event);
    QCoro::Task<void> runEditor();
    void maybeAutofocus();

    QPointer<QQuickItem> m_editor;
    bool m_tv = false;
    QString m_label;
    bool m_obscure = false;
    bool m_digitsOnly = false;
    bool m_autofocus = false;
    bool m_shown = false;
    bool m_editorOpen = false;
};

} // namespace vorlu
