// The first-launch disclaimer: one statement text (shared with the About dialogs) and the modal
// dialog that cannot be dismissed, only accepted. GUI-thread only.
#pragma once

#include <QObject>
#include <QQmlEngine>

#include <qcorotask.h>

namespace vorlu {

class ScreenContext;

// The six-paragraph statement (an application text resource).
QString disclaimerStatement();

// Shows the dialog above the top route and completes when it closes: true when accepted.
QCoro::Task<bool> showFirstLaunchDisclaimer(ScreenContext &context);

class Disclaimer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString statement READ statement CONSTANT FINAL)
    Q_PROPERTY(QString title READ title CONSTANT FINAL)
    Q_PROPERTY(QString acceptLabel READ acceptLabel CONSTANT FINAL)
public:
    using QObject::QObject;
    static QString statement() { return disclaimerStatement(); }
    static QString title() { return QStringLiteral("مەسئۇلىيەتتىن ۋاز كېچىش باياناتى"); }
    static QString acceptLabel() { return QStringLiteral("قوبۇل قىلىش"); }
};

} // namespace vorlu
