// Feeds arbitrary bytes as the JSON file of msgtool import, through the command
// itself, into a small message file in a temporary folder: no sanitizer report, and
// an import that is refused leaves the message file byte for byte as it was, with no
// backup and no temporary file beside it.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "msgcore/edit/MsgDocument.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/text/Jislib.h"
#include "msgtool/JsonFile.h"
#include "msgtool/ToolCommands.h"
#include "support/MsgFixtures.h"
#include "support/PieceReader.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const msg::TJisTable tables;
  static const msgtest::TempDir dir;
  // Lossy characters (髮 shows as 发), a line break and an unreadable code: what an
  // untouched text must keep.
  static const msgtest::Bytes original =
      msgtest::StoredFile({"one", "\xBE\x76\r\nA", "\xFF\x30", "", "last"});
  const std::string path = dir.File("game.msg");
  const std::string json = dir.File("in.json");
  msgtest::WriteFile(path, original);
  msgtest::WriteFile(json, msgtest::Bytes(data, data + size));

  // Whatever the plain reader takes, the full parser takes alike, and the stream gives
  // it alike, read in small pieces through a small window.
  const std::string content(reinterpret_cast<const char*>(data), size);
  const auto same = [](const msg::TextReplacement& a, const msg::TextReplacement& b) {
    return a.id == b.id && a.text == b.text && a.entry == b.entry && a.line == b.line;
  };
  const auto plain = msgtool::ReadPlainJsonReplacements(content);
  if (plain) {
    const auto full = msgtool::ParseJsonReplacements(content, json);
    if (full.items.size() != plain->items.size()) std::abort();
    for (size_t k = 0; k < full.items.size(); ++k) {
      if (!same(full.items[k], plain->items[k])) std::abort();
    }
  }
  size_t at = 0;
  msgtool::JsonReplacementStream stream(msgtest::PieceReader(content, 1 + size % 7, at),
                                        1 + size % 13);
  size_t streamed = 0;
  try {
    // Content that is not plain may give items before the stream finds out.
    for (msg::TextReplacement r; stream.Next(r); ++streamed) {
      if (plain && (streamed >= plain->items.size() || !same(r, plain->items[streamed]))) {
        std::abort();
      }
    }
    if (!plain || streamed != plain->items.size()) std::abort();
  } catch (const msgtool::NotPlainJson&) {
    if (plain) std::abort();
  }

  // The stream of any content, as the import reads it, gives what the full parser
  // gives: the same replacements, or a fault of the same kind at the same place.
  const auto outcome = [&](const auto& read) {
    std::vector<msg::TextReplacement> items;
    try {
      read(items);
    } catch (const msg::MsgError& e) {
      const auto* cause = e.cause();
      return std::make_pair(items, std::to_string(static_cast<int>(e.kind())) + " " +
                                       std::to_string(e.details().offset) + " " +
                                       std::to_string(e.details().position) + " " +
                                       std::to_string(cause ? cause->details().position : 0));
    }
    return std::make_pair(items, std::string());
  };
  std::vector<std::string> texts;  // the stream's texts last only until its next one
  const auto [streamedItems, streamedFault] = outcome([&](auto& items) {
    size_t from = 0;
    msgtool::JsonReplacementStream any(msgtest::PieceReader(content, 1 + size % 5, from), json,
                                       1 + size % 11);
    for (msg::TextReplacement r; any.Next(r);) {
      texts.emplace_back(r.text);
      items.push_back(r);
    }
  });
  const auto [fullItems, fullFault] = outcome([&](auto& items) {
    static msgtool::ReplacementList kept;
    kept = msgtool::ParseJsonReplacements(content, json);
    items = kept.items;
  });
  if (streamedFault != fullFault) std::abort();
  if (fullFault.empty()) {
    if (streamedItems.size() != fullItems.size()) std::abort();
    for (size_t k = 0; k < fullItems.size(); ++k) {
      if (texts[k] != fullItems[k].text || streamedItems[k].id != fullItems[k].id ||
          streamedItems[k].entry != fullItems[k].entry) {
        std::abort();
      }
    }
  }

  std::ostringstream out;
  try {
    msgtool::Import(path, json, "json", out, out, msg::DisplayMode::Table, false);
  } catch (const msg::MsgError&) {
    if (msgtest::ReadFile(path) != original) std::abort();
    if (fs::exists(path + ".bak")) std::abort();
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name != "game.msg" && name != "in.json") std::abort();
    }
    return 0;
  }
  // Accepted: the file is a stored message file again, and its backup is the original;
  // an import that changed nothing left the file as it was and made no backup.
  if (out.str().find("（改动 0 条）") != std::string::npos) {
    if (msgtest::ReadFile(path) != original || fs::exists(path + ".bak")) std::abort();
    return 0;
  }
  if (msgtest::ReadFile(path + ".bak") != original) std::abort();
  msg::MsgDocument doc;
  doc.LoadMsgFile(path);
  if (doc.state() != msg::MsgDocument::State::Stored || doc.MsgList.size() != 5) std::abort();
  fs::remove(path + ".bak");
  return 0;
}
