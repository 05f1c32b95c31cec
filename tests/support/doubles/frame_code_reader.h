// The number of the video frame each interface frame composed, for clips whose frames carry
// their number as a strip of blocks (the bits, lowest first, then one always white and one always
// black, so that a scrim over the video moves the threshold with it). Read after the scene is
// drawn and before the swap, on the window's render thread, one row through the strip's middle;
// -1 for a frame with no numbered video under the strip. The state is shared with the
// connection, so that a read running while the reader goes away still has it.
#pragma once

#include <QList>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vorlu::test {

struct FrameCodeStrip
{
    int x = 0; // the strip's left and top edges in the window, in its own pixels
    int y = 0;
    int block = 32; // a block's side
    int bits = 12;
    // Below this difference between the white and the black block there is no numbered frame.
    int minContrast = 40;
};

class FrameCodeReader
{
public:
    FrameCodeReader(QQuickWindow *window, FrameCodeStrip strip)
        : m_state(std::make_shared<State>(strip))
    {
        m_connection = QObject::connect(
            window, &QQuickWindow::afterRendering, window, [state = m_state, window] { state->read(window); },
            Qt::DirectConnection);
    }
    ~FrameCodeReader() { QObject::disconnect(m_connection); }
    FrameCodeReader(const FrameCodeReader &) = delete;
    FrameCodeReader &operator=(const FrameCodeReader &) = delete;

    // Reads are kept from the start; turning counting on drops what was kept.
    void setCounting(bool on)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->counting = on;
        if (on)
            m_state->codes.clear();
    }
    // What was read since the last take, in order.
    QList<int> take()
    {
        std::lock_guard lock(m_state->mutex);
        return std::exchange(m_state->codes, {});
    }

private:
    struct State
    {
        explicit State(FrameCodeStrip s)
            : strip(s)
        {}
        const FrameCodeStrip strip;
        std::mutex mutex;
        bool counting = true;
        QList<int> codes;

        void read(QQuickWindow *window)
        {
            {
                std::lock_guard lock(mutex);
                if (!counting)
                    return;
            }
            QOpenGLContext *gl = QOpenGLContext::currentContext();
            if (!gl)
                return;
            const int blocks = strip.bits + 2;
            const qreal dpr = window->effectiveDevicePixelRatio();
            const int row = int(window->height() * dpr) - 1 - int((strip.y + strip.block / 2) * dpr);
            std::vector<uchar> pixels(size_t(blocks * strip.block * dpr + 1) * 4);
            window->beginExternalCommands(); // runs what the frame recorded so far
            QOpenGLFunctions *f = gl->functions();
            f->glBindFramebuffer(GL_FRAMEBUFFER, gl->defaultFramebufferObject());
            f->glReadPixels(int(strip.x * dpr), row, int(blocks * strip.block * dpr), 1, GL_RGBA,
                            GL_UNSIGNED_BYTE, pixels.data());
            window->endExternalCommands();
            const auto luma = [&](int block) {
                const uchar *p = pixels.data() + int((block * strip.block + strip.block / 2) * dpr) * 4;
                return (int(p[0]) + p[1] + p[2]) / 3;
            };
            const int white = luma(strip.bits);
            const int black = luma(strip.bits + 1);
            int code = -1;
            if (white - black >= strip.minContrast) {
                code = 0;
                for (int bit = 0; bit < strip.bits; ++bit) {
                    if (luma(bit) > (white + black) / 2)
                        code |= 1 << bit;
                }
            }
            std::lock_guard lock(mutex);
            if (counting)
                codes << code;
        }
    };

    std::shared_ptr<State> m_state;
    QMetaObject::Connection m_connection;
};

} // namespace vorlu::test
