#pragma once

#include <memory>
#include <string>

#include "msgcore/platform/FileSystem.h"

namespace msg {

class ReadOnlyFile;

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

  bool held() const { return held_ != kNoFile; }

  // The locked file, for the check that it still holds what was read from it; null
  // where `path` no longer names it: a program that saves by renaming a new file over
  // the old one leaves the lock on a file that is no longer there, a change whatever
  // its bytes. On Windows the lock holds no handle on the file and cannot tell: the
  // file that `path` names is read (ReadOnlyFile's failures), which while the lock is
  // held is the one it locked unless a program other than ours replaced it.
  std::unique_ptr<ReadOnlyFile> OpenLocked(const std::string& path) const;

 private:
  // The locked file, opened for update (POSIX systems), or the session's mutex owned
  // by this thread (Windows); kNoFile unless held().
  NativeFile held_ = kNoFile;
};

}  // namespace msg
