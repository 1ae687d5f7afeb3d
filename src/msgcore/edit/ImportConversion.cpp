#include "msgcore/edit/ImportConversion.h"

#include <utility>
#include <vector>

#include "msgcore/format/MsgBlock.h"
#include "msgcore/text/MemoLineBreaks.h"
#include "msgcore/text/ReadingConversion.h"
#include "msgcore/text/Utf8.h"

namespace msg {
namespace {

// No message can hold a text of more UTF-8 bytes: every character takes at least a
// third of its UTF-8 bytes in the display code (the euro sign, three bytes, is one),
// and a message holds at most kMaxTextLength bytes there.
constexpr size_t kMaxImportTextBytes = 3 * kMaxTextLength;

// The place of the first U+0000 of `text` in characters from 1, or 0.
size_t ZeroCharacterPosition(std::string_view text) {
  const size_t zero = text.find('\0');
  if (zero == std::string_view::npos) return 0;
  size_t characters = 1;
  for (size_t k = 0; k < zero; ++k) {
    if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) ++characters;
  }
  return characters;
}

// The first characters of `text`, enough to tell it in a list of refusals, each
// line break shown as one LF.
std::string Shortened(std::string_view text) {
  constexpr size_t kShownCharacters = 24;
  std::string out;
  size_t characters = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && characters++ == kShownCharacters) {
      return out + "…";
    }
    out.push_back(c == '\r' ? '\n' : c);
  }
  return out;
}

}  // namespace

ImportConversion::ImportConversion(size_t count, std::string source, std::string fileName,
                                   DisplayMode mode, ConversionCache& cache, bool checkSources)
    : given_(count),
      source_(std::move(source)),
      fileName_(std::move(fileName)),
      mode_(mode),
      checkSources_(checkSources),
      cache_(cache),
      shown_(mode),
      stored_(mode) {}

bool ImportConversion::SourceHolds(const TextReplacement& r, std::string_view old) {
  shown_.Show(old, cache_);
  if (SameLines(r.source, shown_.Text())) return true;
  if (sourceRefused_.size() == kListedSources && !listAllSources_) {
    ++sourceRefusedMore_;
    return false;
  }
  sourceRefused_.push_back({r.line, r.entry, r.id, Shortened(r.source), Shortened(shown_.Text()),
                            ModeShowing(r.source, old)});
  return false;
}

int ImportConversion::ModeShowing(std::string_view source, std::string_view old) {
  // An export made in another mode shows some characters otherwise: said apart, since
  // the fix is the mode, not the file.
  for (const DisplayMode m : {DisplayMode::Table, DisplayMode::Full, DisplayMode::Reading}) {
    if (m == mode_ || (m == DisplayMode::Reading && !cache_.HasReading())) continue;
    try {
      ShownMessage other(m);
      other.Show(old, cache_);
      if (SameLines(source, other.Text())) return static_cast<int>(m);
    } catch (const MsgError&) {
      // The reading conversion did not load: that mode is not told.
    }
  }
  return -1;
}

MsgError ImportConversion::Refusal(const TextReplacement& r, const MsgError& why) const {
  return MsgError(
      ErrorKind::ImportEntryRefused,
      ErrorDetails().Path(source_).Line(r.line).Position(r.entry).Number(r.id).Text(fileName_),
      why);
}

std::optional<std::string_view> ImportConversion::Take(
    const TextReplacement& r, const std::function<std::string_view(size_t)>& current) {
  // Once an id is refused, nothing after it can earn an earlier refusal.
  if (idRefusal_) return std::nullopt;
  if (r.id < 0 || static_cast<size_t>(r.id) >= given_.size()) {
    idRefusal_ =
        Refusal(r, MsgError(ErrorKind::NoSuchMessage,
                            ErrorDetails().Path(fileName_).Number(r.id).Have(given_.size())));
    return std::nullopt;
  }
  const auto id = static_cast<size_t>(r.id);
  Given& earlier = given_[id];
  if (earlier.given) {
    idRefusal_ = Refusal(r, MsgError(ErrorKind::DuplicateId,
                                     ErrorDetails().Line(earlier.line).Position(earlier.entry)));
    return std::nullopt;
  }
  earlier = {true, r.line, r.entry};
  if (textRefusal_) return std::nullopt;
  // These come before any conversion: each takes time linear in the text, so that a
  // hostile list is refused before any costly step.
  if (r.text.size() > kMaxImportTextBytes) {
    textRefusal_ =
        Refusal(r, MsgError(ErrorKind::TextTooLong,
                            ErrorDetails().Have(r.text.size()).Need(kMaxImportTextBytes)));
    return std::nullopt;
  }
  if (const size_t zero = r.noControlBytes ? 0 : ZeroCharacterPosition(r.text); zero != 0) {
    textRefusal_ = Refusal(r, MsgError(ErrorKind::ZeroCharacter, ErrorDetails().Position(zero)));
    return std::nullopt;
  }
  if (r.hasSource && checkSources_ && !SourceHolds(r, current(id))) return std::nullopt;
  if (conversionRefusal_) return std::nullopt;
  try {
    const std::string_view old = current(id);
    if (const auto quick = ShownMessage::ToGameWithoutShowing(old, r.text, mode_, cache_, game_)) {
      // Only the typed end of the text was converted: shown back, it ends the text
      // unless a character was kept as another.
      if (quick->size() > old.size() && quick->starts_with(old)) {
        stored_.Show(quick->substr(old.size()), cache_);
        if (!r.text.ends_with(stored_.Text())) KeepWarning(LossyWarning(r, *quick));
      }
      return quick;
    }
    shown_.Show(old, cache_);
    shown_.ToGame(r.noControlBytes ? r.text : ToMemoLineBreaksView(r.text, memo_), cache_, game_);
    KeepWarning(LossyWarning(r, game_));
  } catch (const MsgError& e) {
    conversionRefusal_ = Refusal(r, e);
    return std::nullopt;
  }
  return std::string_view(game_);
}

std::optional<MsgError> ImportConversion::LossyWarning(const TextReplacement& r,
                                                       std::string_view game) {
  // What the game keeps, shown back: a character that shows as another was stored as
  // that other one.
  stored_.Show(game, cache_);
  if (SameLines(stored_.Text(), r.text)) return std::nullopt;
  const std::string kept = ToLineFeeds(stored_.MemoText());
  std::string memo;
  const std::string given = ToLineFeeds(ToMemoLineBreaksView(r.text, memo));
  ErrorDetails lossy = ErrorDetails().Path(source_).Line(r.line).Position(r.entry).Number(r.id);
  // In the reading mode a typed character is saved as its traditional form, which may
  // show back as itself (着 is saved as 著, and 著 reads as 著): no loss where both
  // are the same traditional text, each with its words around it.
  std::vector<char32_t> givenTraditional, keptTraditional;
  if (mode_ == DisplayMode::Reading) {
    const auto traditional = [&](const std::string& text, std::vector<char32_t>& out) {
      for (size_t at = 0; at < text.size();) {
        const int32_t c = NextCodePoint(text, at);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
      }
      cache_.reading().ToTraditional(out);
    };
    traditional(given, givenTraditional);
    traditional(kept, keptTraditional);
  }
  size_t i = 0, j = 0, position = 0;
  while (i < given.size() && j < kept.size()) {
    const size_t gi = i, kj = j;
    const int32_t g = NextCodePoint(given, i);
    const int32_t k = NextCodePoint(kept, j);
    ++position;
    if (g < 0 || k < 0) break;
    if (g == k) continue;
    if (!givenTraditional.empty() &&
        givenTraditional[position - 1] == keptTraditional[position - 1])
      continue;
    if (lossy.characters.size() == 10) {
      ++lossy.more;
      continue;
    }
    lossy.characters.push_back({position, given.substr(gi, i - gi), static_cast<uint32_t>(g), true,
                                kept.substr(kj, j - kj)});
  }
  if (lossy.characters.empty()) return std::nullopt;
  return MsgError(ErrorKind::StoredAsOther, std::move(lossy));
}

void ImportConversion::KeepWarning(std::optional<MsgError> warning) {
  if (!warning) return;
  // Every text is checked, so that the count is whole; only the first are spelled out.
  if (warnings_.size() < kListedWarnings) {
    warnings_.push_back(std::move(*warning));
  } else {
    ++unlistedWarnings_;
  }
}

std::vector<MsgError> ImportConversion::Warnings() const {
  std::vector<MsgError> all = warnings_;
  if (unlistedWarnings_ != 0) {
    ErrorDetails more = ErrorDetails().Path(source_);
    more.more = unlistedWarnings_;
    all.emplace_back(ErrorKind::MoreStoredAsOther, std::move(more));
  }
  return all;
}

std::vector<MsgError> ImportConversion::Verdicts(
    const TextReplacement& r, const std::function<std::string_view(size_t)>& current) {
  listAllSources_ = true;
  const auto refused = [&](const MsgError& why) { return std::vector{Refusal(r, why)}; };
  if (r.id < 0 || static_cast<size_t>(r.id) >= given_.size()) {
    return refused(MsgError(ErrorKind::NoSuchMessage,
                            ErrorDetails().Path(fileName_).Number(r.id).Have(given_.size())));
  }
  const auto id = static_cast<size_t>(r.id);
  Given& earlier = given_[id];
  if (earlier.given) {
    return refused(MsgError(ErrorKind::DuplicateId,
                            ErrorDetails().Line(earlier.line).Position(earlier.entry)));
  }
  earlier = {true, r.line, r.entry};
  if (r.text.size() > kMaxImportTextBytes) {
    return refused(MsgError(ErrorKind::TextTooLong,
                            ErrorDetails().Have(r.text.size()).Need(kMaxImportTextBytes)));
  }
  if (const size_t zero = ZeroCharacterPosition(r.text); zero != 0) {
    return refused(MsgError(ErrorKind::ZeroCharacter, ErrorDetails().Position(zero)));
  }
  const std::string_view old = current(id);
  if (r.hasSource && checkSources_ && !SourceHolds(r, old)) return {};
  try {
    shown_.Show(old, cache_);
    shown_.ToGame(ToMemoLineBreaksView(r.text, memo_), cache_, game_);
  } catch (const MsgError& e) {
    return refused(e);
  }
  std::vector<MsgError> warnings;
  const ErrorDetails where =
      ErrorDetails().Path(source_).Line(r.line).Position(r.entry).Number(r.id);
  if (auto lossy = LossyWarning(r, game_)) warnings.push_back(std::move(*lossy));
  // A line break and a tab are a text's own; another control character is seldom
  // meant, and shows as nothing.
  size_t position = 0;
  for (size_t at = 0; at < r.text.size();) {
    const int32_t c = NextCodePoint(r.text, at);
    ++position;
    if (c >= 0 && (c < 0x20 || c == 0x7F) && c != '\n' && c != '\r' && c != '\t') {
      ErrorDetails control = where;
      control.characters.push_back({position, {}, static_cast<uint32_t>(c), false, {}});
      warnings.emplace_back(ErrorKind::ControlCharacter, control);
      break;
    }
  }
  return warnings;
}

std::optional<MsgError> ImportConversion::SourceRefusal() const {
  if (sourceRefused_.empty()) return std::nullopt;
  ErrorDetails details = ErrorDetails().Path(source_).Have(static_cast<uint64_t>(mode_));
  details.entries = sourceRefused_;
  details.more = sourceRefusedMore_;
  return MsgError(ErrorKind::SourceMismatch, std::move(details));
}

void ImportConversion::ThrowRefusal() const {
  if (idRefusal_) throw *idRefusal_;
  if (textRefusal_) throw *textRefusal_;
  if (!sourceRefused_.empty()) {
    ErrorDetails details = ErrorDetails().Path(source_).Have(static_cast<uint64_t>(mode_));
    details.entries = sourceRefused_;
    details.more = sourceRefusedMore_;
    throw MsgError(ErrorKind::SourceMismatch, std::move(details));
  }
  if (conversionRefusal_) throw *conversionRefusal_;
}

}  // namespace msg
