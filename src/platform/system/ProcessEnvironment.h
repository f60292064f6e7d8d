#pragma once

namespace qrvn::platform {

// Text recognition (tesseract) parallelises each page with OpenMP, and the conversion
// already runs one page per core: the two together oversubscribe the machine many times
// over (measured: a 10-page OCR run took four times longer). OpenMP reads its thread
// limit once, when the library loads, so a program that has not been given one restarts
// itself at once with OMP_THREAD_LIMIT=1. Call first thing in main(); returns normally
// when nothing needs to change or the restart is not possible.
void limitLibraryThreads(int argc, char** argv);

// Hands memory that the C library keeps after freeing back to the system; called when a
// run ends, so a long-lived window does not hold a run's peak. Does nothing where the C
// library has no such control.
void releaseFreeMemory();

}  // namespace qrvn::platform
