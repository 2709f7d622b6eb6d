// String and blob value objects. A string owns a NUL-terminated copy of its text and never
// changes; every operation that makes text answers a new string. Case changes, trimming and
// searching step over double-byte characters when the code page is multibyte (IsDBCS).
// Relies on value_base.h and the foundation's multibyte helpers.
#include <limits.h>
#include <mbstring.h>
#include <string.h>

#include "values/value_base.h"

namespace qwv {
namespace {

bool multibyte()
{
    return IsDBCS() != 0;
}

// Bytes of the character at p (2 for a lead byte followed by a trail byte).
size_t char_size(const char* p)
{
    // The p[1] test makes a lead byte standing just before the terminator count as one byte, so a
    // walk that adds this size cannot jump over the NUL. At the terminator itself the answer is 1,
    // so loops must test for the NUL before they step.
    return multibyte() && IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != '\0' ? 2 : 1;
}

// strcmp and its relatives promise only the sign of their answer, while the interface promises
// exactly -1, 0 or 1.
long sign_of(int c)
{
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Owns text_, a QwHeap block freed in the destructor, and keeps length_ equal to strlen(text_).
// The methods use the two interchangeably (Find stops at the NUL, Trim computes its end from
// length_), so any new way of building a string must keep them in step and leave no NUL inside the
// text.
class StringImpl final : public ValueBase<StringImpl, StringValue> {
public:
    StringImpl(char* text, size_t length) : text_(text), length_(length) {}
    ~StringImpl() { QwHeap_free(text_); }

    HRESULT __stdcall Compare(StringValue* other, long* result) override
    {
        const char* o;
        if (result == nullptr || !text_of(other, o))
            return E_POINTER;
        *result = sign_of(strcmp(text_, o));
        return S_OK;
    }

    HRESULT __stdcall CompareNoCase(StringValue* other, long* result) override
    {
        const char* o;
        if (result == nullptr || !text_of(other, o))
            return E_POINTER;
        int c = multibyte() ? _mbsicmp(reinterpret_cast<const unsigned char*>(text_),
                                       reinterpret_cast<const unsigned char*>(o))
                            : lstrcmpiA(text_, o);
        *result = sign_of(c);
        return S_OK;
    }

    HRESULT __stdcall GetText(const char** text) override
    {
        if (text == nullptr)
            return E_POINTER;
        *text = text_;
        return S_OK;
    }

    HRESULT __stdcall GetLength(long* length) override
    {
        if (length == nullptr)
            return E_POINTER;
        *length = static_cast<long>(length_);
        return S_OK;
    }

    HRESULT __stdcall CharAt(long position, char* ch) override
    {
        if (ch == nullptr)
            return E_POINTER;
        if (position < 0 || static_cast<size_t>(position) >= length_)
            return E_INVALIDARG;
        *ch = text_[position];
        return S_OK;
    }

    HRESULT __stdcall Substring(long start, long length, StringValue** result) override
    {
        if (result == nullptr)
            return E_POINTER;
        *result = nullptr;
        if (start < 0 || static_cast<size_t>(start) > length_)
            return E_INVALIDARG;
        size_t rest = length_ - static_cast<size_t>(start);
        // A negative or too long length becomes the rest: with "abcdef", start 4 and length 10,
        // rest is 2 and the result is "ef". Start 6 is still accepted and gives an empty string.
        // Offsets are plain bytes, with no check for character boundaries.
        size_t n = length < 0 || static_cast<size_t>(length) > rest ? rest : static_cast<size_t>(length);
        return make_string(text_ + start, n, result);
    }

    HRESULT __stdcall Concatenate(StringValue* other, StringValue** result) override
    {
        const char* o;
        if (result == nullptr)
            return E_POINTER;
        *result = nullptr;
        if (!text_of(other, o))
            return E_POINTER;
        size_t n = strlen(o);
        char* joined = static_cast<char*>(QwHeap_malloc(length_ + n + 1));
        if (joined == nullptr)
            return E_OUTOFMEMORY;
        memcpy(joined, text_, length_);
        // Copying n + 1 bytes brings the other text's terminator along, so the joined block needs
        // no separate one. The block is new, which makes joining a string with itself work.
        memcpy(joined + length_, o, n + 1);
        return adopt(joined, length_ + n, result);
    }

    HRESULT __stdcall ToUpper(StringValue** result) override { return change_case(true, result); }
    HRESULT __stdcall ToLower(StringValue** result) override { return change_case(false, result); }

    HRESULT __stdcall Trim(char ch, long side, StringValue** result) override
    {
        if (result == nullptr)
            return E_POINTER;
        *result = nullptr;
        const char* begin = text_;
        // A double-byte character whose lead byte equals ch has size 2 and stops the loop, so it
        // stays whole.
        if (side <= 0)
            while (*begin == ch && *begin != '\0' && char_size(begin) == 1)
                ++begin;
        const char* end = text_ + length_;
        if (side >= 0) {
            // Walk forward so that a trail byte equal to ch is never taken for a character.
            const char* last_kept = begin;
            // last_kept ends up just past the last character that is not ch. For "xxabxx" with ch
            // 'x' and side 0, begin stops at offset 2 and last_kept at 4, giving "ab". If the text
            // is nothing but ch, last_kept stays at begin and the result is empty.
            for (const char* p = begin; *p != '\0'; p += char_size(p))
                if (!(*p == ch && char_size(p) == 1))
                    last_kept = p + char_size(p);
            end = last_kept;
        }
        return make_string(begin, static_cast<size_t>(end - begin), result);
    }

    HRESULT __stdcall Find(const char* text, long from, long* position) override
    {
        if (text == nullptr || position == nullptr)
            return E_POINTER;
        *position = -1;
        if (from < 0)
            from = 0;
        if (static_cast<size_t>(from) > length_)
            return QWV_E_NOTFOUND;
        size_t n = strlen(text);
        // Start on a character boundary at or after `from`.
        const char* p = text_;
        // A `from` that falls on a trail byte moves on to the next character: with a double-byte
        // character at bytes 0 and 1, from 1 starts the search at 2.
        while (p < text_ + from)
            p += char_size(p);
        for (;; p += char_size(p)) {
            // The comparison comes before the end test so that an empty search text matches even
            // at the terminator, at position length. strncmp stops at the first NUL, so a search
            // text longer than what is left does not read past the end.
            if (strncmp(p, text, n) == 0) {
                *position = static_cast<long>(p - text_);
                return S_OK;
            }
            if (*p == '\0')
                return QWV_E_NOTFOUND;
        }
    }

    // Takes over text in every case: the new object frees it later, or it is freed here when the
    // object cannot be allocated. Callers must not touch the block afterwards.
    static HRESULT adopt(char* text, size_t length, StringValue** out)
    {
        StringImpl* s = new (std::nothrow) StringImpl(text, length);
        if (s == nullptr)
            QwHeap_free(text);
        return hand_out(s, out);
    }

private:
    HRESULT change_case(bool upper, StringValue** result)
    {
        if (result == nullptr)
            return E_POINTER;
        *result = nullptr;
        char* copy = copy_text(text_, length_);
        if (copy == nullptr)
            return E_OUTOFMEMORY;
        // The change is made in place on a private copy, so this string stays as it was. The
        // result is adopted with the old length_, which relies on the case change keeping the byte
        // count.
        if (multibyte())
            upper ? fjstrupr(copy) : fjstrlwr(copy);
        else if (length_ > 0)
            upper ? CharUpperBuffA(copy, static_cast<DWORD>(length_)) : CharLowerBuffA(copy, static_cast<DWORD>(length_));
        return adopt(copy, length_, result);
    }

    char* text_;
    size_t length_;
};

// Owns bytes_, which is never null, not even for a blob of length 0, because CreateBlobFromBytes
// allocates one byte more than asked.
class BlobImpl final : public ValueBase<BlobImpl, BlobValue> {
public:
    BlobImpl(unsigned char* bytes, unsigned long length) : bytes_(bytes), length_(length) {}
    ~BlobImpl() { QwHeap_free(bytes_); }

    HRESULT __stdcall GetLength(unsigned long* length) override
    {
        if (length == nullptr)
            return E_POINTER;
        *length = length_;
        return S_OK;
    }

    HRESULT __stdcall GetBytes(const unsigned char** bytes) override
    {
        if (bytes == nullptr)
            return E_POINTER;
        *bytes = bytes_;
        return S_OK;
    }

private:
    unsigned char* bytes_;
    unsigned long length_;
};

}  // namespace

char* copy_text(const char* text, size_t n)
{
    char* copy = static_cast<char*>(QwHeap_malloc(n + 1));
    if (copy != nullptr) {
        memcpy(copy, text, n);
        copy[n] = '\0';
    }
    return copy;
}

// Copies exactly n bytes and adds its own terminator, so text may point into the middle of a
// longer string, as Substring and Trim do. out must not be null; the callers check that.
HRESULT make_string(const char* text, size_t n, StringValue** out)
{
    char* copy = copy_text(text, n);
    if (copy == nullptr) {
        *out = nullptr;
        return E_OUTOFMEMORY;
    }
    return StringImpl::adopt(copy, n, out);
}

// The text is borrowed from s and may be used only while s lives. An object that answers a null
// text is read as an empty string; false is left for a null object or a failed GetText.
bool text_of(StringValue* s, const char*& text)
{
    text = nullptr;
    if (s == nullptr || FAILED(s->GetText(&text)))
        return false;
    if (text == nullptr)
        text = "";
    return true;
}

}  // namespace qwv

using namespace qwv;

extern "C" {

HRESULT QWAPI CreateString(const char* text, StringValue** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (text == nullptr)
        text = "";
    return make_string(text, strlen(text), out);
}

HRESULT QWAPI CreateBlobFromBytes(const void* bytes, unsigned long length, BlobValue** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (bytes == nullptr && length != 0)
        return E_POINTER;
    // With a 32-bit size_t the extra byte would wrap 0xFFFFFFFF to an allocation of 0 bytes, and
    // the copy below would overrun it.
    if (length == ULONG_MAX)
        return E_OUTOFMEMORY;
    // One spare byte so that an empty blob still has a valid address.
    unsigned char* copy = static_cast<unsigned char*>(QwHeap_malloc(static_cast<size_t>(length) + 1));
    if (copy == nullptr)
        return E_OUTOFMEMORY;
    if (length != 0)
        memcpy(copy, bytes, length);
    copy[length] = 0;
    BlobImpl* b = new (std::nothrow) BlobImpl(copy, length);
    if (b == nullptr)
        QwHeap_free(copy);
    return hand_out(b, out);
}

}  // extern "C"
