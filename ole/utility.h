/* Inside ole/: the three small pieces every class of the OLE layer is built from. A storage
 * object records the storage context and sub-pool it was allocated in and frees itself there; a
 * string keeps ANSI text (and a wide copy on request) in its own context; a pointer table keeps
 * items at positions from 1 and grows in steps. Nothing here uses the C run-time heap and nothing
 * locks: each object belongs to one thread's OLE storage. */
#ifndef QW_OLE_UTILITY_H
#define QW_OLE_UTILITY_H

#include <windows.h>
#include <unknwn.h>

#include <new>
#include <string>
#include <utility>

#include "foundation/foundation.h"

namespace qw::ole {

/* The base of the layer's objects: where the object itself lives. */
class StorageObject {
public:
    virtual ~StorageObject() = default;
    /* Runs the destructor chain and, with bit 0 of flags set, frees the object's memory into the
     * context recorded in it. Every owner destroys with 1. */
    void Destroy(int flags = 1);

    qwstg_context* context = nullptr;
    qwstg_subpool* pool = nullptr;
};

/* Allocates a zero-filled T in the context and sub-pool, records them in it and constructs it;
 * null when the allocation fails (the caller reports its own error). */
template <typename T, typename... Args>
T* Create(qwstg_context* context, qwstg_subpool* pool, Args&&... args)
{
    void* memory = context ? qwstg_alc(context, sizeof(T), pool) : nullptr;
    if (!memory)
        return nullptr;
    memset(memory, 0, sizeof(T));
    T* object = new (memory) T(std::forward<Args>(args)...);
    object->context = context;
    object->pool = pool;
    return object;
}

/* MTCPPSTRING: NUL-terminated ANSI text (null for the empty string) and its length in bytes. */
class String : public StorageObject {
public:
    ~String() override;
    const char* Text() const { return text_ ? text_ : ""; }
    size_t Length() const { return length_; }
    void Assign(const char* text);
    void Append(const char* text);
    void AssignWide(const wchar_t* text);
    void AppendWide(const wchar_t* text);
    /* A UTF-16 copy of the whole text, valid until the next request or the string's end; null
     * when it cannot be made. */
    const wchar_t* Wide();
    static bool Equal(const String* a, const String* b);

private:
    void Free();
    char* text_ = nullptr;
    size_t length_ = 0;
    wchar_t* wide_ = nullptr;
};

/* MTCPPREFTABLE: pointers at positions 1 to count; empty slots hold null. The table never
 * destroys an item. */
class RefTable : public StorageObject {
public:
    static constexpr long kStep = 25;
    ~RefTable() override { Clear(); }
    /* Position below 1: 0 and nothing changes; otherwise the item at position, which is answered. */
    long Set(long position, void* item);
    /* Position 0 appends; beyond count it is a Set; otherwise the later items move up. */
    long Insert(void* item, long position);
    void* Get(long position) const;
    /* -1 for a position outside 1 to count; otherwise the later items move down and 0. */
    long Remove(long position);
    void Clear();
    long Count() const { return count_; }
    long Capacity() const { return capacity_; }

private:
    bool Grow(long slots);
    void** items_ = nullptr;
    long count_ = 0;
    long capacity_ = 0;
};

/* The interface pointers an object handed a script as numbers (GetNativePointer), each with the
 * reference it carries: a number given back is released only when it is one of them, once; the
 * ones never given back are released with the object. */
class HandedOutPointers {
public:
    ~HandedOutPointers();
    /* Keeps *pointer (its reference now the table's); when it cannot be kept its reference is
     * released, *pointer set to null, and the answer is false. */
    bool Add(qwstg_context* context, qwstg_subpool* pool, IUnknown** pointer);
    /* Releases and forgets the pointer of that number: false when it was not handed out here. */
    bool Release(unsigned long number);

private:
    RefTable* table_ = nullptr;
};

/* An ANSI text as UTF-16 and back (empty for null), for the calls that cross into COM. */
std::wstring WideText(const char* text);
std::string AnsiText(const wchar_t* text);

/* Per-thread memory of the calling thread's OLE record: a zero-filled block (null without a
 * record), and its release (the pointer is set to null). */
void* AllocAppMem(size_t length);
void FreeAppMem(void** block);

} // namespace qw::ole

#endif
