// Set-up of every test process, before main().
//
// OpenSSL without its exit-time clean-up. QThread::wait() on the network thread of a
// QNetworkAccessManager returns once the thread's event loop has ended; the thread's OpenSSL
// state (its error queue among it) is freed after that, by OpenSSL's thread-exit handler, as the
// thread itself ends. The exit-time clean-up deletes the key of that handler, so a test that
// leaves right after a TLS request loses that state whenever its network thread ends after the
// clean-up has run (about one exit in three), and LeakSanitizer then reports it. Without the
// clean-up, the library's own state stays reachable to the end and every thread frees its own.
#include <openssl/crypto.h>

namespace {

// Only the first initialisation decides whether the clean-up is registered: this one runs
// before main(), ahead of the toolkit's TLS back-end and of the tests.
[[maybe_unused]] const bool kOpenSslKeptToTheEnd = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

} // namespace
