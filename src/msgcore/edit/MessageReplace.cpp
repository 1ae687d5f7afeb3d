#include "msgcore/edit/MessageReplace.h"

#include <algorithm>
#include <utility>

#include "msgcore/edit/ShownMessage.h"
#include "msgcore/text/MemoLineBreaks.h"
#include "msgcore/text/Utf8.h"

namespace msg {
namespace {

constexpr char kEllipsis[] = "\xE2\x80\xA6";  // U+2026

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// `text` from `at` back by up to `characters` whole characters, not before `limit`.
size_t Back(std::string_view text, size_t at, size_t characters, size_t limit) {
  for (; characters > 0 && at > limit; --characters) {
    do --at;
    while (at > limit && IsContinuation(text[at]));
  }
  return at;
}

// `text` from `at` on by up to `characters` whole characters, not past `limit`.
size_t Forward(std::string_view text, size_t at, size_t characters, size_t limit) {
  for (; characters > 0 && at < limit; --characters) {
    do ++at;
    while (at < limit && IsContinuation(text[at]));
  }
  return at;
}

// text[begin, end) as one row: an ellipsis on each side that the line goes on past.
std::string Row(std::string_view text, size_t begin, size_t end, bool cutBefore, bool cutAfter) {
  std::string row;
  if (cutBefore) row += kEllipsis;
  row.append(text.substr(begin, end - begin));
  if (cutAfter) row += kEllipsis;
  std::replace_if(row.begin(), row.end(), IsLineBreak, ' ');
  return row;
}

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (NextCodePoint(text, i) < 0) return false;
  }
  return true;
}

}  // namespace

MessageReplace::MessageReplace(std::string_view find, std::string_view replacement)
    : replacement_(ToMemoLineBreaks(replacement)) {
  // Bytes that are no UTF-8 could match inside a character; they find nothing.
  if (IsUtf8(find)) find_ = ToMemoLineBreaks(find);
}

std::optional<ReplacedMessage> MessageReplace::ReplaceIn(std::string_view memo, int number) const {
  if (find_.empty()) return std::nullopt;
  size_t at = memo.find(find_);
  if (at == std::string_view::npos) return std::nullopt;
  ReplacedMessage m;
  m.number = number;
  m.before = memo;
  size_t done = 0;  // the bytes of memo copied to m.after so far
  for (; at != std::string_view::npos; at = memo.find(find_, done)) {
    m.after.append(memo.substr(done, at - done));
    m.hits.push_back({at, m.after.size()});
    m.after += replacement_;
    done = at + find_.size();
  }
  m.after.append(memo.substr(done));
  return m;
}

template <typename Each>
void MessageReplace::ForEachShown(MsgEditor& editor, ReplaceScope scope, DisplayMode mode,
                                  Each each) {
  if (scope.message) {
    each(*scope.message, editor.Show(*scope.message, mode));
    return;
  }
  const auto count = static_cast<int>(editor.document().MsgList.size());
  for (int n = 0; n < count; ++n) each(n, editor.Show(n, mode));
}

std::vector<ReplacedMessage> MessageReplace::Find(MsgEditor& editor, ReplaceScope scope,
                                                  DisplayMode mode) const {
  std::vector<ReplacedMessage> found;
  if (find_.empty()) return found;
  ForEachShown(editor, scope, mode, [&](int n, const ShownMessage& shown) {
    if (std::optional<ReplacedMessage> m = ReplaceIn(shown.MemoText(), n)) {
      found.push_back(std::move(*m));
    }
  });
  return found;
}

std::vector<ReplaceVerdict> MessageReplace::Apply(MsgEditor& editor, ReplaceScope scope,
                                                  DisplayMode mode) const {
  std::vector<ReplaceVerdict> verdicts;
  if (find_.empty()) return verdicts;
  ForEachShown(editor, scope, mode, [&](int n, const ShownMessage& shown) {
    const std::optional<ReplacedMessage> m = ReplaceIn(shown.MemoText(), n);
    if (!m) return;
    ReplaceVerdict& verdict = verdicts.emplace_back();
    verdict.number = n;
    verdict.hits = m->hits.size();
    // The same text saved back would change nothing and mark nothing either.
    if (m->after == m->before) return;
    CommandResult saved = editor.Save(n, m->after, shown);
    verdict.refusal = std::move(saved.refusal);
    verdict.changed =
        !verdict.refusal && editor.document().MsgList[static_cast<size_t>(n)] != shown.GameText();
  });
  return verdicts;
}

HitPreview MessageReplace::Preview(const ReplacedMessage& m, size_t hit) const {
  const std::vector<ReplaceHit>& hits = m.hits;
  const std::string_view before(m.before);
  const size_t findBegin = hits[hit].before;
  const size_t findEnd = findBegin + find_.size();

  size_t lineBegin = findBegin;
  while (lineBegin > 0 && !IsLineBreak(before[lineBegin - 1])) --lineBegin;
  size_t lineEnd = findEnd;
  while (lineEnd < before.size() && !IsLineBreak(before[lineEnd])) ++lineEnd;
  size_t begin = Back(before, findBegin, kContextCharacters, lineBegin);
  size_t end = Forward(before, findEnd, kContextCharacters, lineEnd);
  // An occurrence that the stretch reaches into is shown whole, so that both sides
  // cut the same text. Occurrences never overlap, so those before and after `hit` are
  // the only ones to look at.
  size_t first = hit;  // the first occurrence inside the stretch
  while (first > 0 && hits[first - 1].before + find_.size() > begin) {
    --first;
    begin = std::min(begin, hits[first].before);
  }
  size_t last = hit;  // the last occurrence inside the stretch
  while (last + 1 < hits.size() && hits[last + 1].before < end) {
    ++last;
    end = std::max(end, hits[last].before + find_.size());
  }
  // Outside the occurrences the new text is the old one moved by the occurrences before.
  const size_t afterBegin = hits[first].after - (hits[first].before - begin);
  const size_t afterEnd =
      hits[last].after + replacement_.size() + (end - hits[last].before) - find_.size();
  const bool cutBefore = begin > lineBegin;
  const bool cutAfter = end < lineEnd;
  return {Row(before, begin, end, cutBefore, cutAfter),
          Row(m.after, afterBegin, afterEnd, cutBefore, cutAfter)};
}

}  // namespace msg
