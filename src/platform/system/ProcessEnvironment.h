#pragma once

namespace qrvn::platform {

// Text recognition (tesseract) parallelises each page with OpenMP, and the conversion
// already runs one page per core: the two together oversubscribe the machine many times
// over (measured: a 10-page OCR run took four times longer). OpenMP reads its thread limit
// (OMP_THREAD_LIMIT) once, as its library loads, so the limit is set for the programs this
// process starts: the helpers, where recognition runs, load with it. Every program calls
// this first thing in main(), before it starts a child; a limit the user set is kept. This
// process's own OpenMP libraries have read their environment already: the one of them that
// runs here (GraphicsMagick) is held to one thread a call (Rgb48Rewriter).
void setLibraryThreadLimit();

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
