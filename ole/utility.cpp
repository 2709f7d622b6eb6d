// The storage object, the string and the pointer table of the OLE layer. Strings copy with the
// multibyte-aware routines when the process runs with a double-byte code page, and cut converted
// wide text to as many characters as the source had.
#include "ole/utility.h"

#include <mbstring.h>
#include <stdlib.h>
#include <string.h>

#include "ole/runtime.h"

namespace qw::ole {

// Objects, strings and pointer tables get their memory from a storage context and give it back to
// that same context. Destroy is the counterpart of Create and stands in for delete: it runs the
// destructor chain and then frees the block. String rebuilds its buffer on growth and brings wide
// text in through Narrow and Append, RefTable grows in steps of 25 slots, and HandedOutPointers
// puts COM references on top of a RefTable it creates at the first Add. Failed allocations show as
// null, 0, false or an unchanged object, not as exceptions.
void StorageObject::Destroy(int flags)
{
    // Copied now because the member may not be read once the destructor has run; the block's
    // address is taken before it for the same reason.
    qwstg_context* where = context;
    // The block begins with the whole object, which for a class that derives from an interface
    // too lies before this base.
    void* block = dynamic_cast<void*>(this);
    this->~StorageObject();
    if (flags & 1)
        qwstg_fee(where, block);
}

String::~String() { Free(); }

void String::Free()
{
    if (text_)
        qwstg_fee(context, text_);
    if (wide_)
        qwstg_fee(context, wide_);
    text_ = nullptr;
    wide_ = nullptr;
    length_ = 0;
}

// A string given its own text pointer returns early, as the old buffer is freed before the copy.
// Null or empty text just empties the string, and so does a failed allocation.
void String::Assign(const char* text)
{
    if (text && text == text_)
        return;
    if (text_)
        qwstg_fee(context, text_);
    text_ = nullptr;
    length_ = 0;
    Append(text);
}

// The old buffer is freed only after both parts are copied, so a failed allocation leaves the
// string unchanged and text may be the string's own. Empty text is ignored, so text_ is either
// null or holds at least one character.
void String::Append(const char* text)
{
    if (!text || !*text)
        return;
    const size_t added = strlen(text);
    auto* joined = static_cast<char*>(qwstg_alc(context, length_ + added + 1, pool));
    if (!joined)
        return;
    // Zero-filling also supplies the terminator: "ab" plus "cd" takes 5 bytes, and the fifth stays
    // 0.
    memset(joined, 0, length_ + added + 1);
    if (text_)
        memcpy(joined, text_, length_);  // byte copy: the old text is whole characters either way
    memcpy(joined + length_, text, added);
    if (text_)
        qwstg_fee(context, text_);
    text_ = joined;
    length_ += added;
}

namespace {

// The wide text of n characters as ANSI, cut to the bytes its first n characters take.
char* Narrow(qwstg_context* context, qwstg_subpool* pool, const wchar_t* text, size_t* length)
{
    const size_t n = wcslen(text);
    auto* out = static_cast<char*>(qwstg_alc(context, 2 * n + 1, pool));
    if (!out)
        return nullptr;
    memset(out, 0, 2 * n + 1);
    const int written = n ? WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(n), out, static_cast<int>(2 * n),
                                                nullptr, nullptr)
                          : 0;
    // With an explicit length the conversion writes no terminator, so it is set here; a failed
    // conversion gives 0 and thus an empty text.
    out[written > 0 ? written : 0] = 0;
    const size_t bytes = fmbsnbcnt(out, n);
    out[bytes] = 0;
    *length = bytes;
    return out;
}

} // namespace

void String::AssignWide(const wchar_t* text)
{
    Free();
    AppendWide(text);
}

void String::AppendWide(const wchar_t* text)
{
    if (!text || !*text)
        return;
    size_t bytes = 0;
    char* narrow = Narrow(context, pool, text, &bytes);
    if (!narrow)
        return;
    Append(narrow);
    qwstg_fee(context, narrow);
}

// An ANSI byte yields at most one UTF-16 unit, so length_ + 1 units suffice: 5 bytes of text take
// 12 bytes. The copy is a snapshot that later Assign or Append calls do not update.
const wchar_t* String::Wide()
{
    if (wide_)
        qwstg_fee(context, wide_);
    wide_ = static_cast<wchar_t*>(qwstg_alc(context, 2 * length_ + 2, pool));
    if (!wide_)
        return nullptr;
    memset(wide_, 0, 2 * length_ + 2);
    if (length_)
        MultiByteToWideChar(CP_ACP, 0, text_, -1, wide_, static_cast<int>(length_ + 1));
    return wide_;
}

// A null String and one without text count as the same empty value.
bool String::Equal(const String* a, const String* b)
{
    const char* x = a ? a->text_ : nullptr;
    const char* y = b ? b->text_ : nullptr;
    if (!x || !y)
        return !x && !y;
    return (IsDBCS() ? _mbscmp(reinterpret_cast<const unsigned char*>(x), reinterpret_cast<const unsigned char*>(y))
                     : strcmp(x, y)) == 0;
}

bool RefTable::Grow(long slots)
{
    if (slots <= capacity_)
        return true;
    // Rounds up to a multiple of 25: 25 slots stay 25, 26 become 50. On failure the old array and
    // capacity remain in use.
    const long capacity = kStep * ((slots - 1) / kStep + 1);
    void* grown = qwstg_realc(context, items_, sizeof(void*) * capacity, pool);
    if (!grown)
        return false;
    items_ = static_cast<void**>(grown);
    // Slots beyond count_ stay null, so a Set that skips positions leaves readable empty slots:
    // Set(7) on three items makes the count 7 with 4 to 6 null.
    memset(items_ + capacity_, 0, sizeof(void*) * (capacity - capacity_));
    capacity_ = capacity;
    return true;
}

long RefTable::Set(long position, void* item)
{
    if (position < 1 || !Grow(position))
        return 0;
    if (count_ < position)
        count_ = position;
    items_[position - 1] = item;
    return position;
}

long RefTable::Insert(void* item, long position)
{
    if (position == 0)
        return Set(count_ + 1, item);
    if (position > count_ || position < 1)
        return Set(position, item);
    if (!Grow(count_ + 1))
        return 0;
    // With three items and position 2, two pointers move up one slot before the new one is stored.
    memmove(items_ + position, items_ + position - 1, sizeof(void*) * (count_ - position + 1));
    items_[position - 1] = item;
    ++count_;
    return position;
}

void* RefTable::Get(long position) const
{
    return position >= 1 && position <= count_ ? items_[position - 1] : nullptr;
}

long RefTable::Remove(long position)
{
    if (position < 1 || position > count_)
        return -1;
    memmove(items_ + position - 1, items_ + position, sizeof(void*) * (count_ - position));
    // The vacated last slot is cleared to keep the slots beyond the count null.
    items_[count_ - 1] = nullptr;
    --count_;
    return 0;
}

void RefTable::Clear()
{
    if (items_)
        qwstg_fee(context, items_);
    items_ = nullptr;
    count_ = capacity_ = 0;
}

std::wstring WideText(const char* text)
{
    if (!text)
        return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    // The measured size includes the terminator: "abc" gives 4 and a string of 3, whose own
    // terminator the second call overwrites with the same zero.
    std::wstring w(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_ACP, 0, text, -1, w.data(), n);
    return w;
}

std::string AnsiText(const wchar_t* text)
{
    if (!text)
        return {};
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

void* AllocAppMem(size_t length)
{
    Application* a = CurrentApplication();
    void* block = a && length ? qwstg_alc(a->context, length, a->pool) : nullptr;
    if (block)
        memset(block, 0, length);
    return block;
}

void FreeAppMem(void** block)
{
    Application* a = CurrentApplication();
    if (!a || !block || !*block)
        return;
    qwstg_fee(a->context, *block);
    *block = nullptr;
}

HandedOutPointers::~HandedOutPointers()
{
    if (!table_)
        return;
    // Release needs no null test because Add stores non-null pointers only.
    for (long i = 1; i <= table_->Count(); ++i)
        static_cast<IUnknown*>(table_->Get(i))->Release();
    table_->Destroy();
}

bool HandedOutPointers::Add(qwstg_context* context, qwstg_subpool* pool, IUnknown** pointer)
{
    if (!table_)
        table_ = Create<RefTable>(context, pool);
    if (*pointer && table_ && table_->Insert(*pointer, 0) > 0)
        return true;
    if (*pointer)
        (*pointer)->Release();
    *pointer = nullptr;
    return false;
}

bool HandedOutPointers::Release(unsigned long number)
{
    for (long i = 1; table_ && i <= table_->Count(); ++i) {
        auto* pointer = static_cast<IUnknown*>(table_->Get(i));
        if (reinterpret_cast<unsigned long>(pointer) == number) {
            // The entry goes before the reference does, so the table never lists a pointer already
            // released. Only the first match is taken: a pointer handed out twice has two entries
            // and can be given back twice.
            table_->Remove(i);
            pointer->Release();
            return true;
        }
    }
    return false;
}

} // namespace qw::ole
