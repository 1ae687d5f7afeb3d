#pragma once

namespace msg {

// How game text is shown and how typed text is saved. Every operation that converts
// between the game's code and the memo takes it as an argument; nothing holds it
// globally.
enum class DisplayMode {
  Table,    // the code table alone: a character without a counterpart shows as "??"
  Full,     // the table first; where it has no counterpart, the code pages themselves
  Reading,  // Big5 to Unicode, then traditional to simplified by phrase (ReadingConversion.h)
};

}  // namespace msg
