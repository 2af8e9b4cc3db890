#pragma once
// Burns and erases on an emulated recorder: a medium file in a temporary folder, the drive
// facade over it (every command it sends recorded on the way), the log lines and gauge
// positions the burn gave, and images made here byte by byte.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/burn/burn_image.h"
#include "core/burn/burn_log.h"
#include "core/drive/byte_order.h"
#include "core/drive/cd_lib.h"
#include "core/drive/medium_create.h"
#include "core/drive/medium_file.h"
#include "core/writer/edc_ecc.h"
#include "support/image_fixtures.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

namespace voluminar::test {

namespace fs = std::filesystem;

struct LogLine {
  LogKind kind;
  std::string text;
  bool operator==(const LogLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const LogLine& line) {
  return out << (line.kind == LogKind::Error ? "error: " : "") << line.text;
}

class RecordingBurnLog : public BurnLog {
 public:
  void AddLog(LogKind kind, const std::string& text) override { lines.push_back({kind, text}); }
  std::vector<LogLine> lines;
};

// Runs a step each time window events are let through: the disc pulled mid-burn, a click on Cancel.
class HookedInteraction : public ScriptedInteraction {
 public:
  void ProcessEvents() override {
    ScriptedInteraction::ProcessEvents();
    if (onPump) onPump(eventPumps);
  }
  std::function<void(long)> onPump;
};

struct SentCommand {
  std::array<uint8_t, 16> cdb{};
  uint32_t transferLength = 0;
  std::vector<uint8_t> dataOut;  // the parameters of a MODE SELECT
  uint8_t Opcode() const { return cdb[0]; }
};

// Passes everything to the transport the facade would have opened, noting each command.
class SpyTransport : public ScsiTransport {
 public:
  SpyTransport(std::unique_ptr<ScsiTransport> inner, std::vector<SentCommand>& sent)
      : inner_(std::move(inner)), sent_(sent) {}
  bool PassThrough() const override { return inner_->PassThrough(); }
  ScsiOutcome Execute(const TDeviceEntry& entry, const ScsiCommand& command) override {
    SentCommand noted;
    std::memcpy(noted.cdb.data(), command.cdb.data(), std::min(noted.cdb.size(), command.cdb.size()));
    noted.transferLength = command.transferLength;
    if (command.cdb[0] == 0x55 && command.buffer != nullptr)
      noted.dataOut.assign(command.buffer, command.buffer + command.transferLength);
    sent_.push_back(std::move(noted));
    return inner_->Execute(entry, command);
  }
  bool ListDrives(TDeviceList& list, bool writersOnly) override { return inner_->ListDrives(list, writersOnly); }
  DeviceHandle OpenDevice(const TDeviceEntry& entry) override { return inner_->OpenDevice(entry); }

 private:
  std::unique_ptr<ScsiTransport> inner_;
  std::vector<SentCommand>& sent_;
};

class BurnFixture : public ::testing::Test {
 protected:
  // A fresh drive facade on the medium; the pause returns at once and is added up.
  void Open() {
    lib_.reset();
    TransportSettings settings;
    settings.emulatedMedia = {medium_};
    auto opener = [this](bool useSpti, const TransportSettings& s, Interaction& i) -> std::unique_ptr<ScsiTransport> {
      std::unique_ptr<ScsiTransport> inner = OpenTransport(useSpti, s, i);
      if (!inner) return nullptr;
      return std::make_unique<SpyTransport>(std::move(inner), sent_);
    };
    lib_ = std::make_unique<TCDLib>(interaction_, settings, opener,
                                    [this](std::chrono::milliseconds d) { paused_ += d; });
    ASSERT_TRUE(lib_->Initialize());
    lib_->ListDevices(false);
    for (uint8_t i = 0; i < lib_->Devices().Count; ++i)
      if (lib_->Devices().Entries[i].DevicePath == medium_) lib_->SelectDevice(&lib_->Devices().Entries[i]);
    ASSERT_NE(lib_->Current(), nullptr);
    lib_->SetBurnLog(&log_);
  }

  void Insert(const Medium& medium) {
    WriteMediumFile(medium_, medium);
    Open();
  }
  void InsertBlank(MediumType type, uint32_t capacity = 0) { Insert(MakeBlankMedium(type, capacity)); }
  // A rewritable disc holding the iso, closed.
  void InsertWrittenCdRw(const fs::path& iso) {
    Medium m = MakePressedMedium(medium_, iso.string(), MediumType::CdRom);
    m.type = MediumType::CdRw;
    m.capacity = DefaultCapacity(MediumType::CdRw);
    Insert(m);
  }
  void EditMedium(const std::function<void(Medium&)>& edit) {
    Medium m = Disc();
    edit(m);
    WriteMediumFile(medium_, m);
  }

  bool Burn(const fs::path& image, BurnOptions options = {}) {
    sent_.clear();
    return lib_->BurnImage(image.string(), gauge_, options);
  }

  Medium Disc() const { return ReadMediumFile(medium_); }
  // The sectors the drive recorded, 2352 bytes each from LBA 0 on.
  std::string Recorded() const { return ReadFileBytes(medium_ + ".sectors"); }
  std::string RecordedSector(uint32_t lba) const { return Recorded().substr(std::size_t{lba} * kRawSectorSize, kRawSectorSize); }

  std::vector<SentCommand> Sent(uint8_t opcode) const {
    std::vector<SentCommand> found;
    for (const SentCommand& c : sent_)
      if (c.Opcode() == opcode) found.push_back(c);
    return found;
  }
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> texts;
    for (const LogLine& line : log_.lines) texts.push_back(line.text);
    return texts;
  }
  // The tray as the burn left it: open or closed, and not held.
  void ExpectTrayLetGo(bool open) {
    const Medium m = Disc();
    EXPECT_FALSE(m.locked) << "the tray is unlocked on the way out";
    EXPECT_EQ(m.trayOpen, open);
  }

  fs::path Image(const std::string& name, const std::string& bytes) {
    const fs::path file = tree_.Path() / name;
    WriteFileBytes(file, bytes);
    return file;
  }
  fs::path Sheet(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return Image(name, text);
  }

  TempTree tree_;
  std::string medium_ = (tree_.Path() / "disc.medium").string();
  HookedInteraction interaction_;
  RecordingBurnLog log_;
  RecordingGauge gauge_;
  std::vector<SentCommand> sent_;
  std::chrono::milliseconds paused_{0};
  std::unique_ptr<TCDLib> lib_;
};

// Bytes no two sectors share: the sector number and the position in it both show.
inline std::string Pattern(std::size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 2048 * 7 + seed * 29) & 0xFF);
  return bytes;
}

// count raw Mode 2 sectors: header, sub-header with the sub-mode, then the pattern.
inline std::string Mode2Sectors(uint32_t count, uint8_t subMode, uint32_t seed) {
  std::string sectors = Pattern(std::size_t{count} * kRawSectorSize, seed);
  for (uint32_t i = 0; i < count; ++i) {
    auto* sector = reinterpret_cast<uint8_t*>(sectors.data() + std::size_t{i} * kRawSectorSize);
    WriteSyncAndHeader(sector, i, 2);
    const uint8_t subHeader[4] = {0, 0, subMode, 0};
    std::memcpy(sector + 16, subHeader, 4);
    std::memcpy(sector + 20, subHeader, 4);
  }
  return sectors;
}

// count raw Mode 2 sectors as an XA track holds them, each with its own error codes: Form 1
// data sectors, every third one ending a record, and between them Form 2 video sectors.
inline std::string MixedFormSectors(uint32_t count, uint32_t seed) {
  std::string sectors = Pattern(std::size_t{count} * kRawSectorSize, seed);
  for (uint32_t i = 0; i < count; ++i) {
    auto* sector = reinterpret_cast<uint8_t*>(sectors.data() + std::size_t{i} * kRawSectorSize);
    WriteSyncAndHeader(sector, i, 2);
    const bool form2 = i % 3 == 1;
    const uint8_t subHeader[4] = {1, 0, static_cast<uint8_t>(form2 ? 0x62 : i % 3 == 2 ? 0x89 : 0x08), 0};
    std::memcpy(sector + 16, subHeader, 4);
    std::memcpy(sector + 20, subHeader, 4);
    if (form2) {
      const uint32_t edc = EdcUpdate(sector + 16, 2332);
      for (int b = 0; b < 4; ++b) sector[2348 + b] = static_cast<uint8_t>(edc >> (8 * b));
      continue;
    }
    ComputeEdc(sector, 2);
    uint8_t header[4];
    std::memcpy(header, sector + 12, 4);
    std::memset(sector + 12, 0, 4);  // Form 1 parity is taken over a zero header
    ComputeEcc(sector);
    std::memcpy(sector + 12, header, 4);
  }
  return sectors;
}

// count raw Mode 1 sectors of the user data blocks (addresses from firstLba).
inline std::string Mode1Sectors(const std::string& blocks, uint32_t firstLba = 0) {
  const std::size_t count = blocks.size() / kUserDataSize;
  std::string sectors(count * kRawSectorSize, '\0');
  for (std::size_t i = 0; i < count; ++i)
    MakeMode1Sector(reinterpret_cast<uint8_t*>(sectors.data() + i * kRawSectorSize), static_cast<uint32_t>(firstLba + i),
                    reinterpret_cast<const uint8_t*>(blocks.data() + i * kUserDataSize));
  return sectors;
}

inline std::string TrackNumberText(int number) { return (number < 10 ? "0" : "") + std::to_string(number); }

}  // namespace voluminar::test
