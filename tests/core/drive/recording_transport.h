#pragma once
// A transport for the drive tests: records every command as the transport got it and answers
// from a script (data put into the buffer, then the outcome), good with everything moved when
// the script is empty.

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

#include "core/drive/mmc_commands.h"
#include "core/drive/scsi_transport.h"

namespace voluminar::test {

struct RecordedCommand {
  TDeviceEntry entry;
  ScsiCommand command;
  std::vector<uint8_t> dataOut;  // what a data-out command carried
};

struct ScriptedReply {
  ScsiOutcome outcome;
  std::vector<uint8_t> data;  // written at the start of the buffer
  uint8_t pad = 0;            // fills the rest of the buffer: a drive's padding or stale bytes
};

inline ScsiOutcome Good(uint32_t transferred) {
  ScsiOutcome outcome;
  outcome.delivered = true;
  outcome.transferred = transferred;
  return outcome;
}

// A drive's refusal: CHECK CONDITION with fixed-format sense (response code `code`).
inline ScsiOutcome Refused(uint8_t key = 0x05, uint8_t asc = 0x24, uint8_t code = 0x70) {
  ScsiOutcome outcome;
  outcome.delivered = true;
  outcome.status = 0x02;
  outcome.sense[0] = code;
  outcome.sense[2] = key;
  outcome.sense[7] = 10;
  outcome.sense[12] = asc;
  return outcome;
}

inline ScsiOutcome CallFailed(int systemError = EIO) {
  ScsiOutcome outcome;
  outcome.systemError = systemError;
  return outcome;
}

inline ScsiOutcome NotOpened() {
  ScsiOutcome outcome;
  outcome.deviceOpened = false;
  outcome.systemError = ENOENT;
  return outcome;
}

class RecordingTransport : public ScsiTransport {
 public:
  explicit RecordingTransport(bool passThrough) : passThrough_(passThrough) {}

  bool PassThrough() const override { return passThrough_; }

  ScsiOutcome Execute(const TDeviceEntry& entry, const ScsiCommand& command) override {
    RecordedCommand recorded{entry, command, {}};
    if (command.direction == DataDirection::ToDrive && command.buffer != nullptr)
      recorded.dataOut.assign(command.buffer, command.buffer + command.transferLength);
    commands.push_back(std::move(recorded));
    if (replies.empty()) return Good(command.transferLength);
    ScriptedReply reply = std::move(replies.front());
    replies.pop_front();
    if (command.direction == DataDirection::FromDrive && command.buffer != nullptr) {
      const std::size_t put = std::min<std::size_t>(reply.data.size(), command.transferLength);
      if (put > 0) std::memcpy(command.buffer, reply.data.data(), put);
      std::fill(command.buffer + put, command.buffer + command.transferLength, reply.pad);
    }
    return reply.outcome;
  }

  bool ListDrives(TDeviceList&, bool) override { return false; }
  DeviceHandle OpenDevice(const TDeviceEntry&) override { return {}; }

  void Reply(ScsiOutcome outcome, std::vector<uint8_t> data = {}, uint8_t pad = 0) {
    replies.push_back({outcome, std::move(data), pad});
  }

  std::vector<RecordedCommand> commands;
  std::deque<ScriptedReply> replies;

 private:
  bool passThrough_;
};

// A pause that returns at once and adds up what it was asked to wait.
struct CountedPause {
  std::chrono::milliseconds total{0};
  std::vector<std::chrono::milliseconds> pauses;
  PauseFunction Function() {
    return [this](std::chrono::milliseconds duration) {
      total += duration;
      pauses.push_back(duration);
    };
  }
};

}  // namespace voluminar::test
