#pragma once

// Small helpers for tests that make files: a scratch folder removed afterwards, and
// whole-file reads and writes that throw (failing the test, in GoogleTest and Qt Test
// alike) when the file system says no.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace msgtest {

using Bytes = std::vector<uint8_t>;

// The bytes of a buffer of another kind (the core's ByteBuffer), to compare with Bytes.
template <typename Buffer>
Bytes BytesOf(const Buffer& buffer) {
  return Bytes(buffer.begin(), buffer.end());
}

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("msgedit-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out.good()) throw std::runtime_error("cannot write " + path);
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.good()) throw std::runtime_error("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// True when the process can be refused a write by file permissions (root cannot; on
// Windows a file without write permission is read-only for everyone).
#ifdef _WIN32
inline bool PermissionsApply() { return true; }
#else
inline bool PermissionsApply() { return geteuid() != 0; }
#endif

}  // namespace msgtest
