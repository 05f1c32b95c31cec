// The one interceptor of the backend client: seals calls to "/api.php" (except the key act
// and multipart bodies) when the channel is ready, and opens their sealed replies. A request
// that cannot be sealed and a reply that cannot be opened pass unchanged. GUI thread only.
#pragma once

#include "utils/ordered_json.h"

#include <QString>

#include <qcorotask.h>

namespace vorlu {

class HttpClient;
class SecureChannel;
struct HttpRequest;
struct HttpResponse;

class SecureInterceptor
{
public:
    // Request extras.
    static constexpr char kKeyExtra[] = "vlv3_key";
    static constexpr char kAadExtra[] = "vlv3_aad";
    static constexpr char kSkipExtra[] = "vlv3_skip";
    // The typed field map of a form body (compact ordered JSON), so that numbers stay numbers
    // inside the sealed parameters; the body itself carries the same fields form-encoded.
    static constexpr char kFormExtra[] = "vlv3_form";

    explicit SecureInterceptor(SecureChannel &channel)
        : m_channel(channel)
    {}

    // Installs both hooks on `client`; the interceptor must outlive it.
    void install(HttpClient &client);

    QCoro::Task<void> onRequest(HttpRequest &request);
    QCoro::Task<void> onResponse(const HttpRequest &request, HttpResponse &response);

    // Sets a form body from an ordered field map (values by their text form) and records the
    // typed map for the channel.
    static void setTypedForm(HttpRequest &request, const OJson &fields);

private:
    SecureChannel &m_channel;
};

} // namespace vorlu
