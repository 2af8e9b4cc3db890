/*
 * A pipe each way joins the test to a forked child that takes the drive's lock. The child writes
 * one byte on whether it holds the lock, then blocks reading until the parent writes a byte or its
 * end of the pipe closes. The constructor waits for the first byte, and LetGo sends the second and
 * waits for the child to end.
 */
#include "support/drive_holder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "core/drive/drive_lock.h"

namespace voluminar::test {
namespace {

constexpr char kHeld = 'H';
constexpr char kNotTaken = 'N';

// End of file and read errors both come back as '\0', which equals neither kHeld nor kNotTaken, so
// a child that dies silently counts as a failure.
char ReadByte(int fd) {
  char byte = 0;
  ssize_t got = 0;
  do {
    got = ::read(fd, &byte, 1);
  } while (got < 0 && errno == EINTR);
  return got == 1 ? byte : '\0';
}

void WriteByte(int fd, char byte) {
  ssize_t put = 0;
  do {
    put = ::write(fd, &byte, 1);
  } while (put < 0 && errno == EINTR);
}

// The child: only system calls and _exit, nothing of the test framework.
[[noreturn]] void HoldUntilTold(const TDeviceEntry& drive, int report, int listen) {
  bool held = false;
  DriveLock lock;
  try {
    lock = DriveLock::Take(drive);
    held = lock.Held();
  } catch (...) {
  }
  WriteByte(report, held ? kHeld : kNotTaken);
  // The parent's word, or its end (the pipe closes), lets go.
  ReadByte(listen);
  ::_exit(held ? 0 : 1);
}

}  // namespace

TDeviceEntry DriveAt(DriveKind kind, const std::string& path) {
  TDeviceEntry entry;
  entry.Kind = kind;
  entry.DevicePath = path;
  return entry;
}

DriveHolder::DriveHolder(const TDeviceEntry& drive) {
  int toParent[2], toChild[2];
  if (::pipe(toParent) != 0 || ::pipe(toChild) != 0) {
    ADD_FAILURE() << "no pipe";
    return;
  }
  child_ = ::fork();
  if (child_ == 0) {
    ::close(toParent[0]);
    ::close(toChild[1]);
    HoldUntilTold(drive, toParent[1], toChild[0]);
  }
  ::close(toParent[1]);
  ::close(toChild[0]);
  tell_ = toChild[1];
  const char word = child_ > 0 ? ReadByte(toParent[0]) : '\0';
  ::close(toParent[0]);
  EXPECT_EQ(word, kHeld) << "the other process could not take " << drive.DevicePath;
}

void DriveHolder::LetGo() {
  // Both members go back to -1 once used, so the destructor can call this again after an explicit
  // LetGo without closing or waiting twice.
  if (tell_ >= 0) {
    WriteByte(tell_, 'G');
    ::close(tell_);
    tell_ = -1;
  }
  if (child_ > 0) {
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
  }
}

DriveHolder::~DriveHolder() { LetGo(); }

}  // namespace voluminar::test
