#pragma once

// Runs the real msgtool binary with a shell, capturing its stdout, stderr and exit code.
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "msgcore/MsgError.h"
#include "support/TestFiles.h"

namespace msgtest {

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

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
inline ToolRun RunTool(const std::string& args, const std::string& stdinFile = "",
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

// What msgtool prints on stderr for `error`: one line, naming what failed.
inline std::string Printed(const msg::MsgError& error) {
  return "msgtool: " + std::string(error.what()) + "\n";
}

}  // namespace msgtest
