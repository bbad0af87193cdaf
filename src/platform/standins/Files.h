// Small file helpers for the stand-ins' output files in the data folder.
#pragma once
#include <string>
#include <string_view>

namespace Tolm {

// Writes through a temporary file renamed over `path`, so a reader never sees half a file.
bool WriteFileAtomically(const std::string& path, std::string_view content, std::string& error);
// Appends one line and flushes it, so a crash loses at most the line being written.
bool AppendLine(const std::string& path, std::string_view line, std::string& error);
// The whole file, or false when it cannot be read or is larger than maxBytes.
bool ReadWholeFile(const std::string& path, size_t maxBytes, std::string& out, std::string& error);

}  // namespace Tolm
