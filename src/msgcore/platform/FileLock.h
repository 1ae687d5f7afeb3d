#pragma once

#include <memory>
#include <optional>
#include <string>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/FileSystem.h"
#include "msgcore/platform/LockWait.h"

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
// regular file, state() is NoFile and nothing waits. While another program holds the
// lock, the wait goes as `wait` says: told after a moment, bounded, or cancelled.
//
// On Windows a file that is open cannot be replaced, so the lock holds no handle on the
// file: it is a named mutex of the session, named after the file's volume and file
// index, held while the path still names that file. Every Windows file system takes it.
class FileLock {
 public:
  enum class State {
    Held,         // the lock is ours
    NoFile,       // no regular file that can be opened for update: error() says why
    Unsupported,  // the file system takes no lock (error()); the file is open, unlocked
    TimedOut,     // another program held it for all of the wait's limit
    Cancelled,    // the wait's keepWaiting gave up
    Failed,       // the lock could not be taken otherwise: error() says why
  };

  explicit FileLock(const std::string& path, const LockWait& wait = {});
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  bool held() const { return state_ == State::Held; }
  State state() const { return state_; }
  // The errno for NoFile (0 for an empty path), Unsupported and Failed.
  int error() const { return error_; }
  // Why a rewrite of `path` cannot go on under this lock: CannotWrite (NoFile),
  // LockTimedOut, LockCancelled, LockFailed; nothing while it is held or unsupported.
  std::optional<MsgError> Refusal(const std::string& path) const;

  // The locked file (or, where the file system takes no lock, the file opened), for the
  // check that it still holds what was read from it; null where `path` no longer names
  // it: a program that saves by renaming a new file over the old one leaves the lock on
  // a file that is no longer there, a change whatever its bytes. On Windows the lock
  // holds no handle on the file and cannot tell: the file that `path` names is read
  // (ReadOnlyFile's failures), which while the lock is held is the one it locked unless
  // a program other than ours replaced it.
  std::unique_ptr<ReadOnlyFile> OpenLocked(const std::string& path) const;

 private:
  State state_ = State::NoFile;
  int error_ = 0;
  // The file opened for update, locked or not (POSIX systems), or the session's mutex
  // owned by this thread (Windows); kNoFile unless Held or Unsupported.
  NativeFile file_ = kNoFile;
  // How long the wait was bounded, for the timed-out refusal.
  std::chrono::milliseconds limit_{};
};

}  // namespace msg
