# Fixed values of the build. The defaults are the demo backend's; no real value is committed.
set(VORLU_BACKEND_BASE "http://127.0.0.1:18080" CACHE STRING "Backend base address (scheme, host and port)")
set(VORLU_APP_ID "10000" CACHE STRING "Application id sent as 'app'")
set(VORLU_SIGN_SECRET "DemoSigningSecret0123456789abcde" CACHE STRING "Shared signing secret (32 letters and digits)")
set(VORLU_UPLOAD_MARKER "d3m" CACHE STRING "Upload marker 'upt' of the avatar upload")
set(VORLU_GUIDE_BASE "http://127.0.0.1:18080" CACHE STRING "Programme-guide service address")
set(VORLU_GUIDE_REFERER "http://127.0.0.1:18080/" CACHE STRING "Broadcaster web-site root sent as Referer")
set(VORLU_APP_VERSION "2.1.21" CACHE STRING "Application version")
set(VORLU_APP_BUILD "33" CACHE STRING "Application build number")

# Labels of the sealed channel and of the source box (demo values; the backend shares them).
set(VORLU_CHANNEL_REQUEST_LABEL "vorlu-demo-rq" CACHE STRING "HKDF info of the channel's request key (13 characters)")
set(VORLU_CHANNEL_RESPONSE_LABEL "vorlu-demo-rsp" CACHE STRING "HKDF info of the channel's response key (14 characters)")
set(VORLU_BOX_SALT_LABEL "vorlu-demo-salt1" CACHE STRING "HKDF salt of the source-box key (16 characters)")
set(VORLU_BOX_INFO_LABEL "vorlu-demo-info1" CACHE STRING "HKDF info of the source-box key (16 characters)")
set(VORLU_BOX_REQUEST_AAD "req" CACHE STRING "Source-box request label of the associated data (3 letters)")
set(VORLU_BOX_REPLY_AAD "rsp" CACHE STRING "Source-box reply label of the associated data (3 letters)")

string(LENGTH "${VORLU_SIGN_SECRET}" _vorlu_secret_len)
if(NOT _vorlu_secret_len EQUAL 32)
  message(WARNING "VORLU_SIGN_SECRET should be 32 letters and digits")
endif()

configure_file("${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in"
               "${CMAKE_BINARY_DIR}/generated/build_settings.h" @ONLY)
add_library(vorlu_build_settings INTERFACE)
target_include_directories(vorlu_build_settings INTERFACE "${CMAKE_BINARY_DIR}/generated")
