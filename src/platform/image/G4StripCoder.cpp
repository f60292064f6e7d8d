#include "platform/image/G4StripCoder.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

namespace qrvn::platform {

namespace {

struct Code
{
    uint16_t bits = 0;
    uint8_t length = 0;
};

constexpr Code code(std::string_view text)
{
    Code c;
    c.length = uint8_t(text.size());
    for (const char bit : text)
        c.bits = uint16_t(c.bits << 1 | (bit == '1' ? 1 : 0));
    return c;
}

// clang-format off
// The make-up codes of runs 1792 to 2560, the same for both colours.
constexpr std::array<Code, 13> kSharedMakeUp = {
    code("00000001000"),  code("00000001100"),  code("00000001101"),  code("000000010010"),
    code("000000010011"), code("000000010100"), code("000000010101"), code("000000010110"),
    code("000000010111"), code("000000011100"), code("000000011101"), code("000000011110"),
    code("000000011111"),
};

// A colour's own codes (terminating codes, make-up codes to 1728), then the shared ones.
constexpr std::array<Code, 104> withSharedMakeUp(const std::array<Code, 91>& own)
{
    std::array<Code, 104> all{};
    std::copy(own.begin(), own.end(), all.begin());
    std::copy(kSharedMakeUp.begin(), kSharedMakeUp.end(), all.begin() + own.size());
    return all;
}

// The run-length codes of T.4: terminating codes of runs 0 to 63, then the make-up codes of
// runs 64 to 2560 by 64.
constexpr std::array<Code, 104> kWhite = withSharedMakeUp({
    code("00110101"),     code("000111"),       code("0111"),         code("1000"),
    code("1011"),         code("1100"),         code("1110"),         code("1111"),
    code("10011"),        code("10100"),        code("00111"),        code("01000"),
    code("001000"),       code("000011"),       code("110100"),       code("110101"),
    code("101010"),       code("101011"),       code("0100111"),      code("0001100"),
    code("0001000"),      code("0010111"),      code("0000011"),      code("0000100"),
    code("0101000"),      code("0101011"),      code("0010011"),      code("0100100"),
    code("0011000"),      code("00000010"),     code("00000011"),     code("00011010"),
    code("00011011"),     code("00010010"),     code("00010011"),     code("00010100"),
    code("00010101"),     code("00010110"),     code("00010111"),     code("00101000"),
    code("00101001"),     code("00101010"),     code("00101011"),     code("00101100"),
    code("00101101"),     code("00000100"),     code("00000101"),     code("00001010"),
    code("00001011"),     code("01010010"),     code("01010011"),     code("01010100"),
    code("01010101"),     code("00100100"),     code("00100101"),     code("01011000"),
    code("01011001"),     code("01011010"),     code("01011011"),     code("01001010"),
    code("01001011"),     code("00110010"),     code("00110011"),     code("00110100"),
    // 64 to 1728
    code("11011"),        code("10010"),        code("010111"),       code("0110111"),
    code("00110110"),     code("00110111"),     code("01100100"),     code("01100101"),
    code("01101000"),     code("01100111"),     code("011001100"),    code("011001101"),
    code("011010010"),    code("011010011"),    code("011010100"),    code("011010101"),
    code("011010110"),    code("011010111"),    code("011011000"),    code("011011001"),
    code("011011010"),    code("011011011"),    code("010011000"),    code("010011001"),
    code("010011010"),    code("011000"),       code("010011011"),
});

constexpr std::array<Code, 104> kBlack = withSharedMakeUp({
    code("0000110111"),    code("010"),           code("11"),            code("10"),
    code("011"),           code("0011"),          code("0010"),          code("00011"),
    code("000101"),        code("000100"),        code("0000100"),       code("0000101"),
    code("0000111"),       code("00000100"),      code("00000111"),      code("000011000"),
    code("0000010111"),    code("0000011000"),    code("0000001000"),    code("00001100111"),
    code("00001101000"),   code("00001101100"),   code("00000110111"),   code("00000101000"),
    code("00000010111"),   code("00000011000"),   code("000011001010"),  code("000011001011"),
    code("000011001100"),  code("000011001101"),  code("000001101000"),  code("000001101001"),
    code("000001101010"),  code("000001101011"),  code("000011010010"),  code("000011010011"),
    code("000011010100"),  code("000011010101"),  code("000011010110"),  code("000011010111"),
    code("000001101100"),  code("000001101101"),  code("000011011010"),  code("000011011011"),
    code("000001010100"),  code("000001010101"),  code("000001010110"),  code("000001010111"),
    code("000001100100"),  code("000001100101"),  code("000001010010"),  code("000001010011"),
    code("000000100100"),  code("000000110111"),  code("000000111000"),  code("000000100111"),
    code("000000101000"),  code("000001011000"),  code("000001011001"),  code("000000101011"),
    code("000000101100"),  code("000001011010"),  code("000001100110"),  code("000001100111"),
    // 64 to 1728
    code("0000001111"),    code("000011001000"),  code("000011001001"),  code("000001011011"),
    code("000000110011"),  code("000000110100"),  code("000000110101"),  code("0000001101100"),
    code("0000001101101"), code("0000001001010"), code("0000001001011"), code("0000001001100"),
    code("0000001001101"), code("0000001110010"), code("0000001110011"), code("0000001110100"),
    code("0000001110101"), code("0000001110110"), code("0000001110111"), code("0000001010010"),
    code("0000001010011"), code("0000001010100"), code("0000001010101"), code("0000001011010"),
    code("0000001011011"), code("0000001100100"), code("0000001100101"),
});

// clang-format on

constexpr Code kPass = code("0001");
constexpr Code kHorizontal = code("001");
// Vertical codes for b1 - a1 from -3 to 3.
constexpr std::array<Code, 7> kVertical = {code("0000011"), code("000011"), code("011"),
                                           code("1"),       code("010"),    code("000010"),
                                           code("0000010")};
constexpr Code kEol = code("000000000001");

inline bool pixel(const unsigned char* row, int x)
{
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

}  // namespace

G4StripCoder::G4StripCoder(int width)
    : m_width(std::max(width, 0)), m_rowBytes((size_t(m_width) + 7) / 8),
      m_row(m_rowBytes + sizeof(uint64_t), 0)
{
    // At most a change a pixel, and the ends after them.
    for (std::vector<int>& changes : m_changes)
        changes.assign(size_t(m_width) + 3, m_width);
    m_reference = m_changes[0].data();
    m_current = m_changes[1].data();
}

void G4StripCoder::beginStrip()
{
    m_used = 0;
    m_bits = 0;
    m_pending = 0;
    // The line above the strip is white: no changes.
    m_reference[0] = m_reference[1] = m_reference[2] = m_width;
}

void G4StripCoder::add(const unsigned char* row)
{
    // A row's codes take well under two bytes a pixel (a horizontal code and two runs of
    // one pixel: 12 bits for 2 pixels); a few words more are always at hand.
    reserve(m_used + 2 * size_t(m_width) + 64);
    std::memcpy(m_row.data(), row, m_rowBytes);
    findChanges();
    codeRow();
    std::swap(m_current, m_reference);
}

void G4StripCoder::endStrip()
{
    reserve(m_used + 16);
    put(kEol.bits, kEol.length);
    put(kEol.bits, kEol.length);
    while (m_pending >= 8) {
        m_pending -= 8;
        m_out[m_used++] = static_cast<unsigned char>(m_bits >> m_pending);
    }
    if (m_pending > 0) {
        m_out[m_used++] = static_cast<unsigned char>(m_bits << (8 - m_pending));
        m_pending = 0;
    }
}

void G4StripCoder::findChanges()
{
    // A change is a pixel unlike the one before it, an imaginary white pixel standing before
    // the first; a word of pixels at a time, each change found by its leading zeros.
    int* out = m_current;
    uint64_t before = 0;  // the last pixel of the previous word, as the top bit
    for (size_t byte = 0; byte < m_rowBytes; byte += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, m_row.data() + byte, sizeof word);
        word = qFromBigEndian(word);
        uint64_t changes = word ^ ((word >> 1) | before);
        before = word << 63;
        const int first = int(byte * 8);
        while (changes) {
            const int at = first + std::countl_zero(changes);
            if (at >= m_width)
                break;
            *out++ = at;
            changes ^= (uint64_t(1) << 63) >> (at - first);
        }
    }
    out[0] = out[1] = out[2] = m_width;
}

void G4StripCoder::codeRow()
{
    // The changing elements a1, a2, b1 and b2 are libtiff's, so that every mode chosen is
    // libtiff's. A change's index tells its colour: the first turns the row black.
    const unsigned char* row = m_row.data();
    const int* a = m_current;
    const int* b = m_reference;
    const int end = m_width;
    int a0 = 0;
    size_t ia = 0;     // a1 = a[ia]
    size_t after = 0;  // the reference's first change after a0
    size_t ib = 0;     // b1 = b[ib]: that one or the next, by colour
    for (;;) {
        const int a1 = a[ia];
        const int b1 = b[ib];
        const int b2 = b[ib + 1];
        if (b2 >= a1) {
            const int d = b1 - a1;
            if (d < -3 || d > 3) {
                const int a2 = a[ia + 1];
                put(kHorizontal.bits, kHorizontal.length);
                const bool black = a0 + a1 != 0 && pixel(row, a0);
                putRun(a1 - a0, black);
                putRun(a2 - a1, !black);
                a0 = a2;
            } else {
                put(kVertical[size_t(d + 3)].bits, kVertical[size_t(d + 3)].length);
                a0 = a1;
            }
        } else {
            put(kPass.bits, kPass.length);
            a0 = b2;
        }
        if (a0 >= end)
            break;
        const bool colour = pixel(row, a0);
        // a1: the row's first change after a0; b1: the reference's first change after a0
        // to the colour opposite a0's.
        while (a[ia] <= a0)
            ++ia;
        while (b[after] <= a0)
            ++after;
        ib = after + (bool(after & 1) != colour ? 1 : 0);
    }
}

inline void G4StripCoder::put(uint32_t bits, int length)
{
    m_bits = (m_bits << length) | bits;
    m_pending += length;
    if (m_pending >= 32) {
        m_pending -= 32;
        const uint32_t word = qToBigEndian(uint32_t(m_bits >> m_pending));
        std::memcpy(m_out.data() + m_used, &word, sizeof word);
        m_used += sizeof word;
    }
}

void G4StripCoder::putRun(int run, bool black)
{
    const std::array<Code, 104>& codes = black ? kBlack : kWhite;
    while (run >= 2624) {
        put(codes[63 + 40].bits, codes[63 + 40].length);
        run -= 2560;
    }
    if (run >= 64) {
        const Code& makeUp = codes[size_t(63 + (run >> 6))];
        put(makeUp.bits, makeUp.length);
        run &= 63;
    }
    put(codes[size_t(run)].bits, codes[size_t(run)].length);
}

void G4StripCoder::reserve(size_t bytes)
{
    if (bytes > m_out.size())
        m_out.resize(std::max(bytes, m_out.size() * 2));
}

}  // namespace qrvn::platform
