// The C library's allocator and the players. A libmpv player allocates its pictures, packets
// and decoder frames (hundreds of KiB to MiB each) on its own threads, each thread on an arena
// of its own; glibc raises its mmap threshold to the largest block freed so far, so after the
// first player those buffers come from the arenas, and what a closed player freed stays
// resident there, scattered between live blocks. The decoded posters of the pages do the same
// on the GUI thread.
#pragma once

namespace vorlu {

// Once per process, before the first player: large blocks (256 KiB and more) always come from
// their own mappings, which go back to the system when freed.
void tunePlayerHeap();

// After a player's libmpv instance was destroyed: gives the pages its threads freed in every
// arena back to the system. Any thread; takes a few milliseconds.
void releasePlayerHeap();

} // namespace vorlu
