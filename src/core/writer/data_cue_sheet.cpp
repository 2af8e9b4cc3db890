#include "core/writer/data_cue_sheet.h"

namespace voluminar {

std::string DataCueSheet(const std::string& dataFileName, const std::string& mode) {
  const auto slash = dataFileName.find_last_of('/');
  const std::string name = slash == std::string::npos ? dataFileName : dataFileName.substr(slash + 1);
  // Cue keywords are upper case in every reader's grammar.
  return "FILE \"" + name + "\" BINARY\r\n"
         "REM SESSION 01\r\n"
         "    TRACK 01 " + mode + "\r\n"
         "        INDEX 01 00:00:00\r\n";
}

}  // namespace voluminar
