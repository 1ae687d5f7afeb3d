#include "msgcore/codec/Ls11Encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>

#include "msgcore/error/MsgError.h"

namespace msg {
namespace {

constexpr uint32_t kMinMatch = kLs11MinMatch;
constexpr uint32_t kNoPos = std::numeric_limits<uint32_t>::max();
// A block must leave every distance and length code within a prefix of 31 bits.
constexpr size_t kMaxBlock = std::numeric_limits<uint32_t>::max() - 512;
// A match this long is taken whole at once and ends the search: runs and long repeats
// cost no search inside them.
constexpr uint32_t kNiceLength = 128;

// The costed parse works on pieces of this many positions, so that its costs, its
// matches and its paths take memory for one piece, whatever the block's size.
constexpr uint32_t kPieceSize = 1u << 15;

// Bits in the code of `value`: a prefix of length i and i suffix bits.
inline uint32_t CodeBits(uint64_t value) {
  return 2 * (static_cast<uint32_t>(std::bit_width(value + 2)) - 1);
}
inline uint32_t MatchBits(uint32_t distance, uint32_t length) {
  return CodeBits(uint64_t{256} + distance) + CodeBits(length - kMinMatch);
}

// One step of a parse: a literal (length 1, distance 0) or a back-reference.
struct Step {
  uint32_t length;
  uint32_t distance;
};

// A parse as its back-references, each after the literals that come before it; literals
// after the last one run to the end of the block. Each back-reference is three numbers
// of seven bits a byte (the count of literals before it, its length - kMinMatch, its
// distance): about five bytes, where a step of each token would take eight for each.
class Parse {
 public:
  // Room for `bytes` of back-references, so that a growing parse is not copied (a
  // copy would hold the old and the new buffer at once).
  void Reserve(size_t bytes) { bytes_.reserve(bytes); }
  void Literal(uint8_t byte) {
    ++literalCounts_[byte];
    ++pendingLiterals_;
  }
  void Match(uint32_t length, uint32_t distance) {
    Put(pendingLiterals_);
    Put(length - kMinMatch);
    Put(distance);
    pendingLiterals_ = 0;
    matchBits_ += MatchBits(distance, length);
  }

  const std::array<uint64_t, 256>& literalCounts() const { return literalCounts_; }
  uint64_t matchBits() const { return matchBits_; }

  // Calls literals(count) and match(length, distance) in the parse's order.
  template <typename Literals, typename MatchAt>
  void Replay(Literals&& literals, MatchAt&& match) const {
    size_t at = 0;
    const auto get = [&] {
      uint64_t v = 0;
      for (uint32_t shift = 0;; shift += 7) {
        const uint8_t b = bytes_[at++];
        v |= uint64_t{b & 0x7Fu} << shift;
        if (b < 0x80) return v;
      }
    };
    while (at < bytes_.size()) {
      literals(get());
      const auto length = static_cast<uint32_t>(get() + kMinMatch);
      match(length, static_cast<uint32_t>(get()));
    }
    literals(pendingLiterals_);
  }

 private:
  void Put(uint64_t v) {
    for (; v >= 0x80; v >>= 7) bytes_.push_back(static_cast<uint8_t>(v | 0x80));
    bytes_.push_back(static_cast<uint8_t>(v));
  }

  std::vector<uint8_t> bytes_;
  std::array<uint64_t, 256> literalCounts_{};  // by byte value
  uint64_t pendingLiterals_ = 0;               // after the last back-reference
  uint64_t matchBits_ = 0;
};

// Three tables over the bytes behind the current place: the last place of each three
// bytes and of each four, and chains of earlier places with the same eight bytes,
// nearest first, at most chainDepth of them. A match shorter than eight bytes pays only
// near (its distance code costs about as much as its literals further back), so the
// chains skip the many short matches that a chain of three or four bytes would walk
// through, and their few candidates are mostly long. Places further back than the
// window are never looked at, so the chains' links are kept for the window's places only.
class MatchFinder {
 public:
  MatchFinder(std::span<const uint8_t> data, const Ls11EncodeOptions& options)
      : data_(data),
        depth_(std::max(options.chainDepth, 1u)),
        linkMask_(static_cast<uint32_t>(
            std::min<uint64_t>(uint64_t{1} << std::clamp(options.windowLog, 8u, 31u),
                               std::bit_ceil(std::max<uint64_t>(data.size(), 1))) -
            1)),
        chainBits_(std::clamp(static_cast<uint32_t>(std::bit_width(data.size())), 8u, 18u)),
        lastBits_(std::min(chainBits_, 16u)),
        last3_(size_t{1} << lastBits_, kNoPos),
        last4_(size_t{1} << lastBits_, kNoPos),
        head8_(size_t{1} << chainBits_, kNoPos),
        link_(size_t{linkMask_} + 1) {}

  void Insert(uint32_t pos) {
    const size_t left = data_.size() - pos;
    if (left >= 3) last3_[Hash3(pos)] = pos;
    if (left >= 4) last4_[Hash4(pos)] = pos;
    if (left >= 8) {
      uint32_t& head = head8_[Hash8(pos)];
      link_[pos & linkMask_] = head;
      head = pos;
    }
  }

  // Calls found(length, distance) for each candidate longer than all before it, from
  // kMinMatch on, nearest first; returns the longest length found (0 for none).
  template <typename Found>
  uint32_t Find(uint32_t pos, Found&& found) const {
    const size_t left = data_.size() - pos;
    if (left < kMinMatch) return 0;
    const uint32_t maxLength = static_cast<uint32_t>(std::min<size_t>(left, kMaxBlock));
    const uint8_t* const here = data_.data() + pos;
    const uint32_t window = linkMask_;  // the furthest distance whose link is still kept
    uint32_t best = kMinMatch - 1;
    // Each table's candidate is at least as far as the one before, since a longer match
    // also matches its first bytes; a longer one is worth reporting.
    const auto consider = [&](uint32_t cand) {
      if (cand == kNoPos || pos - cand > window) return false;
      const uint8_t* const there = data_.data() + cand;
      if (there[best] != here[best]) return false;
      const uint32_t length = CommonLength(there, here, maxLength);
      if (length <= best) return false;
      best = length;
      found(length, pos - cand);
      return length >= kNiceLength || length == maxLength;
    };
    if (consider(last3_[Hash3(pos)])) return best;
    if (left >= 4 && consider(last4_[Hash4(pos)])) return best;
    if (left >= 8) {
      uint32_t depth = depth_;
      for (uint32_t cand = head8_[Hash8(pos)];
           cand != kNoPos && pos - cand <= window && depth-- > 0; cand = link_[cand & linkMask_]) {
        if (consider(cand)) break;
      }
    }
    return best >= kMinMatch ? best : 0;
  }

 private:
  uint32_t Hash3(uint32_t pos) const {
    const uint8_t* p = data_.data() + pos;
    const uint32_t v = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    return (v * 2654435761u) >> (32 - lastBits_);
  }
  uint32_t Hash4(uint32_t pos) const {
    const uint8_t* p = data_.data() + pos;
    const uint32_t v = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    return (v * 2654435761u) >> (32 - lastBits_);
  }
  uint32_t Hash8(uint32_t pos) const {
    uint64_t v;
    std::memcpy(&v, data_.data() + pos, 8);
    // The same bytes hash the same on every machine, so every build writes the same file.
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return static_cast<uint32_t>((v * 0x9E3779B97F4A7C15ull) >> (64 - chainBits_));
  }

  static uint32_t CommonLength(const uint8_t* a, const uint8_t* b, uint32_t limit) {
    uint32_t k = 0;
    while (k + 8 <= limit) {
      uint64_t x, y;
      std::memcpy(&x, a + k, 8);
      std::memcpy(&y, b + k, 8);
      if (x != y) {
        const uint64_t diff = x ^ y;
        return k + static_cast<uint32_t>((std::endian::native == std::endian::little
                                              ? std::countr_zero(diff)
                                              : std::countl_zero(diff)) /
                                         8);
      }
      k += 8;
    }
    while (k < limit && a[k] == b[k]) ++k;
    return k;
  }

  std::span<const uint8_t> data_;
  uint32_t depth_;
  uint32_t linkMask_;  // link_ is a ring: place p's link is at p & linkMask_
  uint32_t chainBits_;
  uint32_t lastBits_;
  std::vector<uint32_t> last3_;
  std::vector<uint32_t> last4_;
  std::vector<uint32_t> head8_;
  std::vector<uint32_t> link_;
};

// Code bits of each byte as a literal under `dict`.
std::array<uint32_t, 256> LiteralBits(const Dictionary& dict) {
  std::array<uint32_t, 256> bits{};
  for (uint32_t k = 0; k < 256; ++k) bits[dict[k]] = CodeBits(k);
  return bits;
}

// Bytes ordered by `counts`, then by `tie`, then by value: commonest first.
Dictionary OrderBy(const std::array<uint64_t, 256>& counts, const std::array<uint64_t, 256>& tie) {
  std::array<uint32_t, 256> order;
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return counts[a] != counts[b] ? counts[a] > counts[b] : tie[a] > tie[b];
  });
  Dictionary dict{};
  for (size_t k = 0; k < 256; ++k) dict[k] = static_cast<uint8_t>(order[k]);
  return dict;
}

std::array<uint64_t, 256> ByteCounts(std::span<const uint8_t> block) {
  std::array<uint64_t, 256> counts{};
  for (uint8_t b : block) ++counts[b];
  return counts;
}

// The costed parse, one piece after the other. Within a piece it is a shortest path:
// every position is reached by a literal from the one before or by a back-reference of
// any length up to a match found at an earlier position, each weighed by its code bits.
// A piece ends where its last position is reached, so no path crosses into the next.
// Literals are weighed under the dictionary of the literals the parse has used so far
// (the block's byte counts break ties, and weigh the first piece alone).
class PieceParser {
 public:
  PieceParser(std::span<const uint8_t> block, const Ls11EncodeOptions& options)
      : block_(block),
        finder_(block, options),
        byteCounts_(ByteCounts(block)),
        first_(std::min<size_t>(block.size(), kPieceSize) + 1),
        cost_(std::min<size_t>(block.size(), kPieceSize + kNiceLength) + 1),
        via_(cost_.size()) {}

  Parse Run() {
    const uint32_t n = static_cast<uint32_t>(block_.size());
    Parse parse;
    // Text takes about a third of a byte for each of its bytes; only what is used is
    // touched.
    parse.Reserve(block_.size() / 2 + 64);
    for (uint32_t start = 0; start < n;) {
      const std::array<uint64_t, 256> counts = start == 0 ? byteCounts_ : parse.literalCounts();
      const uint32_t end = FindPiece(start, std::min(n, start + kPieceSize));
      ParsePiece(start, end, LiteralBits(OrderBy(counts, byteCounts_)), parse);
      start = end;
    }
    return parse;
  }

 private:
  // The matches of positions start up to `end`; returns where the piece ends: `end`, or
  // past it where a match taken whole runs on.
  uint32_t FindPiece(uint32_t start, uint32_t end) {
    matches_.clear();
    uint32_t pos = start;
    while (pos < end) {
      first_[pos - start] = static_cast<uint32_t>(matches_.size());
      const uint32_t longest = finder_.Find(pos, [&](uint32_t length, uint32_t distance) {
        matches_.push_back({length, distance});
      });
      finder_.Insert(pos);
      uint32_t next = pos + 1;
      if (longest >= kNiceLength) {
        next = pos + longest;
        for (uint32_t k = pos + 1; k < next; ++k) {
          if (k - start < kPieceSize) first_[k - start] = static_cast<uint32_t>(matches_.size());
          finder_.Insert(k);
        }
      }
      pos = next;
    }
    if (pos - start <= kPieceSize) first_[pos - start] = static_cast<uint32_t>(matches_.size());
    return pos;
  }

  void ParsePiece(uint32_t start, uint32_t end, const std::array<uint32_t, 256>& literalBits,
                  Parse& parse) {
    constexpr uint32_t kUnreached = std::numeric_limits<uint32_t>::max();
    const uint32_t size = end - start;
    // Positions are processed below kPieceSize only, and their matches reach at most
    // kNiceLength - 1 further (and never past the block), except one taken whole, which
    // may carry the piece's end far past kPieceSize: that end gets the last slot.
    const auto lastSlot = static_cast<uint32_t>(cost_.size() - 1);
    const auto slot = [&](uint32_t to) { return to == size ? std::min(size, lastSlot) : to; };
    std::fill(cost_.begin(), cost_.begin() + std::min(size, lastSlot) + 1, kUnreached);
    cost_[0] = 0;
    const auto relax = [&](uint32_t to, uint32_t c, Step s) {
      const uint32_t k = slot(to);
      if (c < cost_[k]) {
        cost_[k] = c;
        via_[k] = s;
      }
    };
    uint32_t at = 0;
    while (at < size) {
      const uint32_t here = cost_[at];
      relax(at + 1, here + literalBits[block_[start + at]], Step{1, 0});
      const Step* const begin = matches_.data() + first_[at];
      const Step* const last = matches_.data() + first_[at + 1];
      if (begin != last && last[-1].length >= kNiceLength) {
        const Step whole = last[-1];
        relax(at + whole.length, here + MatchBits(whole.distance, whole.length), whole);
        at += whole.length;
        continue;
      }
      uint32_t from = kMinMatch;  // the shortest length not yet weighed
      const uint32_t room = size - at;
      for (const Step* m = begin; m != last; ++m) {
        const uint32_t distanceBits = CodeBits(uint64_t{256} + m->distance);
        const uint32_t longest = std::min(m->length, room);
        for (; from <= longest; ++from)
          relax(at + from, here + distanceBits + CodeBits(from - kMinMatch),
                Step{from, m->distance});
      }
      ++at;
    }
    path_.clear();
    for (uint32_t to = size; to > 0; to -= via_[slot(to)].length) path_.push_back(via_[slot(to)]);
    uint32_t pos = start;
    for (auto s = path_.rbegin(); s != path_.rend(); ++s) {
      if (s->distance == 0) {
        parse.Literal(block_[pos]);
      } else {
        parse.Match(s->length, s->distance);
      }
      pos += s->length;
    }
  }

  std::span<const uint8_t> block_;
  MatchFinder finder_;
  std::array<uint64_t, 256> byteCounts_;
  std::vector<Step> matches_;    // of the piece's positions, each position's shortest first
  std::vector<uint32_t> first_;  // position p's matches start at matches_[first_[p - start]]
  std::vector<uint32_t> cost_;   // bits from the piece's start
  std::vector<Step> via_;        // the last step of the cheapest path found to each position
  std::vector<Step> path_;
};

Parse GreedyParse(std::span<const uint8_t> block, const Ls11EncodeOptions& options) {
  const uint32_t n = static_cast<uint32_t>(block.size());
  const auto byteCounts = ByteCounts(block);
  const auto literalBits = LiteralBits(OrderBy(byteCounts, byteCounts));
  MatchFinder finder(block, options);
  Parse parse;
  uint32_t pos = 0;
  while (pos < n) {
    uint32_t distance = 0;
    const uint32_t longest =
        finder.Find(pos, [&](uint32_t, uint32_t d) { distance = d; });  // the last is longest
    uint64_t asLiterals = 0;
    for (uint32_t k = 0; k < longest; ++k) asLiterals += literalBits[block[pos + k]];
    if (longest >= kMinMatch && MatchBits(distance, longest) < asLiterals) {
      for (uint32_t k = pos; k < pos + longest; ++k) finder.Insert(k);
      parse.Match(longest, distance);
      pos += longest;
    } else {
      finder.Insert(pos);
      parse.Literal(block[pos]);
      ++pos;
    }
  }
  return parse;
}

class BitSink {
 public:
  explicit BitSink(size_t reserve) { bytes_.reserve(reserve); }

  // Up to 62 bits, first bit highest.
  void Put(uint64_t value, uint32_t count) {
    if (count > 32) {
      Put(value >> 32, count - 32);
      value &= 0xFFFFFFFFu;
      count = 32;
    }
    acc_ = acc_ << count | value;  // at most 7 + 32 bits held
    held_ += count;
    while (held_ >= 8) {
      held_ -= 8;
      bytes_.push_back(static_cast<uint8_t>(acc_ >> held_));
    }
    acc_ &= (uint64_t{1} << held_) - 1;
  }

  void Code(uint64_t value) {
    const uint32_t i = static_cast<uint32_t>(std::bit_width(value + 2)) - 1;
    const uint64_t base = (uint64_t{1} << i) - 2;
    Put(base << i | (value - base), 2 * i);
  }

  std::vector<uint8_t> Finish() {
    if (held_ > 0) bytes_.push_back(static_cast<uint8_t>(acc_ << (8 - held_)));
    held_ = 0;
    acc_ = 0;
    return std::move(bytes_);
  }

 private:
  std::vector<uint8_t> bytes_;
  uint64_t acc_ = 0;
  uint32_t held_ = 0;
};

// Writes the parse with the dictionary of its own literal counts, the best order for it.
Ls11Encoded Emit(std::span<const uint8_t> block, const Parse& parse) {
  const Dictionary dict = OrderBy(parse.literalCounts(), ByteCounts(block));
  std::array<uint8_t, 256> rank{};
  for (uint32_t k = 0; k < 256; ++k) rank[dict[k]] = static_cast<uint8_t>(k);
  uint64_t bits = parse.matchBits();
  for (uint32_t k = 0; k < 256; ++k) bits += CodeBits(rank[k]) * parse.literalCounts()[k];
  BitSink sink(bits / 8 + 1);
  size_t pos = 0;
  parse.Replay(
      [&](uint64_t count) {
        for (const size_t end = pos + count; pos < end; ++pos) sink.Code(rank[block[pos]]);
      },
      [&](uint32_t length, uint32_t distance) {
        sink.Code(uint64_t{256} + distance);
        sink.Code(length - kMinMatch);
        pos += length;
      });
  return {dict, sink.Finish()};
}

void CheckSize(std::span<const uint8_t> block) {
  if (block.size() > kMaxBlock) {
    throw MsgError(ErrorKind::Ls11BlockTooLarge, ErrorDetails().Have(block.size()));
  }
}

}  // namespace

Ls11Encoded Ls11Encode(std::span<const uint8_t> block, const Ls11EncodeOptions& options) {
  CheckSize(block);
  // The match finder's tables are gone before the stream is written.
  const Parse parse = PieceParser(block, options).Run();
  return Emit(block, parse);
}

Ls11Encoded Ls11Encode(std::span<const uint8_t> block) { return Ls11Encode(block, {}); }

Ls11Encoded Ls11EncodeGreedy(std::span<const uint8_t> block, const Ls11EncodeOptions& options) {
  CheckSize(block);
  const Parse parse = GreedyParse(block, options);
  return Emit(block, parse);
}

Ls11Encoded Ls11EncodeGreedy(std::span<const uint8_t> block) { return Ls11EncodeGreedy(block, {}); }

}  // namespace msg
