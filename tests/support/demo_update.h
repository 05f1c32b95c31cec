// The demo backend's update offer: "update.json" offers version 2.1.22 (not mandatory, notes
// as a list) whose file, about 8 MiB with its Content-Length, goes out at about 2 MiB/s, so
// the update dialog's progress and speed move for a few seconds.
#pragma once

#include "test_http_server.h"

namespace vorlu::test::demo {

inline constexpr char kUpdateVersion[] = "2.1.22";
inline constexpr qint64 kUpdateFileBytes = 8 * 1024 * 1024;
inline constexpr qint64 kUpdateBytesPerSecond = 2 * 1024 * 1024;
// Where the offered file is served, below the server's base address.
inline constexpr char kUpdateFilePath[] = "/demo_update/VorluTv_2.1.22.zip";

// The byte at `offset` of the offered file (a fixed pattern, so a download can be checked).
char updateFileByte(qint64 offset);

void installUpdate(TestHttpServer &server);

} // namespace vorlu::test::demo
