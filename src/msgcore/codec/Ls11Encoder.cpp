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
using Parse = std::vector<Step>;

struct Tuning {
  uint32_t chainDepth;  // candidates looked at per position
  uint32_t niceLength;  // a match this long is taken at once, and ends the search
};
constexpr Tuning kOptimalTuning{64, 128};
constexpr Tuning kGreedyTuning{64, 128};

// Hash chains over 3-byte sequences. Every position is inserted once, in order;
// candidates come nearest first, so for each length the first match found has the
// shortest (cheapest) distance.
class MatchFinder {
 public:
  MatchFinder(std::span<const uint8_t> data, Tuning tuning)
      : data_(data),
        tuning_(tuning),
        hashBits_(std::clamp(static_cast<uint32_t>(std::bit_width(data.size())), 8u, kMaxHashBits)),
        head_(size_t{1} << hashBits_, kNoPos),
        prev_(data.size(), kNoPos) {}

  void Insert(uint32_t pos) {
    if (pos + kMinMatch > data_.size()) return;
    const uint32_t h = Hash(pos);
    prev_[pos] = head_[h];
    head_[h] = pos;
  }

  // Calls found(length, distance) for each candidate longer than all before it, from
  // kMinMatch on; returns the longest length found (0 for none).
  template <typename Found>
  uint32_t Find(uint32_t pos, Found&& found) const {
    const size_t n = data_.size();
    if (pos + kMinMatch > n) return 0;
    const uint32_t maxLength = static_cast<uint32_t>(std::min<size_t>(n - pos, kMaxBlock));
    const uint8_t* const here = data_.data() + pos;
    uint32_t best = kMinMatch - 1;
    uint32_t depth = tuning_.chainDepth;
    for (uint32_t cand = head_[Hash(pos)]; cand != kNoPos && depth-- > 0; cand = prev_[cand]) {
      const uint8_t* const there = data_.data() + cand;
      if (there[best] != here[best]) continue;
      const uint32_t length = CommonLength(there, here, maxLength);
      if (length > best) {
        best = length;
        found(length, pos - cand);
        if (length >= tuning_.niceLength || length == maxLength) break;
      }
    }
    return best >= kMinMatch ? best : 0;
  }

 private:
  // Small blocks get a table to their size, so that encoding them stays cheap.
  static constexpr uint32_t kMaxHashBits = 17;

  uint32_t Hash(uint32_t pos) const {
    const uint8_t* p = data_.data() + pos;
    const uint32_t v = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    return (v * 2654435761u) >> (32 - hashBits_);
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
  Tuning tuning_;
  uint32_t hashBits_;
  std::vector<uint32_t> head_;
  std::vector<uint32_t> prev_;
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

std::array<uint64_t, 256> LiteralCounts(std::span<const uint8_t> block, const Parse& parse) {
  std::array<uint64_t, 256> counts{};
  size_t pos = 0;
  for (const Step& s : parse) {
    if (s.distance == 0) ++counts[block[pos]];
    pos += s.length;
  }
  return counts;
}

uint64_t ParseBits(std::span<const uint8_t> block, const Parse& parse, const Dictionary& dict) {
  const auto literalBits = LiteralBits(dict);
  uint64_t bits = 0;
  size_t pos = 0;
  for (const Step& s : parse) {
    bits += s.distance == 0 ? literalBits[block[pos]] : MatchBits(s.distance, s.length);
    pos += s.length;
  }
  return bits;
}

// Every position's matches, found once for all the parses: each candidate that is
// longer than all nearer ones, shortest first. A match of niceLength or more is taken
// whole, so the positions inside it have none and are never weighed.
struct MatchList {
  std::vector<size_t> first;  // matches of pos: all[first[pos]] up to all[first[pos + 1]]
  std::vector<Step> all;
};

MatchList FindAllMatches(std::span<const uint8_t> block) {
  const uint32_t n = static_cast<uint32_t>(block.size());
  MatchList list;
  list.first.resize(size_t{n} + 1);
  list.all.reserve(block.size());
  MatchFinder finder(block, kOptimalTuning);
  uint32_t pos = 0;
  while (pos < n) {
    list.first[pos] = list.all.size();
    const uint32_t longest = finder.Find(pos, [&](uint32_t length, uint32_t distance) {
      list.all.push_back({length, distance});
    });
    finder.Insert(pos);
    uint32_t next = pos + 1;
    if (longest >= kOptimalTuning.niceLength) {
      next = pos + longest;
      for (uint32_t k = pos + 1; k < next; ++k) {
        list.first[k] = list.all.size();
        finder.Insert(k);
      }
    }
    pos = next;
  }
  list.first[n] = list.all.size();
  return list;
}

// The cheapest path through the block, position by position: every position is reached
// by a literal from the one before or by a back-reference of any length up to a match
// found at an earlier position, each weighed by its code bits under `dict`.
Parse OptimalParse(std::span<const uint8_t> block, const MatchList& matches,
                   const Dictionary& dict) {
  const uint32_t n = static_cast<uint32_t>(block.size());
  const auto literalBits = LiteralBits(dict);
  constexpr uint64_t kUnreached = std::numeric_limits<uint64_t>::max();
  std::vector<uint64_t> cost(size_t{n} + 1, kUnreached);
  std::vector<Step> via(size_t{n} + 1, Step{0, 0});
  cost[0] = 0;
  const auto relax = [&](uint32_t to, uint64_t c, Step s) {
    if (c < cost[to]) {
      cost[to] = c;
      via[to] = s;
    }
  };
  uint32_t pos = 0;
  while (pos < n) {
    const uint64_t here = cost[pos];
    relax(pos + 1, here + literalBits[block[pos]], Step{1, 0});
    const Step* const begin = matches.all.data() + matches.first[pos];
    const Step* const end = matches.all.data() + matches.first[pos + 1];
    uint32_t from = kMinMatch;  // the shortest length not yet weighed
    for (const Step* m = begin; m != end; ++m) {
      const uint32_t distanceBits = CodeBits(uint64_t{256} + m->distance);
      for (; from <= m->length && from < kOptimalTuning.niceLength; ++from)
        relax(pos + from, here + distanceBits + CodeBits(from - kMinMatch),
              Step{from, m->distance});
    }
    if (begin != end && end[-1].length >= kOptimalTuning.niceLength) {
      const Step whole = end[-1];
      relax(pos + whole.length, here + MatchBits(whole.distance, whole.length), whole);
      pos += whole.length;
    } else {
      ++pos;
    }
  }
  Parse parse;
  for (uint32_t at = n; at > 0; at -= via[at].length) parse.push_back(via[at]);
  std::reverse(parse.begin(), parse.end());
  return parse;
}

Parse GreedyParse(std::span<const uint8_t> block, const Dictionary& dict) {
  const uint32_t n = static_cast<uint32_t>(block.size());
  const auto literalBits = LiteralBits(dict);
  MatchFinder finder(block, kGreedyTuning);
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
      parse.push_back({longest, distance});
      pos += longest;
    } else {
      finder.Insert(pos);
      parse.push_back({1, 0});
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

Ls11Encoded Emit(std::span<const uint8_t> block, const Parse& parse, const Dictionary& dict) {
  std::array<uint8_t, 256> rank{};
  for (uint32_t k = 0; k < 256; ++k) rank[dict[k]] = static_cast<uint8_t>(k);
  BitSink sink(block.size() / 2 + 16);
  size_t pos = 0;
  for (const Step& s : parse) {
    if (s.distance == 0) {
      sink.Code(rank[block[pos]]);
    } else {
      sink.Code(uint64_t{256} + s.distance);
      sink.Code(s.length - kMinMatch);
    }
    pos += s.length;
  }
  return {dict, sink.Finish()};
}

void CheckSize(std::span<const uint8_t> block) {
  if (block.size() > kMaxBlock) {
    throw MsgError(ErrorKind::Ls11BlockTooLarge, ErrorDetails().Have(block.size()));
  }
}

}  // namespace

Ls11Encoded Ls11Encode(std::span<const uint8_t> block) {
  CheckSize(block);
  const auto byteCounts = ByteCounts(block);
  // The costs of the first parse come from a dictionary ordered by plain byte counts;
  // those of the second from the literals the first one actually used. Each parse is
  // then written with the dictionary of its own literal counts, the best order for it.
  const MatchList matches = FindAllMatches(block);
  const Parse first = OptimalParse(block, matches, OrderBy(byteCounts, byteCounts));
  const Dictionary firstDict = OrderBy(LiteralCounts(block, first), byteCounts);
  const Parse second = OptimalParse(block, matches, firstDict);
  const Dictionary secondDict = OrderBy(LiteralCounts(block, second), byteCounts);
  if (ParseBits(block, first, firstDict) < ParseBits(block, second, secondDict)) {
    return Emit(block, first, firstDict);
  }
  return Emit(block, second, secondDict);
}

Ls11Encoded Ls11EncodeGreedy(std::span<const uint8_t> block) {
  CheckSize(block);
  const auto byteCounts = ByteCounts(block);
  const Parse parse = GreedyParse(block, OrderBy(byteCounts, byteCounts));
  return Emit(block, parse, OrderBy(LiteralCounts(block, parse), byteCounts));
}

}  // namespace msg
