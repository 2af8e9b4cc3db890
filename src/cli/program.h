#pragma once
// The command line program's name and version, as help, messages and --version show them.

namespace voluminar::cli {

inline constexpr const char* kProgramName = "voluminar-cli";

#ifdef VOLUMINAR_VERSION
inline constexpr const char* kProgramVersion = VOLUMINAR_VERSION;
#else
inline constexpr const char* kProgramVersion = "0.1.0";
#endif

}  // namespace voluminar::cli
