#pragma once

#include "msgcore/edit/ConversionCache.h"
#include "msgcore/text/DisplayMode.h"
#include "msgcore/text/ReadingConversion.h"

// The reading mode's conversion as msgtool uses it: loaded once per process, the first
// time a text is shown or saved in that mode, so that a command that converts no text
// (info, extract, pack), or only in the table, never pays for loading it.
namespace msgtool {

// Throws MsgError ReadingUnavailable, naming --table, when `mode` is the reading mode
// and this build has none: said before a command reads anything.
void RequireMode(msg::DisplayMode mode);

// The conversion, loaded on the first call; throws as ReadingConversion's constructor
// does (ReadingDataMissing), and again on a later call.
const msg::ReadingConversion& LoadedReading();

// A cache for every text a command shows or saves: one that loads LoadedReading() when
// the reading mode is first used, where this build can read at all.
msg::ConversionCache ToolCache();

}  // namespace msgtool
