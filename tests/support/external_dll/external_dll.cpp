// Entries of the external-call test library. Each but xc_next counts its calls (xc_calls answers the
// count), so a test can tell a call refused before the entry from one refused after it.
#include <cstring>

namespace {

long g_calls = 0;
char g_text[64];
char g_one[] = "one", g_two[] = "two";
unsigned char g_blob[4] = {1, 2, 3, 4};

#pragma pack(push, 1)
struct Packed {  // {long, char, double} without padding: 13 bytes
    long number;
    char letter;
    double real;
};
#pragma pack(pop)
static_assert(sizeof(Packed) == 13, "packed as the runtime packs structures");

}  // namespace

extern "C" {

__declspec(dllexport) long __stdcall xc_add(long a, long b)
{
    ++g_calls;
    return a + b;
}

// Its argument plus one (the external-call benchmark's function; not counted, so that the loop
// times the call alone).
__declspec(dllexport) long __stdcall xc_next(long a) { return a + 1; }

// Writes through a by-reference long.
__declspec(dllexport) long __stdcall xc_set_long(long* out)
{
    ++g_calls;
    *out = 4242;
    return 1;
}

// Reads a packed {long, char, double}, answers their sum and writes back new values.
__declspec(dllexport) double __stdcall xc_structure(Packed* p)
{
    ++g_calls;
    const double sum = p->number + p->letter + p->real;
    p->number *= 2;
    p->letter = 'Z';
    p->real /= 4;
    return sum;
}

// Re-points the texts of a string array and answers the length of the first old text.
__declspec(dllexport) long __stdcall xc_repoint(char** items, long count)
{
    ++g_calls;
    const long length = count > 0 && items[0] ? static_cast<long>(std::strlen(items[0])) : -1;
    if (count > 0)
        items[0] = g_one;
    if (count > 1)
        items[1] = nullptr;
    if (count > 2)
        items[2] = g_two;
    return length;
}

// Sums an array of longs and doubles each item in place.
__declspec(dllexport) long __stdcall xc_longs(long* items, long count)
{
    ++g_calls;
    long sum = 0;
    for (long i = 0; i < count; ++i) {
        sum += items[i];
        items[i] *= 2;
    }
    return sum;
}

__declspec(dllexport) const char* __stdcall xc_upper(const char* text)
{
    ++g_calls;
    size_t i = 0;
    for (; text && text[i] && i + 1 < sizeof g_text; ++i)
        g_text[i] = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 32) : text[i];
    g_text[i] = '\0';
    return g_text;
}

__declspec(dllexport) double __stdcall xc_twice(double value, short small)
{
    ++g_calls;
    return value * 2 + small;
}

// A 64-bit result comes back in EDX:EAX, a double one in ST0.
__declspec(dllexport) long long __stdcall xc_wide_result()
{
    ++g_calls;
    return 0x123456789LL;
}

__declspec(dllexport) double __stdcall xc_two_and_a_half()
{
    ++g_calls;
    return 2.5;
}

__declspec(dllexport) void* __stdcall xc_blob()
{
    ++g_calls;
    return g_blob;
}

__declspec(dllexport) long __stdcall xc_calls() { return g_calls; }

// Leaves its argument on the stack for the caller to remove.
__declspec(dllexport) long __cdecl xc_caller_cleans(long value)
{
    ++g_calls;
    return value;
}

// The attribute list as the data-source configuration call gets it: texts separated by NULs. It
// answers how many texts there are before the empty one.
__declspec(dllexport) long __stdcall xc_attributes(long, long, const char*, const char* list)
{
    ++g_calls;
    long texts = 0;
    for (const char* p = list; p && *p; p += std::strlen(p) + 1)
        ++texts;
    return texts;
}

}  // extern "C"
