// What chronak-stamp is called where it names itself, and the codes it ends with.
#pragma once

namespace chronak::cli {

inline constexpr char kProgramName[] = "chronak-stamp";

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFileError = 1;  // a file could not be stamped: the run ended there
inline constexpr int kExitUsage = 2;      // bad arguments or a moment that cannot be stored

}  // namespace chronak::cli
