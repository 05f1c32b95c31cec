// For the memory benchmarks of the real client: when VORLU_HEAP_REPORT_FILE names a file, the
// process writes its id there, and on each SIGUSR1 appends one line with its resident size,
// the allocator's live heap, and the resident size after giving free heap back (malloc_trim).
// Without the variable nothing is installed.
#pragma once

class QObject;

namespace vorlu {

void installHeapReportWhenAsked(QObject *owner);

} // namespace vorlu
