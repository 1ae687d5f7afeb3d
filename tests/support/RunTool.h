#pragma once

// Runs the real msgtool binary, capturing its stdout, stderr and exit code: through a
// shell on POSIX systems, through CreateProcessW on Windows.
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <cstdio>
#include <string>

#include "msgcore/error/MsgError.h"
#include "msgcore/text/ReadingConversion.h"
#include "support/TestFiles.h"

namespace msgtest {

// `args` as this build runs it. The commands that show or take text work in the
// reading mode unless told otherwise; a build without it (MSG_READING off) refuses
// that mode, so there a command that names no mode runs in the table's, where what the
// test checks holds as well. The reading mode's own tests skip there.
inline std::string InTheBuildsMode(const std::string& args) {
  if (msg::ReadingConversion::Available()) return args;
  const std::string command = args.substr(0, args.find(' '));
  for (const char* text : {"dump", "convert", "export", "import", "check", "update"}) {
    if (command != text) continue;
    if (args.find(" --table") != std::string::npos || args.find(" --full") != std::string::npos)
      return args;
    return command + " --table" + args.substr(command.size());
  }
  return args;
}

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

#ifdef _WIN32

// One argument of a Windows command line, as CommandLineToArgvW reads it back:
// quoted, with each backslash run before a quote (or the end) doubled.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "\"";
  size_t backslashes = 0;
  for (char c : s) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    q.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    q += c;
  }
  q.append(2 * backslashes, '\\');
  return q + "\"";
}

namespace detail {

inline std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

}  // namespace detail

// msgtool started with its standard output and error going to files of its own.
class StartedTool {
 public:
  // `args` as given, or as InTheBuildsMode makes them unless `asGiven`.
  StartedTool(const std::string& args, const std::string& stdinFile, bool asGiven = false) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    auto create = [&](const std::string& path) {
      return CreateFileW(detail::Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                         CREATE_ALWAYS, 0, nullptr);
    };
    HANDLE out = create(dir_.File("stdout"));
    HANDLE err = create(dir_.File("stderr"));
    HANDLE in =
        CreateFileW(stdinFile.empty() ? L"NUL" : detail::Wide(stdinFile).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::wstring commandLine =
        detail::Wide(ShellQuote(MSGTOOL_PATH) + " " + (asGiven ? args : InTheBuildsMode(args)));
    PROCESS_INFORMATION process{};
    // Under wine on a loaded machine a start now and then fails for a moment; a few
    // tries tell that from a tool that cannot start at all.
    for (int attempt = 0; attempt < 5 && process_ == nullptr; ++attempt) {
      if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                         &startup, &process)) {
        CloseHandle(process.hThread);
        process_ = process.hProcess;
      } else {
        startError_ = GetLastError();
        Sleep(100);
      }
    }
    CloseHandle(out);
    CloseHandle(err);
    CloseHandle(in);
  }
  StartedTool(const StartedTool&) = delete;
  StartedTool& operator=(const StartedTool&) = delete;
  ~StartedTool() {
    if (process_ != nullptr) CloseHandle(process_);
  }

  // Waits for the end and gives what it printed and its exit code (-1 when it did
  // not start, with the system's error code as its error output).
  ToolRun Finish() {
    ToolRun run;
    if (process_ == nullptr) {
      run.err = "could not start msgtool: error " + std::to_string(startError_);
      return run;
    }
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process_, &code)) run.exitCode = static_cast<int>(code);
    run.out = Str(msgtest::ReadFile(dir_.File("stdout")));
    run.err = Str(msgtest::ReadFile(dir_.File("stderr")));
    return run;
  }

 private:
  TempDir dir_;
  HANDLE process_ = nullptr;
  DWORD startError_ = 0;
};

// `args` is appended to the command line as it stands: quote paths with ShellQuote.
// Windows has no shell prefix to offer: a test that needs one is POSIX-only.
inline ToolRun RunTool(const std::string& args, const std::string& stdinFile = "",
                       const std::string& shellPrefix = "") {
  if (!shellPrefix.empty()) return {};
  StartedTool tool(args, stdinFile);
  return tool.Finish();
}

// `args` as given, whatever the build's modes.
inline ToolRun RunToolAsGiven(const std::string& args, const std::string& stdinFile = "") {
  StartedTool tool(args, stdinFile, true);
  return tool.Finish();
}

#else

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

// `args` is appended to the command line as it stands: quote paths with ShellQuote.
// `shellPrefix` comes before msgtool (a `ulimit` and a `;`, or `timeout 10`).
inline ToolRun RunToolAsGiven(const std::string& args, const std::string& stdinFile = "",
                              const std::string& shellPrefix = "") {
  TempDir dir;
  const std::string errPath = dir.File("stderr");
  std::string cmd =
      shellPrefix + ShellQuote(MSGTOOL_PATH) + " " + args + " 2>" + ShellQuote(errPath);
  if (!stdinFile.empty()) cmd += " <" + ShellQuote(stdinFile);
  ToolRun run;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return run;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = Str(ReadFile(errPath));
  return run;
}

// The same with `args` as InTheBuildsMode makes them.
inline ToolRun RunTool(const std::string& args, const std::string& stdinFile = "",
                       const std::string& shellPrefix = "") {
  return RunToolAsGiven(InTheBuildsMode(args), stdinFile, shellPrefix);
}

#endif

// What msgtool prints on stderr for `error`: one line, naming what failed.
inline std::string Printed(const msg::MsgError& error) {
  return "msgtool: " + std::string(error.what()) + "\n";
}

}  // namespace msgtest
