// The libFuzzer target over the libqpdf reading paths (built with clang and
// -DQRVN_FUZZ=ON; scripts/fuzz builds and runs it):
//   qpdf_reading_fuzzer [-max_total_time=SECONDS] CORPUS_FOLDER
// tests_fuzz with QRVN_FUZZ_SEEDS=FOLDER writes its made seed files into a corpus folder.
#include "fuzz/QpdfReadingFuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qrvn::fuzz::readWithQpdf(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
