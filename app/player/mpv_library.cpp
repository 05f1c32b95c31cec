// libmpv is opened on the first call into it, not at the program's start: its dependency tree
// (a few hundred libraries) would otherwise be loaded and relocated before the first frame.
// Each entry point the player uses is defined here and forwards to the library's own; when the
// library cannot be opened, mpv_create() answers null (as libmpv does when it cannot start)
// and the rest are never reached without a handle.
#include <mpv/client.h>
#include <mpv/render.h>

#include <dlfcn.h>

#include <cstdio>

namespace {

void *library()
{
    static void *const handle = [] {
        void *h = dlopen("libmpv.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!h)
            std::fprintf(stderr, "libmpv: %s\n", dlerror());
        return h;
    }();
    return handle;
}

template<typename F>
F entry(const char *name)
{
    void *h = library();
    return h ? reinterpret_cast<F>(dlsym(h, name)) : nullptr;
}

} // namespace

// The function of the library with the same name and type as `name`, looked up once.
#define VORLU_MPV_ENTRY(name) static const auto real = entry<decltype(&::name)>(#name)

extern "C" {

const char *mpv_error_string(int error)
{
    VORLU_MPV_ENTRY(mpv_error_string);
    return real ? real(error) : "libmpv is not available";
}

void mpv_free(void *data)
{
    VORLU_MPV_ENTRY(mpv_free);
    if (real)
        real(data);
}

mpv_handle *mpv_create(void)
{
    VORLU_MPV_ENTRY(mpv_create);
    return real ? real() : nullptr;
}

int mpv_initialize(mpv_handle *ctx)
{
    VORLU_MPV_ENTRY(mpv_initialize);
    return real ? real(ctx) : MPV_ERROR_UNINITIALIZED;
}

void mpv_terminate_destroy(mpv_handle *ctx)
{
    VORLU_MPV_ENTRY(mpv_terminate_destroy);
    if (real)
        real(ctx);
}

int mpv_set_option_string(mpv_handle *ctx, const char *name, const char *data)
{
    VORLU_MPV_ENTRY(mpv_set_option_string);
    return real ? real(ctx, name, data) : MPV_ERROR_UNINITIALIZED;
}

int mpv_command_async(mpv_handle *ctx, uint64_t reply_userdata, const char **args)
{
    VORLU_MPV_ENTRY(mpv_command_async);
    return real ? real(ctx, reply_userdata, args) : MPV_ERROR_UNINITIALIZED;
}

int mpv_set_property_async(mpv_handle *ctx, uint64_t reply_userdata, const char *name, mpv_format format,
                           void *data)
{
    VORLU_MPV_ENTRY(mpv_set_property_async);
    return real ? real(ctx, reply_userdata, name, format, data) : MPV_ERROR_UNINITIALIZED;
}

char *mpv_get_property_string(mpv_handle *ctx, const char *name)
{
    VORLU_MPV_ENTRY(mpv_get_property_string);
    return real ? real(ctx, name) : nullptr;
}

int mpv_observe_property(mpv_handle *mpv, uint64_t reply_userdata, const char *name, mpv_format format)
{
    VORLU_MPV_ENTRY(mpv_observe_property);
    return real ? real(mpv, reply_userdata, name, format) : MPV_ERROR_UNINITIALIZED;
}

int mpv_request_log_messages(mpv_handle *ctx, const char *min_level)
{
    VORLU_MPV_ENTRY(mpv_request_log_messages);
    return real ? real(ctx, min_level) : MPV_ERROR_UNINITIALIZED;
}

mpv_event *mpv_wait_event(mpv_handle *ctx, double timeout)
{
    VORLU_MPV_ENTRY(mpv_wait_event);
    return real ? real(ctx, timeout) : nullptr;
}

void mpv_set_wakeup_callback(mpv_handle *ctx, void (*cb)(void *d), void *d)
{
    VORLU_MPV_ENTRY(mpv_set_wakeup_callback);
    if (real)
        real(ctx, cb, d);
}

int mpv_render_context_create(mpv_render_context **res, mpv_handle *mpv, mpv_render_param *params)
{
    VORLU_MPV_ENTRY(mpv_render_context_create);
    return real ? real(res, mpv, params) : MPV_ERROR_UNINITIALIZED;
}

void mpv_render_context_set_update_callback(mpv_render_context *ctx, mpv_render_update_fn callback,
                                            void *callback_ctx)
{
    VORLU_MPV_ENTRY(mpv_render_context_set_update_callback);
    if (real)
        real(ctx, callback, callback_ctx);
}

uint64_t mpv_render_context_update(mpv_render_context *ctx)
{
    VORLU_MPV_ENTRY(mpv_render_context_update);
    return real ? real(ctx) : 0;
}

int mpv_render_context_render(mpv_render_context *ctx, mpv_render_param *params)
{
    VORLU_MPV_ENTRY(mpv_render_context_render);
    return real ? real(ctx, params) : MPV_ERROR_UNINITIALIZED;
}

void mpv_render_context_free(mpv_render_context *ctx)
{
    VORLU_MPV_ENTRY(mpv_render_context_free);
    if (real)
        real(ctx);
}

} // extern "C"
