/*
 * Chooses and prepares the one transport that later commands go through. The ASPI branch only
 * loads its manager, while the pass-through branch first checks the access rights and then builds
 * an SgTransport and adds the emulated media to it. Both report a failure through the interaction
 * before they return nullptr.
 */
#include "core/drive/scsi_transport.h"

#include "core/drive/aspi_transport.h"
#include "core/drive/drive_messages.h"
#include "core/drive/emulated_drive.h"
#include "core/drive/optical_devices.h"
#include "core/drive/sg_transport.h"
#include "core/platform/interaction.h"

namespace voluminar {

std::unique_ptr<ScsiTransport> OpenTransport(bool useSpti, const TransportSettings& settings,
                                             Interaction& interaction) {
  if (!useSpti) {
    auto transport = AspiTransport::Load(settings.aspiManager, interaction);
    if (!transport) interaction.Error(kAspiManagerMissingMessage);
    return transport;
  }
  const OpticalDeviceDirs dirs;
  // One refusing device is enough to give up the whole transport, even if others would open.
  if (const OpticalAccess access = CheckOpticalAccess(ListOpticalDevices(dirs)); !access.allowed) {
    interaction.Error(OpticalAccessMessage(access.group, access.device));
    return nullptr;
  }
  auto transport = std::make_unique<SgTransport>(
      interaction,
      [](const std::string& medium) -> std::unique_ptr<ScsiDevice> { return EmulatedDrive::Open(medium); },
      dirs);
  // An exception from here leaves the function, and the half-filled transport is destroyed on the
  // way.
  for (const std::string& medium : settings.emulatedMedia) transport->AddEmulatedMedium(medium);
  return transport;
}

}  // namespace voluminar
