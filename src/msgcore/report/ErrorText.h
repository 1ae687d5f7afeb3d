#pragma once

#include <cstdint>
#include <string>

#include "msgcore/codec/Ls11.h"
#include "msgcore/error/ErrorKind.h"

// The sentences a person reads, for the window and msgtool alike. Every user-facing
// wording of the core is made here and nowhere else.
namespace msg {

class MsgError;
struct ErrorDetails;

// The sentence for a failure of `kind` with `details`, ending with the sentence of
// `cause` where the kind wraps one.
std::string ErrorText(ErrorKind kind, const ErrorDetails& details, const MsgError* cause);

// A line that tells the user what to do about `error`, for the few failures that have
// one beyond their sentence (a Save with no message chosen, a Write with no file);
// empty for the others.
std::string WhatToDoText(const MsgError& error);

// What a successful Extract tells the user.
std::string ExtractDoneText(const std::string& path);

// What a Write that found nothing to change tells the user.
std::string NothingToWriteText(const std::string& path);

// What a successful pack tells the user: the data region's bytes before and after.
std::string PackDoneText(const std::string& path, uint64_t before, uint64_t after);
// What pack tells the user when the stream (`after` bytes) would not be shorter than the
// stored data region (`before` bytes), so the file was left as it was.
std::string PackKeptStoredText(const std::string& path, uint64_t before, uint64_t after);

// A short description of how a decode ended, as StreamDamaged quotes it.
std::string Ls11EndText(Ls11End end);

// A code point as U+XXXX (at least four hex digits).
std::string CodePointName(uint32_t codePoint);

}  // namespace msg
