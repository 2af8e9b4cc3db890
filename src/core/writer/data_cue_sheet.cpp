#include "core/writer/data_cue_sheet.h"

#include "core/writer/output_file.h"

namespace voluminar {

void WriteDataCueSheet(const std::string& cueName, const std::string& dataFileName) {
  const auto slash = dataFileName.find_last_of('/');
  const std::string name = slash == std::string::npos ? dataFileName : dataFileName.substr(slash + 1);
  // Cue keywords are upper case in every reader's grammar.
  const std::string sheet = "FILE \"" + name + "\" BINARY\r\n"
                            "REM SESSION 01\r\n"
                            "    TRACK 01 MODE1/2048\r\n"
                            "        INDEX 01 00:00:00\r\n";
  OutputFile cue(cueName);
  cue.Write(sheet.data(), sheet.size());
  cue.Close();
}

}  // namespace voluminar
