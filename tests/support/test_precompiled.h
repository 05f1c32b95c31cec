// The headers nearly every test program parses: the Qt modules and the coroutine types. Precompiled
// once per build tree and shared by every test (vorlu_add_test); it takes about a quarter off a
// screen test's compile time. Only third-party headers belong here, so that a change to the
// project's own headers never rebuilds it. QtTest itself stays out: it reads the per-folder
// QT_TESTCASE_* macros.
#pragma once

#include <QtNetwork>
#include <QtQuick>
#include <qcorosignal.h>
#include <qcorotask.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
