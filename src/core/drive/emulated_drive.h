#pragma once
// The project's emulated MMC drive: a recorder whose medium is described by a small text file
// (see medium_file.h) and whose sectors live in the data file(s) that file names. It answers
// the commands the program sends as a real drive would, keeps the medium file and its data
// consistent after every command (a burned medium survives a restart; during a run of writes
// it holds the latest blocks in a buffer as a recorder does and the file counts the open
// track's blocks in steps; the next other command or the drive's end brings both up to
// date), and can be told to fail. A test write goes through the motions on simulated tracks
// held in memory and leaves the medium file as it was.

#include <memory>
#include <string>

#include "core/drive/scsi_device.h"

namespace voluminar {

class EmulatedDrive : public ScsiDevice {
 public:
  // Opens the drive whose medium file is mediumFile. Throws std::runtime_error saying why
  // when the file cannot be read or is not a medium file.
  static std::unique_ptr<EmulatedDrive> Open(const std::string& mediumFile);
  ~EmulatedDrive() override;

  ScsiOutcome Execute(const ScsiCommand& command) override;

 private:
  EmulatedDrive();
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace voluminar
