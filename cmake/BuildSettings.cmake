# Fixed values of the build. The defaults are the demo backend's; no real value is committed.
set(VORLU_BACKEND_BASE "http://127.0.0.1:18080" CACHE STRING "Backend base address (scheme, host and port)")
set(VORLU_APP_ID "10000" CACHE STRING "Application id sent as 'app'")
set(VORLU_SIGN_SECRET "DemoSigningSecret0123456789abcdef" CACHE STRING "Shared signing secret (32 letters and digits)")
set(VORLU_CHANNEL_KEY_LABEL "vorlu-demo-channel-v3" CACHE STRING "HKDF label of the sealed channel")
set(VORLU_BOX_KEY_LABEL "vorlu-demo-box-v3" CACHE STRING "HKDF label of the source box")
set(VORLU_UPLOAD_MARKER "demo-upload-marker" CACHE STRING "Upload marker 'upt' of the avatar upload")
set(VORLU_GUIDE_BASE "http://127.0.0.1:18080" CACHE STRING "Programme-guide service address")
set(VORLU_GUIDE_REFERER "http://127.0.0.1:18080/" CACHE STRING "Broadcaster web-site root sent as Referer")
set(VORLU_APP_VERSION "2.1.21" CACHE STRING "Application version")
set(VORLU_APP_BUILD "33" CACHE STRING "Application build number")

string(LENGTH "${VORLU_SIGN_SECRET}" _vorlu_secret_len)
if(NOT _vorlu_secret_len EQUAL 32 AND NOT _vorlu_secret_len EQUAL 33)
  message(WARNING "VORLU_SIGN_SECRET should be 32 letters and digits")
endif()

configure_file("${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in"
               "${CMAKE_BINARY_DIR}/generated/build_settings.h" @ONLY)
add_library(vorlu_build_settings INTERFACE)
target_include_directories(vorlu_build_settings INTERFACE "${CMAKE_BINARY_DIR}/generated")
