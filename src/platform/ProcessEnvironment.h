#pragma once

namespace qrvn::platform {

// Text recognition (tesseract) parallelises each page with OpenMP, and the conversion
// already runs one page per core: the two together oversubscribe the machine many times
// over (measured: a 10-page OCR run took four times longer). OpenMP reads its thread
// limit once, when the library loads, so a program that has not been given one restarts
// itself at once with OMP_THREAD_LIMIT=1. Call first thing in main(); returns normally
// when nothing needs to change or the restart is not possible.
void limitLibraryThreads(int argc, char** argv);

// Every converted page passes through picture buffers of tens of megabytes. By default
// the C library maps each from the kernel and unmaps it when freed, so every page pays
// for fresh zeroed memory (a third of a conversion's time went to page faults). Keep
// freed buffers for reuse instead; releaseFreeMemory() hands them back after a run.
// Both do nothing where the C library has no such controls.
void keepLargeBuffers();
void releaseFreeMemory();

}  // namespace qrvn::platform
