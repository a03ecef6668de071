// Shared by the fuzz targets. The readers take file names, so each input is
// first written to a scratch file of the process; log messages are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vlmfuzz {

// Installs no log and a session with the built-in drivers, once per process.
void Prepare();

// Writes the bytes to this process's scratch file with the given extension
// and returns its name.
std::wstring ScratchFile(const char* extension, const uint8_t* data, size_t size);

}  // namespace vlmfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
