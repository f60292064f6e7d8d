#pragma once

#include <QtGlobal>

namespace qrvn::platform {

// What one helper process may take: its address space, and the wall-clock time each kind
// of request may last before the helper is taken for hung and killed. Times grow with the
// work a request asks for: a Letter page at 300 dpi may render for 60 s, a page of a
// quarter of that size for 30 s, and no request is cut short under 20 s. None waits longer
// than kCeilingMs, however many pixels it asks for: a small file that makes its reader loop
// on a huge page costs minutes, not days.
struct WorkerLimits
{
    static constexpr qint64 kDefaultMemoryBytes = qint64(2) * 1024 * 1024 * 1024;
    // What a helper takes besides the page it renders: its libraries and fonts, tesseract
    // and its language data, the pictures poppler decodes from a page, with room to spare
    // (a helper that rendered a Letter page at 300 dpi peaks at about 160 MiB).
    static constexpr qint64 kLibraryAllowance = qint64(1) << 30;
    // The least room for the page itself, whatever the budget: a Letter page at 600 dpi in
    // 32-bit pixels and one working copy of it.
    static constexpr qint64 kNormalPageBytes = qint64(256) << 20;
    // The longest any request may last, before the time scale: 5 minutes, where the largest
    // page a run draws (2^28 pixels) takes well under one.
    static constexpr int kCeilingMs = 5 * 60 * 1000;

    // The helper's address space (RLIMIT_AS); 0: no limit.
    qint64 memoryBytes = kDefaultMemoryBytes;
    // What of it the helper's libraries and data take; the rest is the room for the page.
    qint64 libraryBytes = kLibraryAllowance;
    // Every time limit is multiplied by this (at least 0.01).
    double timeScale = 1.0;

    bool operator==(const WorkerLimits& other) const = default;

    // The defaults, with the time scale from QRVN_WORKER_TIMEOUT_SCALE when that holds a
    // positive number (a slow machine may need more time; tests of hung helpers less).
    static WorkerLimits fromEnvironment();
    // The same, for the helpers of a run whose pages in flight may take `budgetBytes`: a
    // helper renders one page at a time, and the engine always lets one page go on however
    // large, so that page may take the whole budget. Its address space is the allowance
    // for the libraries and the budget, the budget counted as at least kNormalPageBytes:
    // the default budget of 1 GiB gives kDefaultMemoryBytes, a tiny one still a normal page.
    static WorkerLimits forMemoryBudget(qint64 budgetBytes);

    // The largest block of shared memory kept for the next rendering once its picture has
    // gone: one whose page, picture and working copy, fitted the budget (a dearer page ran
    // alone, and its block would stay beside the pages after it). 0: any.
    qint64 keptBlockBytes() const;
    // The most pixels of a picture the helper is given to recognise: the picture in shared
    // memory and tesseract's copies of it take up to kRecognitionBytesPerPixel a pixel of
    // the room for the page. 0: any (no memory limit).
    static constexpr qint64 kRecognitionBytesPerPixel = 16;
    qint64 recognitionPixels() const;

    // Milliseconds for the helper to start and greet.
    int startMs() const;
    // Opening a file of `fileBytes` bytes: 20 s, and 1 s more per 10 MiB.
    int openMs(qint64 fileBytes) const;
    // A rendering of `pixels` pixels, those it draws (a band's, not its page's): 20 s, and
    // 40 s more per Letter page at 300 dpi.
    int renderMs(qint64 pixels) const;
    // Recognising the text of a picture of `pixels` pixels (tesseract starts on the first
    // call): 60 s, and 60 s more per Letter page at 300 dpi.
    int recogniseMs(qint64 pixels) const;
    // Each of them at most kCeilingMs (times the scale).
    // Anything else: a page's size or text, unlocking, closing: 20 s.
    int requestMs() const;

private:
    // What the address space leaves for the page beyond the libraries (a little at least).
    qint64 pageRoom() const;
    // `ms` times the scale, at most the ceiling times the scale.
    int scaled(double ms) const;
};

}  // namespace qrvn::platform
