#include "msgcore/platform/LargeBuffer.h"

namespace msg {

// Windows gives large pages only to a process holding SeLockMemoryPrivilege, which an
// ordinary user lacks: buffers take the usual pages there.
void ReserveLarge(std::vector<uint8_t>& buffer, size_t size) { buffer.reserve(size); }
void ReserveLarge(ByteBuffer& buffer, size_t size) { buffer.reserve(size); }

}  // namespace msg
