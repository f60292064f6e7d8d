#pragma once

#include <QImage>
#include <QSizeF>

namespace qrvn {

struct ConversionSnapshot;
struct InputState;

// What the conversion driver counts the pages in flight at against its memory budget (the
// default budget: defaultMemoryBudget, WorkerResources.h). Plain functions of their
// arguments; any thread.

// The bytes `picture` holds.
inline qint64 pictureBytes(const QImage& picture)
{
    return qint64(picture.sizeInBytes());
}

// The bytes a page of the loaded `input` is expected to take while it is acquired,
// resized and converted, before its picture exists: its picture plus one working copy
// (the renderer's bitmap beside its result, a stage's copy beside its source). A PDF page
// is taken to be the size of the first page (the loader's 72 dpi picture is its size in
// points) at the run's rendering resolution and zoom, in the renderer's pixels (a fax-coded
// page too is drawn so before it becomes bits): 24-bit where poppler's core renders, 32-bit
// where poppler-qt6 does, within the page limit and the renderer's pixel bound as it is
// drawn. Any other page is the size of the loader's picture. `points`: the PDF page's own
// size, when known, in place of the first page's.
qint64 estimatedPageBytes(const ConversionSnapshot& snapshot, const InputState& input,
                          QSizeF points = {});

}  // namespace qrvn
