// A lock that another holds is waited for as LockWait says: quiet at first, then told
// once, given up at its limit or when the caller stops it, and taken once let go; a
// lock that cannot be taken says why.
#include "msgcore/platform/FileLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "msgcore/error/MsgError.h"
#include "support/TestFiles.h"

using msg::ErrorKind;
using msg::FileLock;
using namespace std::chrono_literals;

namespace {

// The lock held by another thread of this process, as another of our programs would
// hold it, until Release.
class HeldElsewhere {
 public:
  explicit HeldElsewhere(const std::string& path)
      : thread_([this, path] {
          FileLock lock(path);
          std::unique_lock<std::mutex> guard(mutex_);
          held_ = lock.held();
          ready_ = true;
          changed_.notify_all();
          changed_.wait(guard, [this] { return released_; });
        }) {
    std::unique_lock<std::mutex> guard(mutex_);
    changed_.wait(guard, [this] { return ready_; });
  }
  HeldElsewhere(const HeldElsewhere&) = delete;
  HeldElsewhere& operator=(const HeldElsewhere&) = delete;
  ~HeldElsewhere() {
    Release();
    thread_.join();
  }
  bool held() const { return held_; }
  void Release() {
    const std::lock_guard<std::mutex> guard(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  bool held_ = false;
  bool released_ = false;
  std::thread thread_;
};

// What a wait told.
struct Told {
  std::vector<msg::MsgError> notes;
  int waited = 0;
  int polls = 0;
};

msg::LockWait Telling(Told& told, std::chrono::milliseconds limit, bool stop = false) {
  msg::LockWait wait;
  wait.limit = limit;
  wait.quietFor = 100ms;
  wait.waiting = [&told](const msg::MsgError& note) { told.notes.push_back(note); };
  wait.keepWaiting = [&told, stop] {
    ++told.polls;
    return !stop;
  };
  wait.waited = [&told] { ++told.waited; };
  return wait;
}

TEST(FileLock, WaitIsToldOnceAndEndsAtItsLimit) {
  msgtest::TempDir dir;
  const std::string path = dir.File("f.msg");
  msgtest::WriteFile(path, {1});
  HeldElsewhere other(path);
  ASSERT_TRUE(other.held());

  Told told;
  const auto start = std::chrono::steady_clock::now();
  const FileLock lock(path, Telling(told, 1000ms));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(lock.state(), FileLock::State::TimedOut);
  EXPECT_GE(took, 1000ms);
  ASSERT_EQ(told.notes.size(), 1u);
  EXPECT_EQ(told.notes[0].kind(), ErrorKind::LockWaiting);
  EXPECT_EQ(told.notes[0].details().path, path);
  EXPECT_EQ(told.notes[0].details().have, 1u);  // the limit, in whole seconds
  EXPECT_EQ(told.waited, 1);
  const std::optional<msg::MsgError> refusal = lock.Refusal(path);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->kind(), ErrorKind::LockTimedOut);
  EXPECT_EQ(refusal->details().have, 1u);
}

TEST(FileLock, StoppedWaitIsCancelled) {
  msgtest::TempDir dir;
  const std::string path = dir.File("f.msg");
  msgtest::WriteFile(path, {1});
  HeldElsewhere other(path);
  Told told;
  const FileLock lock(path, Telling(told, 10s, true));
  EXPECT_EQ(lock.state(), FileLock::State::Cancelled);
  EXPECT_EQ(told.polls, 1);  // stopped at the first poll after the note
  EXPECT_EQ(told.notes.size(), 1u);
  EXPECT_EQ(told.waited, 1);
  EXPECT_EQ(lock.Refusal(path)->kind(), ErrorKind::LockCancelled);
}

TEST(FileLock, LockLetGoIsTakenAndAQuickOneIsNotTold) {
  msgtest::TempDir dir;
  const std::string path = dir.File("f.msg");
  msgtest::WriteFile(path, {1});
  {
    HeldElsewhere other(path);
    Told told;
    msg::LockWait wait = Telling(told, 10s);
    // Let go once the wait is told, whatever the machine's pace.
    wait.waiting = [&](const msg::MsgError& note) {
      told.notes.push_back(note);
      other.Release();
    };
    const FileLock lock(path, wait);
    EXPECT_TRUE(lock.held());
    EXPECT_FALSE(lock.Refusal(path).has_value());
    EXPECT_EQ(told.notes.size(), 1u);
    EXPECT_EQ(told.waited, 1);
  }
  Told told;
  const FileLock free(path, Telling(told, 10s));
  EXPECT_TRUE(free.held());
  EXPECT_TRUE(told.notes.empty());
  EXPECT_EQ(told.waited, 0);
}

TEST(FileLock, FileThatCannotBeLockedSaysWhy) {
  msgtest::TempDir dir;
  const FileLock missing(dir.File("missing.msg"));
  EXPECT_EQ(missing.state(), FileLock::State::NoFile);
  const std::optional<msg::MsgError> why = missing.Refusal(dir.File("missing.msg"));
  ASSERT_TRUE(why.has_value());
  EXPECT_EQ(why->kind(), ErrorKind::CannotWrite);
  EXPECT_EQ(why->details().systemError, ENOENT);

  const FileLock folder(dir.path().string());
  EXPECT_EQ(folder.Refusal(dir.path().string())->kind(), ErrorKind::CannotWrite);
  EXPECT_NE(folder.error(), 0);

  const FileLock none("");
  EXPECT_STREQ(none.Refusal("")->what(), "无法写入文件");
}

}  // namespace
