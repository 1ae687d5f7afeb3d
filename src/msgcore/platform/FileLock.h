#pragma once

#include <string>

namespace msg {

// An exclusive advisory lock (flock) on the file that a path names, held from
// construction to destruction, so that two of our processes never interleave a
// read-modify-rewrite of the same file. A rewrite replaces the file by a new one: a
// process that waited on the old one finds that the path names another file once it
// has the lock, and locks that one instead.
//
// The file is opened for update without blocking (a FIFO never waits for a writer)
// and only a regular file is locked: when it cannot be opened for update, or is no
// regular file, held() is false and nothing waits; the rewrite refuses it in its own
// words.
//
// On Windows a file that is open cannot be replaced, so the lock holds no handle on the
// file: it is a named mutex of the session, named after the file's volume and file
// index, held while the path still names that file.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

#ifdef _WIN32
  bool held() const { return mutex_ != nullptr; }

 private:
  void* mutex_ = nullptr;  // owned by this thread while held
#else
  bool held() const { return fd_ >= 0; }
  // The locked file, opened for update; -1 unless held().
  int fd() const { return fd_; }
  // True while `path` still names the locked file: a program that saves by renaming a
  // new file over the old one leaves the lock on a file that is no longer there.
  bool Names(const std::string& path) const;

 private:
  int fd_ = -1;
#endif
};

}  // namespace msg
