#include "integration/boot/serial_boot_code.h"

#include <cstdint>
#include <stdexcept>

namespace voluminar::test {
namespace {

constexpr std::size_t kCodeOffset = 0x3E;  // after the FAT12/16 BIOS parameter block

// Real-mode code, assembled by hand. The BIOS may enter with CS:IP 0000:7C3E or 07C0:003E,
// so jumps are relative and only DS:SI names an absolute address.
const uint8_t kCode[] = {
    0xFA,              // 3E  cli
    0x31, 0xC0,        // 3F  xor ax, ax
    0x8E, 0xD8,        // 41  mov ds, ax
    0xBE, 0x61, 0x7C,  // 43  mov si, 0x7C61          ; the text, right after this code (0x7C00 + 0x61)
    0xFC,              // 46  cld
    0xAC,              // 47  next: lodsb
    0x84, 0xC0,        // 48  test al, al
    0x74, 0x12,        // 4A  jz done (0x5E)
    0x88, 0xC4,        // 4C  mov ah, al
    0xBA, 0xFD, 0x03,  // 4E  wait: mov dx, 0x3FD    ; line status register of COM1
    0xEC,              // 51  in al, dx
    0xA8, 0x20,        // 52  test al, 0x20          ; transmitter holding register empty
    0x74, 0xF8,        // 54  jz wait (0x4E)
    0x88, 0xE0,        // 56  mov al, ah
    0xBA, 0xF8, 0x03,  // 58  mov dx, 0x3F8          ; data register of COM1
    0xEE,              // 5B  out dx, al
    0xEB, 0xE9,        // 5C  jmp next (0x47)
    0xF4,              // 5E  done: hlt
    0xEB, 0xFD,        // 5F  jmp done (0x5E)
};
static_assert(sizeof kCode == 0x61 - kCodeOffset, "the text must follow the code at 0x61");

}  // namespace

std::string WithSerialLineCode(std::string sector, const std::string& text) {
  const std::string line = text + "\r\n";
  const std::size_t textAt = kCodeOffset + sizeof kCode;
  if (sector.size() < 512 || textAt + line.size() + 1 > 510) throw std::invalid_argument("no room for the boot code");
  sector[0] = '\xEB';  // jmp short 0x3E
  sector[1] = static_cast<char>(kCodeOffset - 2);
  sector[2] = '\x90';
  sector.replace(kCodeOffset, sizeof kCode, reinterpret_cast<const char*>(kCode), sizeof kCode);
  sector.replace(textAt, line.size() + 1, line + '\0');
  sector[510] = '\x55';
  sector[511] = '\xAA';
  return sector;
}

}  // namespace voluminar::test
