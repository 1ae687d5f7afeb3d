#include "msgtool/HeapPolicy.h"

namespace msgtool {

// Windows gives large pages only to a process holding SeLockMemoryPrivilege, which an
// ordinary user lacks, and its heap has no settings of this kind: the default serves.
void PreferHugePages() {}

}  // namespace msgtool
