// One fuzz input through the fixture server's request parser: shared by the libFuzzer
// target and by the corpus replay test of the normal build.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlu::fuzz {

// Parses `data` as what a client sent (head, body, query, form, range). Aborts on a broken
// invariant; returns 0.
int httpRequestEntry(const std::uint8_t *data, std::size_t size);

} // namespace vorlu::fuzz
