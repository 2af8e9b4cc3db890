// The same MMC commands through both transports to the project's emulated drive: directly
// beside the pass-through, and through the shipped ASPI manager loaded with dlopen. Both must
// see the same disc.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "core/drive/medium_create.h"
#include "core/drive/medium_file.h"
#include "core/drive/mmc_commands.h"
#include "core/drive/scsi_transport.h"
#include "support/run_command.h"
#include "support/scripted_interaction.h"
#include "support/temp_tree.h"

#ifndef VOLUMINAR_ASPI_LIBRARY
#error "the build says where libvoluminar-aspi.so is"
#endif

namespace voluminar {
namespace {

namespace fs = std::filesystem;
using test::ScriptedInteraction;

// What a short session with the disc's drive found, in one comparable text.
std::string Session(ScsiTransport& transport, Interaction& interaction) {
  std::ostringstream found;
  MmcContext ctx{transport, interaction};
  TDeviceList list;
  found << "listed " << transport.ListDrives(list, false) << " " << int(list.Count) << "\n";
  // With no drive listed, Entries[0] would describe nothing, so the session ends with the "listed"
  // line alone as its text.
  if (list.Count == 0) return found.str();
  const TDeviceEntry& drive = list.Entries[0];
  found << "name " << DeviceDisplayName(drive) << " caps " << int(drive.WriteCaps) << "\n";
  found << "ready " << TestUnitReady(ctx, drive) << " profile " << GetProfile(ctx, drive) << "\n";
  uint32_t lastLba = 0, blockLength = 0;
  found << "capacity " << CDROMCapacity(ctx, drive, lastLba, blockLength) << " " << lastLba << " " << blockLength << "\n";
  // Both this buffer and the disc information below start as zeros, so a refused read prints zeros
  // and the two sessions stay comparable.
  std::vector<uint8_t> toc(kTocLength);
  const bool tocRead = ReadTOC(ctx, drive, toc, 0);
  // Bytes 2 and 3 are the first and last track numbers. The first descriptor starts at byte 4,
  // which puts its minute, second and frame at bytes 9 to 11. Block 0 reads as 0:2:0 because MSF
  // addresses start 150 frames early.
  found << "toc " << tocRead << " tracks " << int(toc[2]) << "-" << int(toc[3]) << " first at "
        << int(toc[9]) << ":" << int(toc[10]) << ":" << int(toc[11]) << "\n";
  std::array<uint8_t, kDiscInformationLength> info{};
  const bool infoRead = ReadDiscInformation(ctx, drive, info);
  // The low two bits of byte 2 are the disc status; 2 means a complete disc.
  found << "disc " << infoRead << " status " << int(info[2] & 0x03) << "\n";

  // The handle goes into a copy, so the listed entry stays as it was. The DeviceHandle object
  // remains in scope until both reads below are done.
  TDeviceEntry reader = drive;
  DeviceHandle handle = transport.OpenDevice(reader);
  reader.Handle = handle.Value();
  std::vector<uint8_t> sector(2048);
  // Sector 16 holds the ISO 9660 primary volume descriptor: "CD001" from byte 1 and the volume
  // name from byte 40, padded with spaces. Eleven characters of BOTH_WAYS therefore end in two
  // spaces.
  const bool read = Read10(ctx, reader, sector, 16, 1);
  found << "pvd " << read << " " << std::string(reinterpret_cast<char*>(&sector[1]), 5) << " "
        << std::string(reinterpret_cast<char*>(&sector[40]), 11) << "\n";
  // The capacity reply names the last block that exists, so the one after it is the first that a
  // read must refuse.
  const bool beyond = Read10(ctx, reader, sector, lastLba + 1, 1);
  found << "beyond " << beyond << "\n";
  return found.str();
}

TEST(BothTransports, SeeTheSameEmulatedDisc) {
  test::TempTree tree;
  tree.File("content/readme.txt", "on the emulated disc\n");
  const fs::path iso = tree.Path() / "disc.iso";
  const test::CommandResult made = test::RunCommand({"xorriso", "-as", "mkisofs", "-quiet", "-V", "BOTH_WAYS", "-o",
                                                     iso.string(), (tree.Path() / "content").string()});
  ASSERT_EQ(made.exitCode, 0) << made.Describe();
  const std::string medium = (tree.Path() / "disc.medium").string();
  WriteMediumFile(medium, MakePressedMedium(medium, iso.string(), std::nullopt));
  // The drive reports its last address, not a count, which is why the expected capacity further
  // down is blocks - 1.
  const uint32_t blocks = static_cast<uint32_t>(fs::file_size(iso) / 2048);

  ScriptedInteraction interaction;
  TransportSettings settings;
  settings.emulatedMedia = {medium};
  std::unique_ptr<ScsiTransport> passThrough = OpenTransport(true, settings, interaction);
  ASSERT_NE(passThrough, nullptr);
  const std::string direct = Session(*passThrough, interaction);

  // A manager of its own (a copy of the library), so the media it serves are ours.
  const fs::path manager = tree.Path() / "libaspi-copy.so";
  fs::copy_file(VOLUMINAR_ASPI_LIBRARY, manager);
  ::setenv("VOLUMINAR_EMULATED", medium.c_str(), 1);
  settings.aspiManager = manager.string();
  std::unique_ptr<ScsiTransport> aspi = OpenTransport(false, settings, interaction);
  ASSERT_NE(aspi, nullptr);
  // The manager reads the list when first asked.
  const std::string throughManager = Session(*aspi, interaction);
  ::unsetenv("VOLUMINAR_EMULATED");

  // Equality alone would also hold if both sessions failed in the same way, so the facts below pin
  // down what the direct one found, and through this line the other one too.
  EXPECT_EQ(direct, throughManager);
  for (const std::string& fact :
       {std::string("listed 1 1\n"), std::string("ready 1 profile 6\n"),  // CD-ROM
        "capacity 1 " + std::to_string(blocks - 1) + " 2048\n", std::string("toc 1 tracks 1-1 first at 0:2:0\n"),
        std::string("disc 1 status 2\n"), std::string("pvd 1 CD001 BOTH_WAYS  \n"), std::string("beyond 0\n")})
    EXPECT_NE(direct.find(fact), std::string::npos) << fact << "in\n" << direct;
  EXPECT_TRUE(interaction.boxes.empty());
}

}  // namespace
}  // namespace voluminar
