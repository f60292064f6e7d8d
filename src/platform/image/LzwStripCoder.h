#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qrvn::platform {

// Codes the strips of a TIFF file with LZW (Compression 5), code for code as libtiff's
// decoder reads them: codes of 9 to 12 bits, most significant bit first; Clear (256) at
// the start of each strip and whenever the table reaches code 4094; EOI (257) at the end;
// the code width grows one code early, as libtiff's own coder does. No predictor.
//
// A strip is fed in any number of pieces (rows) between beginStrip() and endStrip(); the
// coder reads them only during add() and keeps no pointer to them. The coded strip stays in
// data()/size() until the next beginStrip(). The string table is a small open-addressing
// hash on (prefix code, byte) that stays in the first-level cache; runs of one byte value
// (white paper) are matched a whole table string at a time.
//
// Thread safety: one coder per thread. Throws std::bad_alloc when the output cannot grow.
class LzwStripCoder
{
public:
    LzwStripCoder();
    ~LzwStripCoder();
    LzwStripCoder(const LzwStripCoder&) = delete;
    LzwStripCoder& operator=(const LzwStripCoder&) = delete;

    // Starts a new strip; drops the previous strip's output.
    void beginStrip();
    // Codes the next `size` bytes of the strip.
    void add(const unsigned char* bytes, size_t size);
    // Writes the last string, EOI and the padding of the last byte.
    void endStrip();

    const unsigned char* data() const { return m_out.get(); }
    size_t size() const { return m_used; }

private:
    void resetTable();
    void reserveFor(size_t inputBytes);
    void putCode(uint32_t code);

    static constexpr int kHashBits = 13;

    // Each entry: (prefix << 8 | byte) << 12 | code; 0 is an empty place.
    std::array<uint32_t, size_t(1) << kHashBits> m_hash{};
    // m_runs[b][k]: the code of the run of k + 2 bytes b, for the runs in the table.
    std::array<std::vector<uint16_t>, 256> m_runs;

    std::unique_ptr<unsigned char[]> m_out;
    size_t m_capacity = 0;
    size_t m_used = 0;
    uint64_t m_bits = 0;  // pending bits, the newest lowest
    int m_pending = 0;    // how many of m_bits are pending

    uint32_t m_nextCode = 0;
    uint32_t m_maxCode = 0;  // the largest code of the current width
    int m_width = 9;
    int32_t m_current = -1;       // code of the string matched so far; -1 before the first byte
    uint32_t m_runLength = 0;     // length of that string if it is one byte repeated, else 0
    unsigned char m_runByte = 0;  // the byte repeated, when m_runLength is not 0
};

}  // namespace qrvn::platform
