#include "msgcore/platform/FileRewrite.h"
#include "msgcore/platform/ReadOnlyFile.h"

namespace msg {

// The whole old content, edited in memory, is the one piece of the rewrite; each
// platform's RewriteFileFrom does the opening, the checks and the replace.
bool RewriteFile(const std::string& path, const std::function<void(std::vector<uint8_t>&)>& edit,
                 Shortening shortening, WrittenFile* written) {
  std::vector<uint8_t> content;
  return RewriteFileFrom(
      path,
      [&](ReadOnlyFile& old) -> ContentPieces {
        content = old.ReadAll();
        const size_t oldSize = content.size();
        edit(content);
        if (shortening == Shortening::Refused && content.size() < oldSize) {
          // The bytes the edit cut are put back as the old file holds them.
          const size_t kept = content.size();
          content.resize(oldSize);
          old.ReadAt(kept, content.data() + kept, oldSize - kept);
        }
        return {content};
      },
      written);
}

}  // namespace msg
