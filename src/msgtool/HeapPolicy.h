#pragma once

namespace msgtool {

// msgtool's choice for a process that works on one large file: the allocator takes
// memory from one heap, laid out ahead in large steps and backed by huge pages where
// the system allows, and keeps what is freed for reuse instead of returning it. The
// policy is process-wide, so the program sets it, never the core. Call once, first
// thing in main; allocations already made stay where they are.
void PreferHugePages();

}  // namespace msgtool
