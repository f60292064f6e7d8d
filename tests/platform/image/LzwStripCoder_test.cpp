/*
 * Holds the strip coder to libtiff in two ways. Short strips must come out as the very bytes
 * libtiff's coder makes, while long ones only have to decode through libtiff to the input without
 * a message. libtiff works on a MemoryFile through client callbacks: each helper writes a
 * one-strip file, closes it so that all of it reaches memory, and opens the same bytes again for
 * reading. Inputs come from seeded generators, so a failure repeats.
 */
#include "platform/image/LzwStripCoder.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <random>
#include <vector>

namespace qrvn::platform {
namespace {

using Bytes = std::vector<unsigned char>;

// The standard fixes the sequence of std::mt19937, so a seed gives the same bytes on every
// platform.
Bytes noise(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(random());
    return bytes;
}

// Runs of random bytes and lengths (1 to `longest`), as on a page of text or drawings.
Bytes runs(size_t size, unsigned seed, int longest)
{
    std::mt19937 random(seed);
    Bytes bytes;
    while (bytes.size() < size) {
        // On average three draws in four give 0xFF and the fourth a random byte, so white runs
        // dominate and often join up.
        const auto value = static_cast<unsigned char>(random() % 4 ? 0xFF : random());
        // `longest` must be at least 1, as it is a divisor: 40 gives lengths 1 to 40.
        bytes.insert(bytes.end(), 1 + random() % longest, value);
    }
    bytes.resize(size);
    return bytes;
}

// `period` must not be empty, and its last copy may be partial: 9999 bytes of a 12-byte period are
// 833 copies and 3 bytes.
Bytes pattern(size_t size, const Bytes& period)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = period[i % period.size()];
    return bytes;
}

// Feeds the strip in pieces of `piece` bytes, the last one shorter: 9999 bytes by 4096 go in as
// 4096, 4096 and 1807. A `piece` of 0 would loop for ever.
Bytes coded(const Bytes& bytes, size_t piece)
{
    LzwStripCoder coder;
    coder.beginStrip();
    for (size_t at = 0; at < bytes.size(); at += piece)
        coder.add(bytes.data() + at, std::min(piece, bytes.size() - at));
    coder.endStrip();
    return Bytes(coder.data(), coder.data() + coder.size());
}

// A return of 1 tells libtiff the message is dealt with, so its global handlers do not print it as
// well.
int countMessage(TIFF*, void* count, const char*, const char*, va_list)
{
    ++*static_cast<int*>(count);
    return 1;
}

// A TIFF file held in memory, for libtiff's client I/O: thousands of small files cost
// nothing on any file system.
struct MemoryFile
{
    Bytes bytes;
    toff_t at = 0;

    static MemoryFile& of(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }
    static tmsize_t read(thandle_t h, void* buffer, tmsize_t size)
    {
        MemoryFile& f = of(h);
        // The test of `at` comes first because the subtraction is unsigned and would wrap past the
        // end. With 100 bytes and `at` 90, a request for 16 gives 10.
        const size_t n = f.at < f.bytes.size() ? std::min(size_t(size), f.bytes.size() - f.at) : 0;
        std::memcpy(buffer, f.bytes.data() + f.at, n);
        f.at += n;
        return tmsize_t(n);
    }
    static tmsize_t write(thandle_t h, void* buffer, tmsize_t size)
    {
        MemoryFile& f = of(h);
        // Grows only when the write passes the end, since libtiff also goes back to overwrite
        // bytes such as the directory offset in the header.
        if (f.bytes.size() < f.at + size_t(size))
            f.bytes.resize(f.at + size_t(size));
        std::memcpy(f.bytes.data() + f.at, buffer, size_t(size));
        f.at += size_t(size);
        return size;
    }
    static toff_t seek(thandle_t h, toff_t offset, int whence)
    {
        MemoryFile& f = of(h);
        // toff_t is unsigned: a negative offset arrives as a huge value, and the sum wraps round
        // to the right position.
        f.at = whence == SEEK_SET   ? offset
               : whence == SEEK_CUR ? f.at + offset
                                    : f.bytes.size() + offset;
        return f.at;
    }
    static int close(thandle_t) { return 0; }
    static toff_t size(thandle_t h) { return of(h).bytes.size(); }
};

// A one-row, one-strip 8-bit gray TIFF of `width` pixels in `file`, LZW, no predictor.
TIFF* openStrip(MemoryFile& file, const char* mode, uint32_t width, int* messages)
{
    // Writing left the position elsewhere, and the header is read from the start.
    file.at = 0;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, countMessage, messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, countMessage, messages);
    TIFF* tif = TIFFClientOpenExt("strip", mode, &file, MemoryFile::read, MemoryFile::write,
                                  MemoryFile::seek, MemoryFile::close, MemoryFile::size, nullptr,
                                  nullptr, options);
    // libtiff has copied the options by now, but it keeps the `messages` pointer, so the counter
    // must outlive the TIFF.
    TIFFOpenOptionsFree(options);
    // Reading takes the tags from the file, which is why callers pass a width of 0 with "r".
    if (tif && mode[0] == 'w') {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1u);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    }
    return tif;
}

// The strip libtiff's own coder makes of `bytes`.
Bytes libtiffCoded(const Bytes& bytes)
{
    MemoryFile file;
    int messages = 0;
    TIFF* tif = openStrip(file, "w", uint32_t(bytes.size()), &messages);
    if (!tif)
        return {};
    Bytes copy = bytes;  // libtiff codes in place
    TIFFWriteEncodedStrip(tif, 0, copy.data(), tmsize_t(copy.size()));
    TIFFClose(tif);
    tif = openStrip(file, "r", 0, &messages);
    if (!tif)
        return {};
    // Room for the worst case: codes are at most 12 bits for a byte of input, with the few clear
    // and end codes on top.
    Bytes strip(bytes.size() * 2 + 16);
    const tmsize_t size = TIFFReadRawStrip(tif, 0, strip.data(), tmsize_t(strip.size()));
    TIFFClose(tif);
    // An error is -1, which as a size_t would be a huge size.
    strip.resize(size > 0 ? size_t(size) : 0);
    return strip;
}

// `strip` as libtiff's decoder reads it back for `size` bytes; `messages` counts what it
// complained of.
Bytes libtiffDecoded(const Bytes& strip, size_t size, int& messages)
{
    MemoryFile file;
    messages = 0;
    TIFF* tif = openStrip(file, "w", uint32_t(size), &messages);
    if (!tif)
        return {};
    Bytes copy = strip;
    TIFFWriteRawStrip(tif, 0, copy.data(), tmsize_t(copy.size()));
    TIFFClose(tif);
    tif = openStrip(file, "r", 0, &messages);
    if (!tif)
        return {};
    Bytes decoded(size);
    const tmsize_t read = TIFFReadEncodedStrip(tif, 0, decoded.data(), tmsize_t(size));
    TIFFClose(tif);
    decoded.resize(read > 0 ? size_t(read) : 0);
    return decoded;
}

struct StripCase
{
    const char* name;
    Bytes bytes;
};

// Up to 10,000 bytes libtiff's coder never clears its table early for a poor ratio, so
// there the two coders must agree byte for byte.
const std::vector<StripCase>& shortStrips()
{
    static const std::vector<StripCase> cases = {
        {"one byte", {0x41}},
        {"two bytes", {0x00, 0xFF}},
        {"two equal bytes", {0xFF, 0xFF}},
        {"white", Bytes(9999, 0xFF)},
        {"black", Bytes(7000, 0x00)},
        {"noise, table full twice", noise(9999, 1)},
        {"runs", runs(9999, 2, 40)},
        {"RGB stripes", pattern(9999, {0, 0, 0, 100, 100, 100, 160, 160, 160, 255, 255, 255})},
        {"ramp", pattern(9000,
                         [] {
                             Bytes ramp(256);
                             for (int i = 0; i < 256; ++i)
                                 ramp[size_t(i)] = static_cast<unsigned char>(i);
                             return ramp;
                         }())},
    };
    return cases;
}

TEST(LzwStripCoder, CodesShortStripsAsLibtiffDoes)
{
    for (const StripCase& c : shortStrips()) {
        SCOPED_TRACE(c.name);
        const Bytes ours = coded(c.bytes, c.bytes.size());
        EXPECT_EQ(ours, libtiffCoded(c.bytes));
        // The pieces a strip is fed in do not change it.
        for (size_t piece : {size_t(1), size_t(7), size_t(4096)})
            EXPECT_EQ(coded(c.bytes, piece), ours) << "pieces of " << piece;
    }
}

// Every length of a noise strip up to where the table has been full once: the strip ends
// on each code width and on the code that fills the table.
TEST(LzwStripCoder, EndsAStripOnEveryTableStateAsLibtiffDoes)
{
    const Bytes all = noise(5200, 3);
    // Quadratic in the longest length: about 13.5 million bytes go through each coder.
    for (size_t size = 1; size <= all.size(); ++size) {
        const Bytes bytes(all.begin(), all.begin() + std::ptrdiff_t(size));
        ASSERT_EQ(coded(bytes, 64), libtiffCoded(bytes)) << size << " bytes";
    }
}

TEST(LzwStripCoder, LibtiffDecodesLongStrips)
{
    // All are longer than 10,000 bytes, so libtiff may clear its table at other points and only
    // the decoded bytes are compared.
    const StripCase cases[] = {
        {"noise, table full about 70 times", noise(300000, 4)},
        {"white Letter strip", Bytes(2550 * 3 * 64, 0xFF)},
        {"long runs", runs(400000, 5, 3000)},
        {"short runs", runs(200000, 6, 5)},
        {"white then noise then white",
         [] {
             Bytes bytes(100000, 0xFF);
             const Bytes middle = noise(30000, 7);
             bytes.insert(bytes.end(), middle.begin(), middle.end());
             bytes.insert(bytes.end(), 100000, 0xFF);
             return bytes;
         }()},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t piece : {size_t(2550 * 3), c.bytes.size()}) {
            const Bytes strip = coded(c.bytes, piece);
            int messages = 0;
            EXPECT_TRUE(libtiffDecoded(strip, c.bytes.size(), messages) == c.bytes)
                << "pieces of " << piece;
            EXPECT_EQ(messages, 0);
        }
    }
}

TEST(LzwStripCoder, StartsEachStripAfresh)
{
    const Bytes first = noise(6000, 8);
    const Bytes second = runs(6000, 9, 50);
    LzwStripCoder coder;
    coder.beginStrip();
    coder.add(first.data(), first.size());
    coder.endStrip();
    // beginStrip() must drop the first strip's table and output, or the result would differ from
    // that of a new coder.
    coder.beginStrip();
    coder.add(second.data(), second.size());
    coder.endStrip();
    EXPECT_EQ(Bytes(coder.data(), coder.data() + coder.size()), coded(second, second.size()));
}

}  // namespace
}  // namespace qrvn::platform
