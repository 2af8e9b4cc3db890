/*
 * Frees a node's UDF layout.
 */
#include "core/model/dir_rec.h"

#include "core/model/udf_file.h"

namespace voluminar {

// Defined here because deleting needs the complete type, which dir_rec.h only forward-declares.
void TUDFFileDeleter::operator()(TUDFFile* file) const { delete file; }

}  // namespace voluminar
