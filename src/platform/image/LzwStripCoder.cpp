/*
 * Turns the bytes of a strip into LZW codes and packs them into a growing buffer. beginStrip()
 * must come before the first add(), as it sets up the table, the code width and the opening Clear;
 * endStrip() writes what add() still holds. Between calls the string matched so far and up to 31
 * unwritten bits stay in members, so the way a strip is cut into pieces does not change the
 * output. reserveFor() makes room beforehand, and the code that stores bytes relies on it without
 * checking bounds.
 */
#include "platform/image/LzwStripCoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qrvn::platform {

namespace {

constexpr uint32_t kClear = 256;
constexpr uint32_t kEndOfInformation = 257;
constexpr uint32_t kFirstFree = 258;
// libtiff's coder starts over once its next free code would be 4094.
constexpr uint32_t kTableFull = 4094;
constexpr int kMinWidth = 9;

static_assert(std::endian::native == std::endian::little ||
              std::endian::native == std::endian::big);

// How many of the first `limit` bytes at `p` equal `value`.
size_t leadingRun(const unsigned char* p, size_t limit, unsigned char value)
{
    const uint64_t pattern = 0x0101010101010101ull * value;
    size_t n = 0;
    for (; n + 8 <= limit; n += 8) {
        uint64_t word;
        std::memcpy(&word, p + n, 8);
        const uint64_t differing = word ^ pattern;
        if (differing) {
            // The first byte in memory is the lowest of the word on a little-endian machine and
            // the highest on a big-endian one. With three equal bytes before the difference, the
            // bit count is 24 to 31 and gives 3.
            const int bit = std::endian::native == std::endian::little
                                ? std::countr_zero(differing)
                                : std::countl_zero(differing);
            return n + size_t(bit / 8);
        }
    }
    while (n < limit && p[n] == value)
        ++n;
    return n;
}

// Keeps the top bits of the product, which depend on the whole key; 13 bits give slots 0 to 8191.
uint32_t slotOf(uint32_t key, int bits)
{
    return (key * 2654435761u) >> (32 - bits);
}

}  // namespace

LzwStripCoder::LzwStripCoder() = default;
LzwStripCoder::~LzwStripCoder() = default;

void LzwStripCoder::resetTable()
{
    m_hash.fill(0);
    for (auto& runs : m_runs)
        runs.clear();
    m_nextCode = kFirstFree;
    m_width = kMinWidth;
    m_maxCode = (1u << kMinWidth) - 1;
}

void LzwStripCoder::reserveFor(size_t inputBytes)
{
    // At most one code of 12 bits per byte, a Clear per 3836 codes, and the strip's end.
    const size_t worst = inputBytes + inputBytes / 2 + inputBytes / 1024 + 32;
    if (m_capacity - m_used >= worst)
        return;
    const size_t capacity = std::max(m_capacity * 2, m_used + worst);
    auto grown = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    if (m_used)
        std::memcpy(grown.get(), m_out.get(), m_used);
    m_out = std::move(grown);
    m_capacity = capacity;
}

void LzwStripCoder::putCode(uint32_t code)
{
    // The first Clear, 256 in 9 bits, stores the byte 0x80 and leaves one zero bit pending. Bits
    // already stored are shifted up and ignored.
    m_bits = m_bits << m_width | code;
    m_pending += m_width;
    while (m_pending >= 8) {
        m_pending -= 8;
        m_out[m_used++] = static_cast<unsigned char>(m_bits >> m_pending);
    }
}

void LzwStripCoder::beginStrip()
{
    m_used = 0;
    m_bits = 0;
    m_pending = 0;
    // Before putCode(), so that Clear goes out in 9 bits.
    resetTable();
    reserveFor(0);
    putCode(kClear);
    m_current = -1;
    m_runLength = 0;
}

void LzwStripCoder::add(const unsigned char* bytes, size_t size)
{
    if (size == 0)
        return;
    reserveFor(size);

    // The hot state lives in locals: stores through the output pointer could alias members.
    const unsigned char* p = bytes;
    const unsigned char* const end = bytes + size;
    unsigned char* out = m_out.get() + m_used;
    uint64_t bits = m_bits;
    int pending = m_pending;
    int width = m_width;
    uint32_t nextCode = m_nextCode;
    uint32_t maxCode = m_maxCode;
    uint32_t current;
    uint32_t runLength;
    unsigned char runByte;
    if (m_current < 0) {
        current = *p++;
        runLength = 1;
        runByte = static_cast<unsigned char>(current);
    } else {
        current = uint32_t(m_current);
        runLength = m_runLength;
        runByte = m_runByte;
    }

    auto put = [&](uint32_t code) {
        bits = bits << width | code;
        pending += width;
        if (pending >= 32) {
            pending -= 32;
            const uint32_t word = uint32_t(bits >> pending);
            out[0] = static_cast<unsigned char>(word >> 24);
            out[1] = static_cast<unsigned char>(word >> 16);
            out[2] = static_cast<unsigned char>(word >> 8);
            out[3] = static_cast<unsigned char>(word);
            out += 4;
        }
    };

    constexpr uint32_t mask = (1u << kHashBits) - 1;
    // Four bytes A (65) give 65, 258 and 65: the second A adds AA as 258, the third matches it,
    // the fourth adds AAA as 259, and endStrip() writes the last 65.
    while (p < end) {
        const unsigned char byte = *p;
        if (runLength != 0 && byte == runByte) {
            // A run of one byte value: jump to the longest run of it the table holds.
            const std::vector<uint16_t>& runs = m_runs[byte];
            // The table holds runs of 2 up to `longest` bytes without a gap, because a run is
            // added only by extending the longest one. At `longest` the lookup below therefore
            // misses, and the new code goes to the right index of `runs`.
            const uint32_t longest = uint32_t(runs.size()) + 1;
            if (runLength < longest) {
                const size_t step =
                    leadingRun(p, std::min<size_t>(longest - runLength, size_t(end - p)), byte);
                p += step;
                runLength += uint32_t(step);
                current = runs[runLength - 2];
                continue;
            }
        }
        ++p;
        const uint32_t key = current << 8 | byte;
        uint32_t slot = slotOf(key, kHashBits);
        uint32_t entry;
        // At most 3835 of the 8192 slots are filled before a reset, so the probe always meets an
        // empty one; a miss leaves `slot` there for the new entry.
        while ((entry = m_hash[slot]) != 0 && entry >> 12 != key)
            slot = (slot + 1) & mask;
        if (entry != 0) {
            current = entry & 0xFFF;
            runLength = 0;
            continue;
        }

        // A new string: code the known one, add the new one, start over from this byte.
        put(current);
        const uint32_t added = nextCode++;
        if (nextCode == kTableFull) {
            // Clear must go out at the old width, before the reset returns it to 9 bits.
            put(kClear);
            resetTable();
            nextCode = m_nextCode;
            maxCode = m_maxCode;
            width = m_width;
        } else {
            m_hash[slot] = key << 12 | added;
            if (runLength != 0 && byte == runByte)
                m_runs[byte].push_back(static_cast<uint16_t>(added));
            // The decoder widens its codes one code early: widen once the next code needs it.
            if (nextCode > maxCode) {
                // Once code 511 is given out, nextCode is 512 and the codes that follow take 10
                // bits.
                ++width;
                maxCode = (1u << width) - 1;
            }
        }
        current = byte;
        runLength = 1;
        runByte = byte;
    }

    m_used = size_t(out - m_out.get());
    m_bits = bits;
    m_pending = pending;
    m_width = width;
    m_nextCode = nextCode;
    m_maxCode = maxCode;
    m_current = int32_t(current);
    m_runLength = runLength;
    m_runByte = runByte;
}

void LzwStripCoder::endStrip()
{
    reserveFor(0);
    if (m_current >= 0) {
        putCode(uint32_t(m_current));
        // The decoder adds one more string after the last code, and widens as it does.
        const uint32_t next = m_nextCode + 1;
        if (next == kTableFull) {
            // Clear still has the old width, but EOI after it is read with 9 bits.
            putCode(kClear);
            m_width = kMinWidth;
        } else if (next > m_maxCode) {
            ++m_width;
        }
        m_current = -1;
    }
    putCode(kEndOfInformation);
    // The remaining bits move to the top of a last byte, filled up with zeros.
    if (m_pending > 0)
        m_out[m_used++] = static_cast<unsigned char>(m_bits << (8 - m_pending));
    m_pending = 0;
}

}  // namespace qrvn::platform
