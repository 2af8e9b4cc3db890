#include "core/model/dir_rec.h"

namespace voluminar {

// The UDF layout record is completed by the UDF writer; until then a node never owns one.
struct TUDFFile {};

void TUDFFileDeleter::operator()(TUDFFile* file) const { delete file; }

}  // namespace voluminar
