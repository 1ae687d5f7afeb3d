/*
 * Turns an error's kind and details into the Chinese sentence a user reads. ErrorText is the
 * centre: it switches on the kind, fills numbers, paths and characters into the words through the
 * small helpers above it, and places the text of a cause inside the sentence where a kind has one.
 * The fields of ErrorDetails are shared by all kinds and change meaning with them, so a case must
 * be read together with the code that throws its kind. The functions after it word advice and the
 * results of packing and extracting.
 */
#include "msgcore/report/ErrorText.h"

#include <cstdio>

#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/format/MsgFile.h"
#include "msgcore/report/SystemErrorText.h"

namespace msg {
namespace {

// A narrower unsigned argument would fit both overloads equally well and not compile, so callers
// widen it first with uint64_t{...}.
std::string N(uint64_t n) { return std::to_string(n); }
std::string N(int64_t n) { return std::to_string(n); }

std::string File(const ErrorDetails& d) { return "文件 " + d.path; }

// A header that promises this many times the file's own size is no message file's.
constexpr uint64_t kNotAFileRatio = 1000;

// BackupFailed searches the cause's text for exactly these words. Other sentences spell them out
// by hand, so a change here must be made there too, or the remark appears twice.
constexpr const char* kUnchanged = "文件没有改动";
std::string Message(const ErrorDetails& d) { return "第 " + N(d.number) + " 条消息："; }
std::string Reason(const ErrorDetails& d) { return SystemErrorText(d.systemError); }
std::string Item(const ErrorDetails& d) {
  return "文件 " + d.path + " 的第 " + N(uint64_t{d.position}) + " 项";
}
// An entry of an import file: by its line where the format counts lines, else by its
// place among the entries.
std::string EntryAt(const ErrorDetails& d) {
  const std::string file = d.path.empty() ? std::string() : "文件 " + d.path + " ";
  if (d.line != 0) return file + "第 " + N(uint64_t{d.line}) + " 行";
  return file + (d.path.empty() ? "" : "的") + "第 " + N(uint64_t{d.position}) + " 项";
}

// A line of the file as it stands, where a refusal shows it.
std::string TheLine(const ErrorDetails& d) {
  // An empty text adds nothing, so the sentence before it must be complete by itself.
  return d.text.empty() ? std::string() : "。这一行是：“" + d.text + "”";
}

std::string Character(const std::string& text, uint32_t codePoint) {
  return "“" + text + "”（" + CodePointName(codePoint) + "）";
}

// Lists the refused characters in one sentence, parted by "；". A character that has a GBK code is
// refused for lacking a counterpart in the game's encoding, any other for having no GBK code. The
// count in `more` covers characters beyond the listed ones.
std::string Refused(const ErrorDetails& d) {
  std::string message = "无法保存：";
  for (size_t k = 0; k < d.characters.size(); ++k) {
    const RefusedCharacter& c = d.characters[k];
    message += (k ? "；" : "") + std::string("第 ") + N(uint64_t{c.position}) + " 个字符" +
               Character(c.text, c.codePoint) +
               (c.hasGbkCode ? "在游戏的编码中没有对应的字" : "没有 GBK 编码");
  }
  if (d.more != 0) message += "；另有 " + N(uint64_t{d.more}) + " 个字符";
  return message;
}

// A display mode (DisplayMode's value: table, full, reading) as a reader names it.
std::string ModeName(uint64_t mode) {
  switch (mode) {
    case 0:
      return "表格模式";
    case 1:
      return "完整显示";
    // Any value other than 0 and 1 is named as the reading mode, so a new display mode needs a
    // case of its own here.
    default:
      return "阅读模式";
  }
}

// What to change on msgtool's command line to go from mode `from` to mode `to`.
std::string ModeFix(uint64_t from, uint64_t to) {
  // Full display is tested first because --full alone is enough to reach it. From 1 to 0 the
  // advice is to drop --full and keep --table; from 2 to 0 it is to add --table; from 0 to 2 it is
  // to drop --table. Equal modes are not told apart: 1 to 1 would still advise adding --full.
  if (to == 1) return "加上 --full ";
  if (to == 0) return from == 1 ? "只用 --table（去掉 --full）" : "加上 --table ";
  return from == 1 ? "去掉 --full（和 --table）" : "去掉 --table ";
}

// Entries whose source differs from the message, one line each.
std::string SourceMismatches(const ErrorDetails& d) {
  // The heading counts listed and unlisted entries together: 20 listed with `more` at 5 are
  // announced as 25, and the last line then says 5 others.
  const size_t total = d.entries.size() + d.more;
  std::string message = "文件 " + d.path + " 中有 " + N(uint64_t{total}) +
                        " 条的原文与消息现在的文字不符（可能是按另一个版本的文件导出的），"
                        "文件没有改动；确认要覆盖时用 --force 导入：";
  for (const RefusedEntry& e : d.entries) {
    // These details carry no path, so EntryAt leaves the file name out of the single lines; the
    // heading has named it once already.
    ErrorDetails at = ErrorDetails().Line(e.line).Position(e.entry);
    message += "\n  " + EntryAt(at) + "（消息 " + N(e.id) + "）：原文“" + e.given + "”，现在是“" +
               e.current + "”";
    // A negative otherMode means that no other mode is known to match. Otherwise the entry's
    // source fits the text in that mode, and the advice leads there from `have`, which is the
    // current mode for this kind.
    if (e.otherMode >= 0) {
      message += "；在" + ModeName(static_cast<uint64_t>(e.otherMode)) + "下相符：请" +
                 ModeFix(d.have, static_cast<uint64_t>(e.otherMode)) + "再导入";
    }
  }
  if (d.more != 0) message += "\n  另有 " + N(uint64_t{d.more}) + " 条";
  return message;
}

}  // namespace

// Unpacks the error for ErrorText, cause included, so that nested failures are worded too.
std::string ErrorSentence(const MsgError& error) {
  return ErrorText(error.kind(), error.details(), error.cause());
}

// Builds the sentence for one kind. The cause may be null, in which case `inner` is empty; kinds
// that only wrap another failure, such as UnpackRefused, read properly only with a cause. The
// switch has no default, which lets a compiler warn when a new kind lacks a case.
std::string ErrorText(ErrorKind kind, const ErrorDetails& d, const MsgError* cause) {
  const std::string inner = cause != nullptr ? cause->what() : std::string();
  constexpr uint64_t kLongest = kMaxTextLength;
  switch (kind) {
    case ErrorKind::NoFileChosen:
      return "没有选择文件";
    case ErrorKind::CannotRead:
      return "无法读取文件 " + d.path + "：" + Reason(d);
    case ErrorKind::NotRegularFile:
      return "无法读取文件 " + d.path + "：不是普通文件";
    case ErrorKind::FileShrank:
      return File(d) + " 在读取时变短了：在偏移 " + N(d.offset) + " 处提前结束";
    case ErrorKind::CannotWrite:
      // With no file, the words alone; else the file as every other sentence names it.
      if (d.path.empty()) return "无法写入文件";
      // A system error of 0 means that no system call failed, and the reason is left out with its
      // colon.
      return "无法写入文件 " + d.path + (d.systemError != 0 ? "：" + Reason(d) : std::string());
    case ErrorKind::WriteFailed:
      return "写入文件 " + d.path + " 失败：" + Reason(d);
    case ErrorKind::CannotCreateTemp:
      return "无法在文件 " + d.path + " 所在的文件夹中建立临时文件，文件没有改动：" + Reason(d);
    case ErrorKind::CannotKeepOwner:
      return "无法保留文件 " + d.path + " 的所有者和组，文件没有改动：" + Reason(d);
    case ErrorKind::CannotResolveLink:
      return "无法解析符号链接 " + d.path + " 指向的文件，文件没有改动：" + Reason(d);
    case ErrorKind::WrittenUnconfirmed:
      return "文件 " + d.path + " 已经写入，但无法确认它已存到磁盘（刷新所在文件夹失败：" +
             Reason(d) + "）";
    case ErrorKind::FileChanged:
      return File(d) + " 在读取之后被改动过，没有写入";
    // The write has already happened, so this sentence must not say that the file is unchanged.
    // `text` names the saved original and is empty when there is none to mention.
    case ErrorKind::FailedAfterWrite:
      return File(d) + " 已经写入" + (d.text.empty() ? "" : "（原文件保存为 " + d.text + "）") +
             "，但之后出错：" + inner;
    // `have` is the limit in whole seconds, and 0 stands for a wait without end. WaitForLock
    // rounds up: a limit of 1500 ms is (1500 + 999) / 1000 = 2 seconds.
    case ErrorKind::LockWaiting:
      return File(d) + " 正被另一个程序锁定：等待它释放" +
             (d.have != 0 ? "（最多 " + N(d.have) + " 秒）" : std::string()) + "……";
    case ErrorKind::LockTimedOut:
      return File(d) + " 被另一个程序锁定，等了 " + N(d.have) +
             " 秒仍未释放，文件没有改动：请等那个程序结束后再试";
    case ErrorKind::LockCancelled:
      return File(d) + " 被另一个程序锁定，已停止等待，文件没有改动";
    case ErrorKind::LockFailed:
      return "无法锁定文件 " + d.path + "，文件没有改动：" + Reason(d);
    case ErrorKind::LockUnsupported:
      return "注意：文件 " + d.path + " 所在的文件系统不能加锁（" + Reason(d) +
             "）：不加锁继续，写入之前仍会核对文件没有被改动";
    case ErrorKind::OutputFailed:
      return d.systemError != 0 ? "无法写入标准输出：" + Reason(d) : "无法写入标准输出";
    case ErrorKind::CannotSetMode:
      return "无法设置 " + d.path + " 的权限：" + Reason(d);
    case ErrorKind::CannotReplace:
      return "无法替换文件 " + d.path + "：" + Reason(d);
    case ErrorKind::BackupFailed:
      // The cause may say already that nothing changed: said once.
      if (inner.find(kUnchanged) != std::string::npos) {
        return "无法建立备份文件 " + d.path + "：" + inner;
      }
      return "无法建立备份文件 " + d.path + "，" + kUnchanged + "：" + inner;
    case ErrorKind::HeaderCut:
      return File(d) + " 不是消息文件：消息文件至少有 " + N(uint64_t{kHeaderSize}) +
             " 字节的文件头，这个文件只有 " + N(d.have) + " 字节";
    // `need` is the data size the header declares and `have` the size of the whole file. For 4000
    // bytes, a declared 5000000 gives 5000 > 4000 and the file is called no message file; a
    // declared 9000 gives 9 and counts as cut short. Dividing `need` avoids the overflow that
    // multiplying `have` could bring.
    case ErrorKind::RegionCut:
      // A cut message file still holds a fair part of what its header promises; a text
      // or any other file read as a header promises absurd sizes.
      if (d.need / kNotAFileRatio > d.have) {
        return File(d) + " 不像消息文件：按消息文件的格式，它的文件头声明 " + N(d.need) +
               " 字节的数据，整个文件却只有 " + N(d.have) + " 字节（是文本或别的文件吗？）";
      }
      // The declared size leaves out the header, so it is added here to compare with the whole
      // file; both parts are shown so that the sum can be followed.
      return File(d) + " 不完整：文件头声明 " + N(kHeaderSize + d.need) + " 字节（" +
             N(uint64_t{kHeaderSize}) + " + " + N(d.need) + "），文件只有 " + N(d.have) + " 字节";
    case ErrorKind::RegionTooLarge:
      return File(d) + " 的数据区太大（" + N(d.need) + " 字节），无法载入内存";
    case ErrorKind::UnpackedTooLarge:
      return File(d) + " 解压后有 " + N(d.need) + " 字节，内存不足";
    // `end` tells why the decoder stopped, and `have` out of `need` how many bytes it had produced
    // by then.
    case ErrorKind::StreamDamaged:
      return File(d) + " 的压缩数据损坏：" + Ls11EndText(d.end) + "（解出 " + N(d.have) + " / " +
             N(d.need) + " 字节）";
    case ErrorKind::BlockTooShort:
      return "消息块只有 " + N(d.have) + " 字节，放不下 2 字节的消息数";
    case ErrorKind::OffsetTableCut:
      return Message(d) + "偏移表需要 " + N(d.need) + " 字节，消息块只有 " + N(d.have) + " 字节";
    case ErrorKind::OffsetPastBlock:
      return Message(d) + "偏移 " + N(d.offset) + " 超出了消息块（" + N(d.have) + " 字节）";
    // `need` holds the next message's offset here, not a size. Equal offsets are refused as well,
    // as the words "not less than" say.
    case ErrorKind::OffsetsNotRising:
      return Message(d) + "偏移 " + N(d.offset) + " 不小于下一条的偏移 " + N(d.need);
    case ErrorKind::SpanTooLong:
      return Message(d) + "长度 " + N(d.have) + " 字节，其中的文字超过了 " + N(kLongest) + " 字节";
    case ErrorKind::BlockInvalid:
      return File(d) + " 的消息块无效：" + inner;
    case ErrorKind::TooManyMessages:
      return "消息太多：" + N(d.have) + " 条，最多 " + N(kLongest) + " 条";
    case ErrorKind::MessageTooLong:
      return Message(d) + "长度 " + N(d.have) + " 字节，超过了 " + N(kLongest) + " 字节";
    case ErrorKind::BlockTooLarge:
      return "消息块超过 4 GB，无法写入";
    case ErrorKind::Ls11BlockTooLarge:
      return "数据块有 " + N(d.have) + " 字节，超出了 LS11 压缩的上限";
    case ErrorKind::NotCompressed:
      return File(d) + " 载入的数据没有压缩，无需解压";
    // The cause's sentence comes first and this only adds that the file is unchanged, so the cause
    // should not say that itself.
    case ErrorKind::UnpackRefused:
      return inner + "，文件没有改动";
    case ErrorKind::ExtractedNotABlock:
      return File(d) + " 解压后不是有效的消息块，文件没有改动：" + inner;
    case ErrorKind::ListNotTheFiles:
      return File(d) + " 是压缩的，消息列表不是它的内容：请先解压，再写入";
    case ErrorKind::ListIndexOutOfBounds:
      return "List index out of bounds (" + N(d.number) + ")";
    // `offset` carries the offending byte's value here, not a place in the text. The mask keeps it
    // to two hex digits: 0xC3 prints as C3.
    case ErrorKind::NotUtf8: {
      char byte[8];
      std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned>(d.offset & 0xFF));
      return "第 " + N(uint64_t{d.position}) + " 个字符不是有效的 UTF-8（字节 " + byte + "）";
    }
    case ErrorKind::ZeroCharacter:
      return "第 " + N(uint64_t{d.position}) + " 个字符是 U+0000，文字里不能有零字符";
    case ErrorKind::NoGbkCode:
      return "第 " + N(uint64_t{d.position}) + " 个字符" + Character(d.text, d.codePoint) +
             "在 GBK 中没有编码，不能写入消息";
    case ErrorKind::SaveRefused:
      return Refused(d);
    case ErrorKind::DisplayTextTooLong:
      return "无法保存：文字在显示编码中有 " + N(d.have) + " 字节，超过了 " + N(kLongest) + " 字节";
    case ErrorKind::CodeTableMissing:
      return "找不到代码表 SRC1：程序里没有编入代码表，无法启动";
    case ErrorKind::CodeTableShort:
      return "代码表 SRC1 只有 " + N(d.have) + " 字节，应有 " + N(d.need) + " 字节，无法启动";
    case ErrorKind::ReadingUnavailable:
      return "阅读模式不可用：这个版本没有编入 OpenCC 的繁简转换" +
             (d.text.empty() ? std::string() : "，请用 " + d.text + " 按代码表显示和保存");
    case ErrorKind::ReadingDataMissing:
      return "无法载入 OpenCC 的繁简转换 " + d.path + "：" + d.text;
    case ErrorKind::JsonUnreadable:
      return "无法读取文件 " + d.path;
    case ErrorKind::JsonInvalid:
      return File(d) + " 不是有效的 JSON：在第 " + N(d.offset) + " 字节处出错";
    case ErrorKind::JsonNotArray:
      return File(d) + " 应当是一个 JSON 数组";
    case ErrorKind::JsonItemMalformed:
      return Item(d) + "应当有整数 \"id\" 和字符串 \"text\"";
    case ErrorKind::JsonIdOutOfRange:
      return Item(d) + "：没有 id 为 " + N(d.number) + " 的消息";
    case ErrorKind::JsonKeyRepeated:
      return Item(d) + "两次给出了“" + d.text + "”：不知道该用哪一个，文件没有改动";
    // An empty path means there was no file name to judge the format from, which gets its own
    // opening before the shared advice.
    case ErrorKind::FormatUnknown:
      return (d.path.empty() ? std::string("没有指定格式")
                             : "无法从文件名 " + d.path + " 判断格式") +
             "：请用 --format 指定 po、csv 或 json";
    case ErrorKind::ExportOverSource:
      return "不能导出到消息文件 " + d.path + " 本身：请用 -o 指定另一个文件";
    case ErrorKind::PoInvalid:
      return File(d) + " 第 " + N(uint64_t{d.line}) +
             " 行不是有效的 PO：请检查这一行和上一行的引号（文字里的引号写成 \\\"）、关键字"
             "（msgctxt、msgid、msgstr）和重复的条目" +
             TheLine(d);
    case ErrorKind::PoCannotHold:
      return Message(d) + "第 " + N(uint64_t{d.position}) +
             " 个字符是 U+0004，PO 文件用它分隔 msgctxt，无法保存：请导出为 csv 或 json";
    case ErrorKind::PoNotUtf8:
      return File(d) + " 的字符集是 " + d.text + "：只能导入 UTF-8 的 PO 文件，请以 UTF-8 保存";
    case ErrorKind::PoZeroByte:
      return File(d) + " 第 " + N(uint64_t{d.line}) +
             " 行有零字节（NUL）：文字会在那里被截断，请删去它再导入，文件没有改动";
    case ErrorKind::CsvInvalid:
      return File(d) + " 第 " + N(uint64_t{d.line}) +
             " 行不是有效的 CSV：引号不配对（格里的引号要写成两个 "
             "\"\"，以引号开头的格要以引号结束）" +
             TheLine(d);
    // A filled `text` names the encoding found for the whole file; with an empty one only the
    // first line that is no UTF-8 can be pointed out.
    case ErrorKind::CsvNotUtf8:
      return File(d) +
             (d.text.empty() ? " 第 " + N(uint64_t{d.line}) + " 行不是 UTF-8（可能是 GBK）"
                             : " 是 " + d.text + " 编码的") +
             "：请在电子表格中另存为 CSV UTF-8（逗号分隔）";
    case ErrorKind::CsvSeparator:
      // A tab would be invisible between the quotation marks, so it is named in words; other
      // separators are shown as they are.
      return File(d) + " 第 " + N(uint64_t{d.line}) + " 行的列是用“" +
             (d.text == "\t" ? std::string("制表符") : d.text) +
             "”分隔的：请在电子表格中另存为 CSV UTF-8（逗号分隔）";
    case ErrorKind::CsvHeaderMissing:
      return File(d) + " 的第一行应当是列名 id,text 或 id,text,source";
    case ErrorKind::CsvRowMalformed:
      return File(d) + " 第 " + N(uint64_t{d.line}) + " 行有 " + N(d.have) +
             " 列，应当是 2 列（id,text）或 3 列（id,text,source）";
    case ErrorKind::ImportIdInvalid:
      return EntryAt(d) + "：消息编号“" + d.text + "”不是 0 到 " + N(uint64_t{kMaxMessages}) +
             " 之间的整数";
    case ErrorKind::ImportCompressed:
      return File(d) + " 是压缩的：请先用 msgtool extract 解压，再导入";
    case ErrorKind::NoSuchMessage:
      return File(d) + " 没有 id 为 " + N(d.number) + " 的消息（共 " + N(d.have) + " 条）";
    case ErrorKind::DuplicateId:
      return EntryAt(d) + "已经给出了这条消息";
    // `text` is the name of the file left unchanged, set between spaces; when it is empty the
    // words close up to "文件没有改动". It is needed where `path` names the import file instead.
    case ErrorKind::ImportEntryRefused:
      return EntryAt(d) + "（消息 " + N(d.number) + "）：" + inner + "，文件" +
             (d.text.empty() ? "" : " " + d.text + " ") + "没有改动";
    case ErrorKind::SourceMismatch:
      return SourceMismatches(d);
    case ErrorKind::StoredAsOther: {
      std::string message = "注意：" + EntryAt(d) + "（消息 " + N(d.number) + "）";
      // The first character follows a colon and later ones a semicolon, since the opening words
      // end without punctuation.
      for (size_t k = 0; k < d.characters.size(); ++k) {
        const RefusedCharacter& c = d.characters[k];
        message += (k ? "；" : "：") + std::string("第 ") + N(uint64_t{c.position}) + " 个字符" +
                   Character(c.text, c.codePoint) + "会存为“" + c.storedAs + "”";
      }
      if (d.more != 0) message += "；另有 " + N(uint64_t{d.more}) + " 个字符";
      return message;
    }
    // Only the first character is named, and `characters` must hold at least one: front() on an
    // empty list is undefined.
    case ErrorKind::ControlCharacter:
      return "注意：" + EntryAt(d) + "（消息 " + N(d.number) + "）：第 " +
             N(uint64_t{d.characters.front().position}) + " 个字符是控制字符 " +
             CodePointName(d.characters.front().codePoint);
    case ErrorKind::MoreStoredAsOther:
      return "注意：" + File(d) + " 中另有 " + N(uint64_t{d.more}) +
             " 条译文也有字符会存为其他字符（没有逐条列出；用 msgtool check 查看全部）";
    // Three counts travel in fields named for other things: `have` is the number of messages in
    // the file of origin, `need` the number in this file, and `offset` how many entries have a
    // source that does not match.
    case ErrorKind::FromAnotherFile:
      return File(d) + " 是从另一个文件 " + d.text + "（" + N(d.have) +
             " 条消息）导出的，不是这个文件（" + N(d.need) + " 条消息）的翻译：其中 " +
             N(d.offset) +
             " 条的原文与这里的消息不符，没有导入，文件没有改动；确认要导入时用 --force";
    // `have` is the mode of the export and `need` the mode of this run, so ModeFix gets them
    // swapped: it must lead from the present mode to the file's. With `have` 1 and `need` 0 the
    // advice is to add --full. In SourceMismatch, by contrast, `have` is the present mode.
    case ErrorKind::OtherDisplayMode:
      return File(d) + " 是在" + ModeName(d.have) + "下导出的，现在是" + ModeName(d.need) + "：请" +
             ModeFix(d.need, d.have) + "重新运行，文件没有改动";
    case ErrorKind::FromOtherBlock:
      return "注意：" + File(d) + " 是从 " + d.text +
             " 导出的，那时的消息块与现在的文件不同（哈希不符）；每一条都按原文核对";
    case ErrorKind::UpdateNeedsSource:
      return File(d) +
             " 没有记下译文的原文（JSON，或没有 source 列的 CSV），无法更新：请用 "
             "export 导出的 PO 或 CSV";
    case ErrorKind::AlreadyCompressed:
      return File(d) + " 已经是压缩的，无需再压缩";
    case ErrorKind::PackMismatch:
      return File(d) + " 压缩后的数据解压出的不是原来的消息块，文件没有改动";
    // The limit comes from `need`, unlike DisplayTextTooLong, which prints the fixed kLongest.
    case ErrorKind::TextTooLong:
      return "无法保存：文字有 " + N(d.have) + " 字节，超过了 " + N(d.need) + " 字节";
  }
  // Reached only by a kind without a case above: the cause's text is the best there is, and
  // without a cause the result is empty.
  return inner;
}

std::string ExtractDoneText(const std::string& path) {
  // The suffix is part of the words, and PackDoneText has .bak instead; each must match the name
  // under which its operation really keeps the original.
  return "成功解压" + path + "，原文件保存为" + path + ".old";
}

// Gives a next step for the few errors that have one, and an empty string otherwise, which callers
// must expect.
std::string WhatToDoText(const MsgError& error) {
  switch (error.kind()) {
    case ErrorKind::ListIndexOutOfBounds:
      // A negative index means that no message was selected; an index past the end is a different
      // mistake and gets no advice.
      if (error.details().number < 0) return "没有选中消息：请先在左边的列表中选择一条消息。";
      return {};
    case ErrorKind::CannotWrite:
      // An empty path is the same condition under which ErrorText leaves the file out of its
      // CannotWrite sentence: nothing has been loaded yet.
      if (error.details().path.empty()) return "还没有读取文件：请先用“读取Msg”打开一个消息文件。";
      return {};
    default:
      return {};
  }
}

std::string NothingToWriteText(const std::string& path) {
  return "没有要写入的修改：文件 " + path + " 中已是这些消息，没有改写。";
}

std::string PackDoneText(const std::string& path, uint64_t before, uint64_t after) {
  return "成功压缩" + path + "：数据区从 " + N(before) + " 字节变为 " + N(after) +
         " 字节，原文件保存为" + path + ".bak";
}

// The wording holds only when `after` is at least `before`; the caller makes that comparison, not
// this function.
std::string PackKeptStoredText(const std::string& path, uint64_t before, uint64_t after) {
  return path + " 压缩后有 " + N(after) + " 字节，不比原来的数据区（" + N(before) +
         " 字节）小：文件保持不压缩，没有改动";
}

// Words the way a decoding ended, for use inside the StreamDamaged sentence, so the phrases carry
// no full stop. A value outside the listed ones falls through to the last line.
std::string Ls11EndText(Ls11End end) {
  switch (end) {
    case Ls11End::OutputFull:
      return "解压完成";
    case Ls11End::BitsUsedUp:
      return "数据已读完，解压出的字节仍不足";
    case Ls11End::CodeCutOff:
      return "最后一个编码被数据末尾截断";
    case Ls11End::DistanceTooFar:
      return "回溯引用指向输出开头之前";
    case Ls11End::PrefixTooLong:
      return "编码前缀长达 32 位以上";
  }
  return "未知的结束方式";
}

// Pads to four hex digits and lets longer values run on: 0x41 gives U+0041 and 0x1F600 gives
// U+1F600. Even eight digits need only 11 bytes with the terminator, so 16 are enough.
std::string CodePointName(uint32_t codePoint) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
  return name;
}

}  // namespace msg
