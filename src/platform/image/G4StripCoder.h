#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qrvn::platform {

// Codes the strips of a bilevel TIFF page with CCITT group 4 (T.6, Compression 4), bit for
// bit as libtiff's coder writes them: every strip coded against an all-white line above its
// first row, ended by EOFB and padded with zero bits to a whole byte, most significant bit
// first. Where libtiff looks for each changing element a byte at a time, this lists a row's
// changes once, a 64-bit word at a time; the choice of pass, vertical and horizontal codes is
// libtiff's.
//
// Rows are (width + 7) / 8 bytes, 1 = black, most significant bit first; bits past the width
// are ignored. The coder reads a row only during add(). The coded strip stays in
// data()/size() until the next beginStrip().
//
// Thread safety: one coder per thread. Throws std::bad_alloc when the output cannot grow.
class G4StripCoder
{
public:
    explicit G4StripCoder(int width);

    int width() const { return m_width; }

    // Starts a new strip; drops the previous strip's output.
    void beginStrip();
    // Codes the next row of the strip.
    void add(const unsigned char* row);
    // Writes EOFB and the padding of the last byte.
    void endStrip();

    const unsigned char* data() const { return m_out.data(); }
    size_t size() const { return m_used; }

private:
    // The changes of the row in m_row, into m_current.
    void findChanges();
    // Codes the row in m_row against the reference row.
    void codeRow();
    void put(uint32_t code, int length);
    void putRun(int run, bool black);
    void reserve(size_t bytes);

    int m_width;
    size_t m_rowBytes;
    // The row being coded, with a word of slack after it, so it is read a word at a time.
    std::vector<unsigned char> m_row;
    // The positions where the row and the one above it change colour, in order, then the
    // width three times.
    std::array<std::vector<int>, 2> m_changes;
    int* m_current = nullptr;
    int* m_reference = nullptr;

    std::vector<unsigned char> m_out;
    size_t m_used = 0;
    uint64_t m_bits = 0;  // pending bits, the newest lowest
    int m_pending = 0;    // how many of m_bits are pending
};

}  // namespace qrvn::platform
