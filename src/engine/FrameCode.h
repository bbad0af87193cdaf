// Code that every frame runs, kept together in one section of the executable. After an idle gap
// its lines are cold; the frame asks for all of them at once (PrefetchFrameCode) so the misses
// overlap instead of stalling the fetch one line after another, and they share few pages.
#pragma once

#if defined(__ELF__)
// A section named like an identifier gets __start_/__stop_ symbols from the linker.
#define TOLM_FRAME_CODE [[gnu::hot, gnu::section("tolm_frame_code")]]
#else
#define TOLM_FRAME_CODE [[gnu::hot]]
#endif

namespace Tolm {

// Asks for every line of the frame code into the second-level cache; it does not wait for them.
void PrefetchFrameCode();

}  // namespace Tolm
