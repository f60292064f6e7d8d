#pragma once

#include "engine/context/ConversionChoices.h"

#include <QString>

namespace qrvn {

class ControlModel;

// The run parameters of the hot-folder worker, copied from the "PDF to TIFF Automator"
// page at a press of its Start/Stop button whose checks pass. A value type: the worker
// reads the latest copy the controller hands it, under the controller's lock.
struct AutomatorSnapshot
{
    QString ahotfolder;           // the hot folder, ending in "/"
    QString asavein;              // the TIFF files' folder; the hot folder when the field is empty
    QString adpi;                 // the resolution caption, "72" to "2400"
    QString atiffcompression;     // the compression caption, trimmed
    qint64 aquality = 0;          // JPEG quality, from the field's text
    bool a48bitcolor = false;     // rewrite every finished TIFF as 48-bit colour
    bool asplit = false;          // one TIFF per page
    qint64 aafterprocessing = 0;  // 0 delete the PDF, 1 move it
    QString amovefolder;          // the move-in folder, ending in "/"

    static AutomatorSnapshot fromControls(const ControlModel& controls);
    // The compression atiffcompression names, read as the conversion reads its own popup:
    // case ignored, any other text None.
    TiffCompression compression() const { return tiffCompressionOf(atiffcompression); }
    // Its code, as the TIFF writer takes it: None 1, Packbits 32773, LZW 5, CCITT G3 3,
    // CCITT G4 4, JPEG 7, Deflate 8, CCITT RLE 2, LZW Grayscale 55.
    qint64 compressionCode() const { return tiffCompressionCode(compression()); }
};

}  // namespace qrvn
