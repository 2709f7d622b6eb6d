/* The text form of a blob in a string value: "QWBLOB" and two hexadecimal digits per byte, the
 * high half first (written in upper case, read in either case). */
#include <string.h>
#include "grid/data/data.h"

namespace {

// Turns counted bytes into printable text and back. rfBlobToText takes the bytes and their count
// separately, while rfTextToBlob returns one block that begins with a 32-bit byte count. Each
// clears its output pointer first, so a failure leaves null there, and each takes its result from
// the caller's pool.
constexpr char kPrefix[] = "QWBLOB";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
constexpr char kDigits[] = "0123456789ABCDEF";

// Answers -1 for any other character, which rfTextToBlob tests before it decodes.
int digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

long rfBlobToText(qwstg_context* stg, qwstg_subpool* pool, const void* bytes, uint32_t count, char** text)
{
    *text = nullptr;
    // Three bytes need 6 digits, 6 prefix characters and the terminator, 13 in all.
    auto* out = static_cast<char*>(qwstg_alc(stg, 2 * static_cast<size_t>(count) + kPrefixLength + 1, pool));
    if (!out)
        return RF_E_NULL;
    memcpy(out, kPrefix, kPrefixLength);
    const auto* in = static_cast<const unsigned char*>(bytes);
    char* p = out + kPrefixLength;
    for (uint32_t i = 0; i < count; i++) {
        *p++ = kDigits[in[i] >> 4];
        *p++ = kDigits[in[i] & 0x0F];
    }
    *p = 0;
    *text = out;
    return 0;
}

long rfTextToBlob(qwstg_context* stg, qwstg_subpool* pool, const char* text, void** blob)
{
    *blob = nullptr;
    size_t length = text ? strlen(text) : 0;
    // A null text counts as length 0 and is refused here, as is the prefix with no digits after
    // it.
    if (length <= kPrefixLength || (length - kPrefixLength) % 2 != 0 || strncmp(text, kPrefix, kPrefixLength) != 0)
        return RF_E_NO_GRID;
    uint32_t count = static_cast<uint32_t>((length - kPrefixLength) / 2);
    // Every digit is checked before the allocation, so a refusal has nothing to free and the
    // decoding loop below needs no test.
    for (size_t i = kPrefixLength; i < length; i++)
        if (digit(text[i]) < 0)
            return RF_E_NO_GRID;
    auto* out = static_cast<unsigned char*>(qwstg_alc(stg, sizeof count + count, pool));
    if (!out)
        return RF_E_NULL;
    memcpy(out, &count, sizeof count);
    const char* p = text + kPrefixLength;
    // The pair "3F" gives 3 << 4 | 15, which is 63.
    for (uint32_t i = 0; i < count; i++, p += 2)
        out[sizeof count + i] = static_cast<unsigned char>(digit(p[0]) << 4 | digit(p[1]));
    *blob = out;
    return 0;
}
