#pragma once
// Where one node's UDF structures lie, made afresh by every save that writes UDF.

#include <cstdint>

#include "core/model/dir_rec.h"

namespace voluminar {

struct TUDFFile {
  uint32_t DataBlock = 0;   // partition block of a directory's identifiers, or of a file's data
  uint64_t DataSize = 0;    // bytes of that data
  uint32_t EntryBlock = 0;  // partition block of the file entry
  TDynaByteArray Identifier;  // the name as UDF d-characters, compression ID first
};

}  // namespace voluminar
