// The window of Zandu focus frames (qml/FramesWindow.qml) in a right-to-left application with the
// bundled fonts, its navigator and palette installed, for the tests that walk or grab its frames.
#pragma once

#include "navigation/navigator.h"
#include "widgets/kit/app_fonts.h"
#include "widgets/zandu/zandu.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

namespace vorlu::test {

struct FramesWindowRig
{
    // Shows the window; an empty text when it is exposed, else what went wrong.
    QString openFramesWindow()
    {
        Navigator::setInstance(&m_navigator);
        ZDPalette::setInstance(&m_palette);
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        loadApplicationFonts(bundledFontDir());
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent c(&m_engine, QUrl::fromLocalFile(QStringLiteral(UI_QML_DIR "/FramesWindow.qml")));
        m_window.reset(qobject_cast<QQuickWindow *>(c.create()));
        if (!m_window)
            return c.errorString();
        m_window->requestActivate();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return QStringLiteral("the frames window was not exposed");
        m_palette.setViewSize(m_window->size());
        return {};
    }

    Navigator m_navigator{nullptr};
    ZDPalette m_palette{nullptr};
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

} // namespace vorlu::test
