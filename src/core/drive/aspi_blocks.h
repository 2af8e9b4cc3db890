#pragma once
// The request blocks and entry points of an ASPI manager library as this program and the
// managers it loads agree on them on 64-bit Linux: the classic ASPI for Win32 fields and codes,
// little-endian, with every pointer field widened to 8 bytes and aligned to 8, so the fields
// behind a pointer move. The offsets are fixed below; a manager written against this header
// and a client built from it always see the same bytes.
//
// A manager may complete a request later, from a thread of its own: the client polls `status`
// until it leaves kAspiPending. Both sides touch `status` through std::atomic_ref (release when
// the manager stores the final status, acquire when the client reads it), and the manager
// writes every other field it fills before that store.

#include <cstddef>
#include <cstdint>

namespace voluminar {

// Request codes (byte 0 of every block).
constexpr uint8_t kAspiHostAdapterInquiry = 0x00;
constexpr uint8_t kAspiGetDeviceType = 0x01;
constexpr uint8_t kAspiExecuteScsi = 0x02;

// Request status (byte 1 of every block), and the status byte of GetASPI32SupportInfo.
constexpr uint8_t kAspiPending = 0x00;
constexpr uint8_t kAspiCompleted = 0x01;   // done without error; any other value failed
constexpr uint8_t kAspiAborted = 0x02;
constexpr uint8_t kAspiError = 0x04;       // the command ended with an error (see the statuses)
constexpr uint8_t kAspiInvalidAdapter = 0x81;
constexpr uint8_t kAspiInvalidRequest = 0xE0;
constexpr uint8_t kAspiNoAdapters = 0xE8;  // GetASPI32SupportInfo: no manager services

// Flags of an execute-SCSI request: the direction of the data.
constexpr uint8_t kAspiDataFromDrive = 0x08;
constexpr uint8_t kAspiDataToDrive = 0x10;

// Peripheral device type of an optical drive (get-device-type reply, INQUIRY byte 0).
constexpr uint8_t kAspiCdromDevice = 0x05;

// Sense bytes a client asks for and the room the block keeps for them.
constexpr uint8_t kAspiSenseLength = 14;
constexpr std::size_t kAspiSenseArea = 16;

// Execute one SCSI command (code 2).
struct AspiExecuteScsiBlock {
  uint8_t command = kAspiExecuteScsi;  //  0
  uint8_t status = kAspiPending;       //  1  written by the manager
  uint8_t hostAdapter = 0;             //  2
  uint8_t flags = 0;                   //  3  kAspiDataFromDrive / kAspiDataToDrive / 0
  uint32_t reserved1 = 0;              //  4
  uint8_t target = 0;                  //  8
  uint8_t lun = 0;                     //  9
  uint16_t reserved2 = 0;              // 10
  uint32_t bufferLength = 0;           // 12
  uint8_t* buffer = nullptr;           // 16  8 bytes; nullptr when bufferLength is 0
  uint8_t senseLength = 0;             // 24  kAspiSenseLength
  uint8_t cdbLength = 0;               // 25
  uint8_t hostAdapterStatus = 0;       // 26  written by the manager
  uint8_t targetStatus = 0;            // 27  written by the manager (SCSI status)
  uint32_t alignment = 0;              // 28  keeps the next pointer on 8
  void (*completion)() = nullptr;      // 32  8 bytes; completion is polled, never posted
  uint8_t reserved3[20] = {};          // 40
  uint8_t cdb[16] = {};                // 60
  uint8_t sense[kAspiSenseArea] = {};  // 76  written by the manager on a drive error
  uint32_t tail = 0;                   // 92  rounds the block to a multiple of 8
};

// Ask a host adapter who it is (code 0). A manager fills the fields from offset 8 on.
struct AspiHostAdapterInquiryBlock {
  uint8_t command = kAspiHostAdapterInquiry;  //  0
  uint8_t status = kAspiPending;              //  1
  uint8_t hostAdapter = 0;                    //  2
  uint8_t flags = 0;                          //  3
  uint32_t reserved1 = 0;                     //  4
  uint8_t adapterCount = 0;                   //  8
  uint8_t adapterScsiId = 0;                  //  9
  char managerId[16] = {};                    // 10
  char adapterId[16] = {};                    // 26
  uint8_t adapterUnique[16] = {};             // 42
  uint16_t reserved2 = 0;                     // 58
};

// Ask the type of the device at host adapter, target and LUN (code 1).
struct AspiGetDeviceTypeBlock {
  uint8_t command = kAspiGetDeviceType;  //  0
  uint8_t status = kAspiPending;         //  1
  uint8_t hostAdapter = 0;               //  2
  uint8_t flags = 0;                     //  3
  uint32_t reserved1 = 0;                //  4
  uint8_t target = 0;                    //  8
  uint8_t lun = 0;                       //  9
  uint8_t deviceType = 0;                // 10  written by the manager: 5 = CD-ROM device
  uint8_t reserved2 = 0;                 // 11
};

static_assert(sizeof(void*) == 8, "the ASPI block layout here is the 64-bit one");

static_assert(offsetof(AspiExecuteScsiBlock, status) == 1);
static_assert(offsetof(AspiExecuteScsiBlock, hostAdapter) == 2);
static_assert(offsetof(AspiExecuteScsiBlock, flags) == 3);
static_assert(offsetof(AspiExecuteScsiBlock, target) == 8);
static_assert(offsetof(AspiExecuteScsiBlock, lun) == 9);
static_assert(offsetof(AspiExecuteScsiBlock, bufferLength) == 12);
static_assert(offsetof(AspiExecuteScsiBlock, buffer) == 16);
static_assert(offsetof(AspiExecuteScsiBlock, senseLength) == 24);
static_assert(offsetof(AspiExecuteScsiBlock, cdbLength) == 25);
static_assert(offsetof(AspiExecuteScsiBlock, hostAdapterStatus) == 26);
static_assert(offsetof(AspiExecuteScsiBlock, targetStatus) == 27);
static_assert(offsetof(AspiExecuteScsiBlock, completion) == 32);
static_assert(offsetof(AspiExecuteScsiBlock, reserved3) == 40);
static_assert(offsetof(AspiExecuteScsiBlock, cdb) == 60);
static_assert(offsetof(AspiExecuteScsiBlock, sense) == 76);
static_assert(sizeof(AspiExecuteScsiBlock) == 96);

static_assert(offsetof(AspiHostAdapterInquiryBlock, adapterCount) == 8);
static_assert(offsetof(AspiHostAdapterInquiryBlock, managerId) == 10);
static_assert(offsetof(AspiHostAdapterInquiryBlock, adapterId) == 26);
static_assert(offsetof(AspiHostAdapterInquiryBlock, adapterUnique) == 42);
static_assert(sizeof(AspiHostAdapterInquiryBlock) == 60);

static_assert(offsetof(AspiGetDeviceTypeBlock, target) == 8);
static_assert(offsetof(AspiGetDeviceTypeBlock, lun) == 9);
static_assert(offsetof(AspiGetDeviceTypeBlock, deviceType) == 10);
static_assert(sizeof(AspiGetDeviceTypeBlock) == 12);

// The manager's entry points, exported with C linkage under exactly these names. Every request
// begins with the common bytes 0-3 (code, status, adapter, flags); the manager tells the block
// apart by its code.
//
// SendASPI32Command returns at once with the block's status at that moment (kAspiPending
// while the request still runs). GetASPI32SupportInfo returns the manager's state in bits
// 8-15 (kAspiCompleted = ready, kAspiNoAdapters otherwise) and the number of host adapters in
// bits 0-7. The three others belong to the classic interface; clients look them up but do
// not call them.
using SendAspi32CommandFunction = uint32_t (*)(void* request);
using GetAspi32SupportInfoFunction = uint32_t (*)();
using GetAspi32BufferFunction = int (*)(void* bufferRequest);
using FreeAspi32BufferFunction = int (*)(void* bufferRequest);
using TranslateAspi32AddressFunction = int (*)(uint32_t* path, uint32_t* deviceNode);

constexpr const char* kSendAspi32CommandName = "SendASPI32Command";
constexpr const char* kGetAspi32SupportInfoName = "GetASPI32SupportInfo";
constexpr const char* kGetAspi32BufferName = "GetASPI32Buffer";
constexpr const char* kFreeAspi32BufferName = "FreeASPI32Buffer";
constexpr const char* kTranslateAspi32AddressName = "TranslateASPI32Address";

}  // namespace voluminar

// Declarations a manager defines (a client finds them with dlsym instead of linking them).
extern "C" {
uint32_t SendASPI32Command(void* request);
uint32_t GetASPI32SupportInfo();
int GetASPI32Buffer(void* bufferRequest);
int FreeASPI32Buffer(void* bufferRequest);
int TranslateASPI32Address(uint32_t* path, uint32_t* deviceNode);
}
