#pragma once

#include <string>
#include <string_view>

// A CSV cell that a spreadsheet would read as a number, a date, a truth value or a
// formula ("0012" as 12, "1/2" as a date, "=SUM(A1:A3)" as its result) is written as a
// formula whose value is the text: ="0012". A spreadsheet that evaluates formulas on
// import (Excel, Google Sheets, LibreOffice's default) shows and saves the text itself;
// one that does not keeps ="0012" as it stands, which the import reads back as 0012.
namespace msgtool {

// `text` as its cell is written: marked where a spreadsheet would change it, and
// wherever UnmarkedCell would otherwise change it, so that
// UnmarkedCell(MarkedCell(t)) == t for every t.
std::string MarkedCell(std::string_view text);

// `cell` as read, with the mark taken off: ="x" (its quotes doubled inside, as in a
// formula) gives x; any other cell stays as it is.
std::string UnmarkedCell(std::string_view cell);

// A formula's text constant holds at most this many bytes in Excel: a longer cell is
// left unmarked (unless unmarking would change it), for the import's check of sources
// to catch.
constexpr size_t kLongestMarkedCell = 255;

}  // namespace msgtool
