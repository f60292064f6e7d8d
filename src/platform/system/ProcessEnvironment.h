#pragma once

#include <string>

namespace qrvn::platform {

// Text recognition (tesseract) parallelises each page with OpenMP, and the conversion
// already runs one page per core: the two together oversubscribe the machine many times
// over (measured: a 10-page OCR run took four times longer). OpenMP reads its thread
// limit once, when the library loads, so a program that has not been given one restarts
// itself at once with OMP_THREAD_LIMIT=1. Call first thing in main(); returns normally
// when nothing needs to change or the restart is not possible.
void limitLibraryThreads(int argc, char** argv);

// Sets that thread limit for the programs this process runs, so that they need no restart:
// for a launcher that loads none of those libraries itself.
void setLibraryThreadLimit();

// The program `name` in the folder of the running executable; "" where that folder cannot
// be told.
std::string siblingProgram(const char* name);

// Keeps freed page-sized blocks (up to 32 MiB: a Letter page at 300 dpi in 24-bit colour)
// in the C library's heap for the next page instead of handing each back to the system and
// taking it again zeroed: page buffers come from the heap, not from a mapping of their own,
// and the heap's top is not trimmed below 128 MiB. Call first thing in main(), before any
// thread starts. Does nothing where the C library has no such control.
void keepPageBuffers();

// Hands memory that the C library keeps after freeing back to the system; called when a
// run ends, so a long-lived window does not hold a run's peak. Does nothing where the C
// library has no such control.
void releaseFreeMemory();

}  // namespace qrvn::platform
