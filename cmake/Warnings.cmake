# Warnings for the project's own targets; third-party code (QuickJS) opts out.
add_library(vorlu_warnings INTERFACE)
target_compile_options(vorlu_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)

# The fuzz build instruments the project's own code for coverage (libFuzzer links only into
# the targets under fuzz/) and checks it with AddressSanitizer and UndefinedBehaviorSanitizer.
# (-fsanitize=function is left out: clang 14 cannot assemble its checks in coroutines built
# with coverage.)
if(VORLU_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(VORLU_SANITIZE)
  add_compile_options(-fsanitize=${VORLU_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${VORLU_SANITIZE})
endif()

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # The two sloppinesses let ccache cache the compiles that use the tests' precompiled header.
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_COMMAND}" -E env CCACHE_SLOPPINESS=pch_defines,time_macros
                                  "${CCACHE_PROGRAM}")
endif()

# Line tables only by default: backtraces and sanitizer reports keep their files and lines, and
# a build compiles in a sixth less time and links in a third (-DVORLU_FULL_DEBUG_INFO=ON for a
# debugger session).
option(VORLU_FULL_DEBUG_INFO "Full debug information in RelWithDebInfo builds" OFF)
if(NOT VORLU_FULL_DEBUG_INFO)
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endif()

# lld links the many test programs three to four times faster than the default linker.
if(NOT CMAKE_CROSSCOMPILING)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld VORLU_HAVE_LLD)
  if(VORLU_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
