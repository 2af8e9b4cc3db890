// The five ASPI entry points, the only names the library exports.

#include "aspi/aspi_adapters.h"
#include "core/drive/aspi_blocks.h"

#define VOLUMINAR_ASPI_EXPORT __attribute__((visibility("default")))

extern "C" {

VOLUMINAR_ASPI_EXPORT uint32_t SendASPI32Command(void* request) { return voluminar::aspi::Adapters().Send(request); }

VOLUMINAR_ASPI_EXPORT uint32_t GetASPI32SupportInfo() { return voluminar::aspi::Adapters().SupportInfo(); }

// Callers look these up; this manager has no buffers of its own to lend or translate.
VOLUMINAR_ASPI_EXPORT int GetASPI32Buffer(void*) { return 0; }
VOLUMINAR_ASPI_EXPORT int FreeASPI32Buffer(void*) { return 0; }
VOLUMINAR_ASPI_EXPORT int TranslateASPI32Address(uint32_t*, uint32_t*) { return 0; }
}
