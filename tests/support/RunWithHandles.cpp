// Runs a Windows program with this program's standard handles passed to it explicitly
// (STARTF_USESTDHANDLES), as a script or QProcess starts it on Windows, and exits with
// its exit code. A window program answers --version or --help in a message box when
// started without such handles; through this it prints them, so the checks under
// wine can read them. Usage: run_with_handles PROGRAM [ARGUMENT...].
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// An argument quoted for CommandLineToArgvW: backslashes are doubled only before a quote.
std::wstring Quoted(const wchar_t* arg) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (const wchar_t* p = arg; *p != L'\0'; ++p) {
    if (*p == L'\\') {
      ++backslashes;
      continue;
    }
    if (*p == L'"')
      out.append(backslashes * 2 + 1, L'\\');
    else
      out.append(backslashes, L'\\');
    backslashes = 0;
    out += *p;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2) {
    std::fputws(L"usage: run_with_handles PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  std::wstring commandLine;
  for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? L" " : L"") + Quoted(argv[i]);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fwprintf(stderr, L"run_with_handles: cannot start %ls (error %lu)\n", argv[1],
                  GetLastError());
    return 127;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}
