// The suite's message boxes (the bound QuorMessage and QuorErrorMessage of
// PQUORMSG) called with texts written as UTF-8 in our sources. A null line
// stays null; an empty one is passed as an empty text.
#pragma once

#include <cstdint>

namespace app {

void quorMessage(const char* caption, const char* line1, const char* line2, const char* line3,
                 int32_t kind, uint8_t autoMousePos);

// libraryFile is "PQUORSTD.DLL" or "PQUORREG.DLL".
void quorErrorMessage(const char* libraryFile, int32_t code);

} // namespace app
