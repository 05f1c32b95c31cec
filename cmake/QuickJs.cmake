# QuickJS 2021-03-27 as a static library from the sources that scripts/setup unpacked
# (integrity-checked). quickjs-libc is never built: scripts get no std/os modules.
set(VORLU_QUICKJS_SRC "${VORLU_DEPS_DIR}/quickjs")
if(NOT EXISTS "${VORLU_QUICKJS_SRC}/quickjs.c")
  message(FATAL_ERROR "QuickJS sources missing in ${VORLU_QUICKJS_SRC}: run scripts/setup ${CMAKE_BINARY_DIR}")
endif()

add_library(quickjs STATIC
  "${VORLU_QUICKJS_SRC}/quickjs.c"
  "${VORLU_QUICKJS_SRC}/libregexp.c"
  "${VORLU_QUICKJS_SRC}/libunicode.c"
  "${VORLU_QUICKJS_SRC}/cutils.c"
  "${VORLU_QUICKJS_SRC}/libbf.c")
target_compile_definitions(quickjs PRIVATE CONFIG_VERSION="2021-03-27" _GNU_SOURCE
                           PUBLIC CONFIG_BIGNUM)
target_include_directories(quickjs SYSTEM PUBLIC "${VORLU_QUICKJS_SRC}")
target_compile_options(quickjs PRIVATE -w -fwrapv)
set_target_properties(quickjs PROPERTIES C_STANDARD 11 C_EXTENSIONS ON)
if(VORLU_SANITIZE MATCHES "undefined")
  # Known benign reports inside quickjs.c.
  target_compile_options(quickjs PRIVATE -fno-sanitize=nonnull-attribute,shift,pointer-overflow)
endif()
find_package(Threads REQUIRED)
target_link_libraries(quickjs PUBLIC m ${CMAKE_DL_LIBS} Threads::Threads)
