// libFuzzer target: the bytes as a spectral table, through the column reader and the stepped reader. Rows that
// come out must be finite.
#include "materials/SpectralFile.h"

#include "Exceptions.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void CheckRows(const SpectralTable& table, const char* reader)
{
    for (const sSpectralRow& row : table) {
        if (!std::isfinite(row.wavelengthNm) || !std::isfinite(row.n) || !std::isfinite(row.k)) {
            std::fprintf(stderr, "the %s reader gave a row that is not finite\n", reader);
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), int(size));
    sMalformedLines malformed;
    CheckRows(ReadColumnIorTable(data, &malformed), "column");
    try {
        CheckRows(ReadSteppedIorTable(data), "stepped");
    } catch (const UnsupportedFormatException&) {
    }
    return 0;
}
