// The import JSON's plain reader gives what the full parser gives, and leaves every
// other text, valid or not, to the full parser and its positions.
#include "msgtool/JsonFile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "msgcore/error/MsgError.h"
#include "support/PieceReader.h"
#include "support/TestFiles.h"

namespace {

using msgtool::ReplacementList;

std::string Shown(const msg::TextReplacement& r) {
  std::string s = std::to_string(r.entry) + ":" + std::to_string(r.id) + "=";
  s.append(r.text);
  if (r.hasSource) s.append("<").append(r.source);
  return s.append(";");
}

std::string Shown(const ReplacementList& all) {
  std::string s;
  for (const auto& r : all.items) s += Shown(r);
  return s;
}

// What the stream gives for `content` read `piece` bytes at a time through a window of
// `window` bytes to start with, or nothing where it finds the content not plain.
std::optional<std::string> Streamed(const std::string& content, size_t piece, size_t window) {
  size_t at = 0;
  msgtool::JsonReplacementStream stream(msgtest::PieceReader(content, piece, at), window);
  std::string s;
  try {
    for (msg::TextReplacement r; stream.Next(r);) s += Shown(r);
  } catch (const msgtool::NotPlainJson&) {
    EXPECT_FALSE(stream.Finished());
    return std::nullopt;
  }
  EXPECT_TRUE(stream.Finished());
  EXPECT_EQ(at, content.size());
  return s;
}

// The stream agrees with the reader of the whole content however the content is cut:
// one byte at a time, in a window that starts smaller than an item, or whole.
void ExpectStreamAgrees(const std::string& content, const std::optional<ReplacementList>& whole) {
  const std::pair<size_t, size_t> cuts[] = {{1, 1}, {3, 5}, {7, 64}, {content.size() + 1, 1 << 20}};
  for (const auto& [piece, window] : cuts) {
    const std::optional<std::string> streamed = Streamed(content, piece, window);
    EXPECT_EQ(streamed.has_value(), whole.has_value()) << piece << "/" << window << ": " << content;
    if (streamed && whole) {
      EXPECT_EQ(*streamed, Shown(*whole)) << piece << "/" << window;
    }
  }
}

// Valid imports: the plain reader takes the first group and gives exactly what the full
// parser gives; the second group it leaves to the full parser.
TEST(JsonReplacements, PlainReaderAgreesWithTheFullParser) {
  // Unescaped texts longer than the blocks the list keeps its copies in.
  std::string tabs;
  for (int k = 0; k < 70000; ++k) tabs += "\\t";
  const struct {
    std::string content;
    bool plain;
    std::string expected;
  } cases[] = {
      {"[\n  {\n    \"id\": 0,\n    \"hex\": \"a4a4\",\n    \"text\": \"中\"\n  },\n"
       "  {\n    \"id\": 65535,\n    \"hex\": \"\",\n    \"text\": \"\"\n  }\n]\n",
       true, "1:0=中;2:65535=;"},
      {" [ ] ", true, ""},
      {R"([{"text": "a\"\\\/\b\f\n\r\tz", "id": 7}])", true, "1:7=a\"\\/\b\f\n\r\tz;"},
      // An escaped text, then another key's escaped string, then texts as they stand.
      {R"([{"text": "a\nb", "note": "c\td", "id": 1}, {"id": 2, "text": "\u4e2d"}, {"id": 3, "text": "e"}])",
       true, "1:1=a\nb;2:2=中;3:3=e;"},
      {"[{\"id\": 1, \"text\": \"" + tabs + "\"}, {\"id\": 2, \"text\": \"" + tabs + "\"}]", true,
       "1:1=" + std::string(70000, '\t') + ";2:2=" + std::string(70000, '\t') + ";"},
      {R"([{"id": 1, "text": "\u00e9\u4E2D\ud83d\ude00"}])", true,
       "1:1=\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80;"},
      {std::string(R"([{"id": 2, "text": "a\u0000b"}])"), true, std::string("1:2=a\0b;", 8)},
      {"[{\"id\": 3, \"text\": \"\xF4\x8F\xBF\xBF\x7F\"}]", true, "1:3=\xF4\x8F\xBF\xBF\x7F;"},
      // Sources, escaped or not, beside an escaped text; an item after one without.
      {R"([{"id": 1, "source": "s\nt", "text": "a\nb"}, {"source": "u", "id": 2, "text": "c"},)"
       R"( {"id": 3, "text": "d"}])",
       true, "1:1=a\nb<s\nt;2:2=c<u;3:3=d;"},
      // Valid, but not plain: an escaped key, a byte-order mark, a value that is no
      // string, a fraction in another key.
      {R"([{"i\u0064": 4, "text": "x"}])", false, "1:4=x;"},
      {"\xEF\xBB\xBF[{\"id\": 5, \"text\": \"x\"}]", false, "1:5=x;"},
      {R"([{"id": 6, "text": "x", "note": [1, {"a": null}], "n": 1.5e3}])", false, "1:6=x;"},
  };
  for (const auto& c : cases) {
    const std::optional<ReplacementList> plain = msgtool::ReadPlainJsonReplacements(c.content);
    const ReplacementList full = msgtool::ParseJsonReplacements(c.content, "in.json");
    EXPECT_EQ(Shown(full), c.expected) << c.content;
    EXPECT_EQ(plain.has_value(), c.plain) << c.content;
    if (plain) {
      EXPECT_EQ(Shown(*plain), Shown(full)) << c.content;
    }
    ExpectStreamAgrees(c.content, plain);
  }
}

// Faults of every kind are left to the full parser, which names them where they stand.
// A text read with no escape holds no control byte, and says so, so that the import
// skips looking for line breaks and U+0000 in it; any escape leaves the look to the
// import, the stream's texts as the whole content's.
TEST(JsonReplacements, OnlyTextsWithoutEscapesAreMarkedFreeOfControlBytes) {
  const std::string content =
      R"([{"id":0,"text":"a中"},{"id":1,"text":"a\nb"},{"id":2,"text":"\u4e2d"},)"
      R"({"id":3,"text":"\u0000"},{"id":4,"text":""}])";
  const std::vector<bool> expected = {true, false, false, false, true};
  const std::optional<ReplacementList> whole = msgtool::ReadPlainJsonReplacements(content);
  ASSERT_TRUE(whole.has_value());
  std::vector<bool> marked;
  for (const auto& r : whole->items) marked.push_back(r.noControlBytes);
  EXPECT_EQ(marked, expected);
  size_t at = 0;
  msgtool::JsonReplacementStream stream(msgtest::PieceReader(content, 3, at), 5);
  marked.clear();
  for (msg::TextReplacement r; stream.Next(r);) marked.push_back(r.noControlBytes);
  EXPECT_EQ(marked, expected);
}

TEST(JsonReplacements, PlainReaderTakesNoFault) {
  const std::pair<std::string, msg::ErrorKind> cases[] = {
      {R"([{"id": 0, "text": "x"}, {"id": 0, "text": "y"}])", msg::ErrorKind::ImportEntryRefused},
      {R"([{"id": 01, "text": "x"}])", msg::ErrorKind::JsonInvalid},
      {R"([{"id": -1, "text": "x"}])", msg::ErrorKind::JsonIdOutOfRange},
      {R"([{"id": 65536, "text": "x"}])", msg::ErrorKind::JsonIdOutOfRange},
      {R"([{"id": 1.0, "text": "x"}])", msg::ErrorKind::JsonItemMalformed},
      {R"([{"id": 1}])", msg::ErrorKind::JsonItemMalformed},
      {R"([{"id": 1, "text": 2}])", msg::ErrorKind::JsonItemMalformed},
      {R"([{}])", msg::ErrorKind::JsonItemMalformed},
      {R"([{"id": 1, "text": "\ud800"}])", msg::ErrorKind::JsonInvalid},
      {R"([{"id": 1, "text": "\udc00\ud800"}])", msg::ErrorKind::JsonInvalid},
      {R"([{"id": 1, "text": "\x"}])", msg::ErrorKind::JsonInvalid},
      {"[{\"id\": 1, \"text\": \"\xC0\x80\"}]", msg::ErrorKind::JsonInvalid},
      {"[{\"id\": 1, \"text\": \"\xED\xA0\x80\"}]", msg::ErrorKind::JsonInvalid},
      {"[{\"id\": 1, \"text\": \"\xE4\xB8\"}]", msg::ErrorKind::JsonInvalid},
      {"[{\"id\": 1, \"text\": \"\xF5\x80\x80"
       "a\"}]",
       msg::ErrorKind::JsonInvalid},
      {"[{\"id\": 1, \"text\": \"\xE4\xB8\xAD\x80\"}]", msg::ErrorKind::JsonInvalid},
      {"[{\"id\": 1, \"text\": \"a\nb\"}]", msg::ErrorKind::JsonInvalid},
      {R"([{"id": 1, "text": "x"}] x)", msg::ErrorKind::JsonInvalid},
      {R"([{"id": 1, "text": "x"},])", msg::ErrorKind::JsonInvalid},
      {R"([{"id": 1, "text": "x")", msg::ErrorKind::JsonInvalid},
      {R"({"id": 1, "text": "x"})", msg::ErrorKind::JsonNotArray},
      // A zero byte after the array: the parser would stop there and drop the rest.
      {std::string("[{\"id\": 1, \"text\": \"x\"}]\0[{\"id\": 2, \"text\": \"y\"}]", 49),
       msg::ErrorKind::JsonInvalid},
      // A key given twice in an item: which one was meant is unknown.
      {R"([{"id": 0, "text": "x", "text": "y"}])", msg::ErrorKind::JsonKeyRepeated},
      {R"([{"id": 0, "text": "x"}, {"id": 1, "id": 2, "text": "y"}])",
       msg::ErrorKind::JsonKeyRepeated},
      {R"([{"id": 0, "source": "a", "text": "x", "source": "b"}])",
       msg::ErrorKind::JsonKeyRepeated},
      {R"([{"id": 0, "hex": "", "text": "x", "hex": "00"}])", msg::ErrorKind::JsonKeyRepeated},
      // Valid JSON, but a number no double holds.
      {R"([{"id": 1, "text": "x", "n": 1E999}])", msg::ErrorKind::JsonInvalid},
  };
  for (const auto& [content, kind] : cases) {
    EXPECT_FALSE(msgtool::ReadPlainJsonReplacements(content)) << content;
    ExpectStreamAgrees(content, std::nullopt);
    try {
      msgtool::ParseJsonReplacements(content, "in.json");
      ADD_FAILURE() << "accepted: " << content;
    } catch (const msg::MsgError& e) {
      EXPECT_EQ(e.kind(), kind) << content;
    }
  }
}

// What reading gave: the replacements, or the failure with what it names.
template <typename Read>
std::string Outcome(const Read& read) {
  try {
    return read();
  } catch (const msg::MsgError& e) {
    const msg::ErrorDetails& d = e.details();
    std::string s = "error " + std::to_string(static_cast<int>(e.kind())) + " at " +
                    std::to_string(d.offset) + " entry " + std::to_string(d.position) + " id " +
                    std::to_string(d.number);
    if (e.cause() != nullptr) {
      s += " because " + std::to_string(static_cast<int>(e.cause()->kind())) + " entry " +
           std::to_string(e.cause()->details().position);
    }
    return s;
  }
}

// The import's stream takes any content: where the plain form ends, the full parser
// reads on from that item, and the stream gives what the full parser gives for the
// whole content, replacements or the fault at the same byte and entry, however the
// content is cut. So does the read of the whole file.
TEST(JsonReplacements, StreamOfAnyContentGivesWhatTheFullParserGives) {
  const std::string plain = R"({"id": 1, "text": "a"}, {"id": 2, "text": "b\n"})";
  const std::string contents[] = {
      // Valid, not plain: at the start, in the first item, after plain items, at the end.
      "\xEF\xBB\xBF[" + plain + "]",
      R"([{"i\u0064": 4, "text": "x"}, )" + plain + "]",
      "[" + plain + R"(, {"id": 6, "text": "x", "note": [1, {"a": null}], "n": 1.5e3}])",
      "[" + plain + R"(, {"id": 7, "text": "x", "id": 8}, {"id": 9, "text": "y"}])",
      "[" + plain + "]\t\n ",
      // Faults, before and after plain items.
      "x" + plain,
      R"({"id": 1, "text": "x"})",
      "[" + plain + R"(, {"id": 1, "text": "again"}])",
      "[" + plain + R"(, {"id": 3, "text": "z"}, {"id": 2, "text": "again"}])",
      R"([{"id": 3, "text": "c"}, )" + plain + R"(, {"id": 1, "text": "again"}])",
      "[" + plain + ",]",
      "[" + plain + "] x",
      "[" + plain + "}",
      "[" + plain + R"(, {"id": 70000, "text": "x"}])",
      "[" + plain + R"(, {"id": 3}])",
      "[" + plain + R"(, {"id": 3, "text": "x", "n": 1E999}])",
      "[" + plain + R"(, {"id": 3, "text": "a)" + std::string("\x01") + R"("}])",
      "[" + plain + R"(, {"id": 3, "text": "\ud800"}])",
      "[" + plain + ", ",
      // A zero byte after the array, after a plain or a parsed item.
      "[" + plain + "]  " + std::string(1, '\0') + R"([{"id": 5, "text": "y"}])",
      "[" + plain + R"(, {"id": 3, "n": 1, "text": "c"}])" + std::string(1, '\0'),
  };
  for (const std::string& content : contents) {
    const std::string expected =
        Outcome([&] { return Shown(msgtool::ParseJsonReplacements(content, "in.json")); });
    for (const auto& [piece, window] :
         {std::pair<size_t, size_t>{1, 1}, {3, 5}, {7, 64}, {1000, 1 << 20}}) {
      size_t at = 0;
      msgtool::JsonReplacementStream stream(msgtest::PieceReader(content, piece, at), "in.json",
                                            window);
      EXPECT_EQ(Outcome([&] {
                  std::string s;
                  for (msg::TextReplacement r; stream.Next(r);) s += Shown(r);
                  return s;
                }),
                expected)
          << piece << "/" << window << ": " << content;
    }
    const msgtest::TempDir dir;
    const std::string path = dir.File("in.json");
    msgtest::WriteFile(path, msgtest::Bytes(content.begin(), content.end()));
    EXPECT_EQ(Outcome([&] { return Shown(msgtool::ReadJsonReplacements(path)); }), expected)
        << content;
  }
}

// Runs of three-byte characters are read many at a time: a character in a run that
// needs a closer look is looked at wherever it falls, and taken or refused as alone.
TEST(JsonReplacements, CharactersInLongRunsAreCheckedWhereverTheyFall) {
  const std::pair<std::string, bool> odd[] = {
      {"\xE0\xA0\x80", true},   // U+0800, led by E0
      {"\xED\x9F\xBF", true},   // U+D7FF, led by ED
      {"\xED\xA0\x80", false},  // a surrogate
      {"\xE0\x80\x80", false},  // an overlong form
      {"\xE4\xB8"
       "a",
       false},                  // a character cut short
      {"\xE4\x38\xAD", false},  // a continuation byte missing in the middle
  };
  for (const auto& [character, valid] : odd) {
    for (int at = 0; at < 20; ++at) {
      std::string run;
      for (int k = 0; k < 20; ++k) run += k == at ? character : "\xE4\xB8\xAD";  // 中
      const std::string content = R"([{"id": 1, "text": ")" + run + R"("}])";
      const auto plain = msgtool::ReadPlainJsonReplacements(content);
      ASSERT_EQ(plain.has_value(), valid) << at;
      if (valid) {
        EXPECT_EQ(plain->items.at(0).text, run) << at;
      } else {
        try {
          msgtool::ParseJsonReplacements(content, "in.json");
          ADD_FAILURE() << "accepted at " << at;
        } catch (const msg::MsgError& e) {
          EXPECT_EQ(e.kind(), msg::ErrorKind::JsonInvalid) << at;
        }
      }
    }
  }
}

}  // namespace
