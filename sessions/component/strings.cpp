// The string and string-list objects, and the id and result routines that answer strings. A
// string owns a copy of its 8-bit text (ANSI or multibyte code page) or none (null).
#include <mbstring.h>
#include <string.h>

#include "foundation/foundation.h"
#include "sessions/component/data_objects.h"

namespace qw::component {
namespace {

char* copy_bytes(const char* text, size_t length)
{
    char* copy = static_cast<char*>(QwHeap_malloc(length + 1));
    if (copy) {
        memcpy(copy, text, length);
        copy[length] = 0;
    }
    return copy;
}

class String final : public Object<String, Count::Plain, QWIString> {
public:
    explicit String(const char* text) : text_(text ? copy_bytes(text, strlen(text)) : nullptr), ok_(!text || text_) {}
    String(const char* bytes, size_t length) : text_(copy_bytes(bytes, length)), ok_(text_ != nullptr) {}
    ~String() { QwHeap_free(text_); }
    bool built() const { return ok_; }
    void* face(const QWIID& id) { return same_id(&id, QWIID_QWIString) ? primary() : nullptr; }

    QWRESULT QWAPI GetText(const char** text) override
    {
        if (!text)
            return QWRESULT_FAIL;
        *text = text_;
        return QWRESULT_OK;
    }
    QWRESULT QWAPI GetLength(unsigned long* length) override
    {
        if (!length)
            return QWRESULT_FAIL;
        *length = static_cast<unsigned long>(size());
        return QWRESULT_OK;
    }
    QWRESULT QWAPI GetChar(unsigned long position, char* c) override
    {
        if (!c || !text_ || position >= size())
            return QWRESULT_FAIL;
        *c = text_[position];
        return QWRESULT_OK;
    }
    QWRESULT QWAPI Append(QWIString* other) override
    {
        const char* more = text_of(other);
        if (!more || !*more)
            return QWRESULT_OK;
        return splice(size(), more);
    }
    QWRESULT QWAPI Insert(unsigned long position, QWIString* other) override
    {
        if (!text_ || position >= size())
            return QWRESULT_FAIL;
        const char* more = text_of(other);
        if (!more || !*more)
            return QWRESULT_OK;
        return splice(position, more);
    }
    QWRESULT QWAPI Substring(unsigned long start, unsigned long end, QWIString** out) override
    {
        if (!out || !text_ || start >= size() || end >= size() || start >= end)
            return QWRESULT_FAIL;
        return hand_out<String>(out, text_ + start, static_cast<size_t>(end - start));
    }
    QWRESULT QWAPI Clone(QWIString** out) override { return hand_out<String>(out, text_); }
    QWRESULT QWAPI IsNull(long* is_null) override
    {
        if (!is_null)
            return QWRESULT_FAIL;
        *is_null = text_ ? 0 : 1;
        return QWRESULT_OK;
    }
    QWRESULT QWAPI Compare(QWIString* other, long* result) override
    {
        const char* theirs = text_of(other);
        if (!result || !text_ || !theirs)
            return QWRESULT_FAIL;
        int order = IsDBCS() ? _mbscmp(reinterpret_cast<const unsigned char*>(text_),
                                       reinterpret_cast<const unsigned char*>(theirs))
                             : strcmp(text_, theirs);
        *result = order < 0 ? -1 : order > 0 ? 1 : 0;
        return QWRESULT_OK;
    }

private:
    size_t size() const { return text_ ? strlen(text_) : 0; }
    // This text with `more` inserted before byte `at`, in a new buffer of both lengths plus 1.
    QWRESULT splice(size_t at, const char* more)
    {
        size_t mine = size(), theirs = strlen(more);
        char* joined = static_cast<char*>(QwHeap_malloc(mine + theirs + 1));
        if (!joined)
            return QWRESULT_FAIL;
        memcpy(joined, text_ ? text_ : "", at);
        memcpy(joined + at, more, theirs);
        memcpy(joined + at + theirs, text_ ? text_ + at : "", mine - at);
        joined[mine + theirs] = 0;
        QwHeap_free(text_);
        text_ = joined;
        return QWRESULT_OK;
    }
    char* text_;
    bool ok_;
};

class StringList final : public ListObject<StringList, Count::Plain, QWIStringList, QWIString> {
public:
    void* face(const QWIID& id) { return same_id(&id, QWIID_QWIStringList) ? primary() : nullptr; }
};

}  // namespace

const char* text_of(QWIString* string)
{
    const char* text = nullptr;
    if (!string || string->GetText(&text) < 0)
        return nullptr;
    return text;
}

QWRESULT new_string(const char* text, QWIString** out) { return hand_out<String>(out, text); }

}  // namespace qw::component

using namespace qw::component;

extern "C" {

QWRESULT QWAPI CreateQWIString(const char* text, QWIString** out) { return new_string(text, out); }

QWRESULT QWAPI CreateQWIStringList(QWIStringList** out) { return hand_out<StringList>(out); }

QWRESULT QWAPI QWUtil_StringForQWIID(const QWIID* id, QWIString** out)
{
    if (!out)
        return QWRESULT_FAIL;
    *out = nullptr;
    if (!id)
        return QWRESULT_FAIL;
    char text[QWI_ID_TEXT_LENGTH + 1];
    qw::sessions::format_id(*id, text);
    return new_string(text, out);
}

QWRESULT QWAPI QWUtil_StringForQWCLSID(const QWCLSID* id, QWIString** out) { return QWUtil_StringForQWIID(id, out); }

QWRESULT QWAPI QWUtil_QWIIDForString(QWIString* text, QWIID* id)
{
    return qw::sessions::parse_id(text_of(text), id) ? QWRESULT_OK : QWRESULT_FAIL;
}

QWRESULT QWAPI QWUtil_QWCLSIDForString(QWIString* text, QWCLSID* id) { return QWUtil_QWIIDForString(text, id); }

QWRESULT QWAPI QWUtil_DescriptionFor(QWRESULT, QWIString** out) { return new_string(QWRESULT_FAIL_TEXT, out); }

}  // extern "C"
