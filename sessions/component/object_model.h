// What every component object shares: one heap block holding the primary interface and its
// faces, one reference count (plain, or interlocked for the objects that may be shared between
// threads), QueryInterface through any face answering every id of the object, the deleting
// destructor in the primary table's last slot, and the creation pattern of the CreateQWI*
// entries. Also the object list of the list objects. Internal to sessions/component; relies on
// the front door and the process heap.
#ifndef QW_SESSIONS_COMPONENT_OBJECT_MODEL_H
#define QW_SESSIONS_COMPONENT_OBJECT_MODEL_H

#include <windows.h>

#include <new>
#include <utility>

#include "foundation/foundation.h"
#include "sessions/component/component.h"

namespace qw::component {

enum class Count { Plain, Interlocked };

inline bool same_id(const QWIID* a, const QWIID& b) { return QWUtil_IsEqualQWIID(a, &b) != 0; }

// Self is the final class; Primary its primary interface (whose last slot is Destroy); Faces the
// further faces. Self answers its face for an id with `void* face(const QWIID& id)` (null when
// it has none); QWIUnknown is answered here with the primary interface.
template <class Self, Count Counting, class Primary, class... Faces>
class Object : public Primary, public Faces... {
public:
    QWRESULT QWAPI QueryInterface(const QWIID* id, void** out) override
    {
        if (!id || !out)
            return QWRESULT_FAIL;
        void* face = same_id(id, QWIID_QWIUnknown) ? static_cast<Primary*>(this) : self()->face(*id);
        if (!face)
            return QWRESULT_FAIL;
        AddRef();
        *out = face;
        return QWRESULT_OK;
    }
    unsigned long QWAPI AddRef() override
    {
        if constexpr (Counting == Count::Interlocked)
            return static_cast<unsigned long>(InterlockedIncrement(&count_));
        else
            return static_cast<unsigned long>(++count_);
    }
    unsigned long QWAPI Release() override
    {
        long left;
        if constexpr (Counting == Count::Interlocked)
            left = InterlockedDecrement(&count_);
        else
            left = --count_;
        if (left == 0)
            self()->Destroy(1);
        return static_cast<unsigned long>(left);
    }
    QWRESULT QWAPI Destroy(unsigned long) override
    {
        delete self();
        return QWRESULT_OK;
    }

    static void* operator new(size_t size) noexcept { return QwHeap_malloc(size); }
    static void operator delete(void* block) { QwHeap_free(block); }

    Primary* primary() { return static_cast<Primary*>(this); }

protected:
    Object() = default;
    ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

private:
    Self* self() { return static_cast<Self*>(this); }
    long count_ = 0;
};

// The creation pattern: allocate, construct, let the object report its own construction
// (`bool built()` when Self has one), hand out `Face` with the caller's one reference; on failure
// free the object and null the out argument.
template <class Self, class Face, class... Args>
QWRESULT hand_out(Face** out, Args&&... args)
{
    if (!out)
        return QWRESULT_FAIL;
    *out = nullptr;
    Self* object = new Self(std::forward<Args>(args)...);
    if (!object)
        return QWRESULT_FAIL;
    if constexpr (requires { object->built(); }) {
        if (!object->built()) {
            delete object;
            return QWRESULT_FAIL;
        }
    }
    Face* face = static_cast<Face*>(object);
    face->AddRef();
    *out = face;
    return QWRESULT_OK;
}

// A counted reference on a component object, released when it goes.
template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p, bool add = true) : p_(p)
    {
        if (p_ && add)
            p_->AddRef();
    }
    Ref(const Ref& other) : Ref(other.p_) {}
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Ref& operator=(Ref other) noexcept
    {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Ref()
    {
        if (p_)
            p_->Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T** put()
    {
        *this = Ref();
        return &p_;
    }
    // Hands the reference over to an out argument.
    T* detach() { return std::exchange(p_, nullptr); }

private:
    T* p_ = nullptr;
};

// The face `Face` of any object, with one reference (empty when it has none).
template <class Face>
Ref<Face> query(QWIUnknown* object, const QWIID& id)
{
    Ref<Face> face;
    if (object)
        object->QueryInterface(&id, reinterpret_cast<void**>(face.put()));
    return face;
}

// The ordered list of the list objects: circular, doubly linked, a head, a tail (the last node
// added), a count and one cursor. It holds no references of its own.
class ObjectList {
public:
    ObjectList() = default;
    ~ObjectList() { clear(); }
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;

    bool add(void* object);
    // The object of the first node holding it (from the head), unlinked; null when absent.
    void* remove(void* object);
    unsigned long count() const { return count_; }
    void* first();
    void* next();
    void* last();
    void* previous();
    void clear();

private:
    struct Node {
        Node* next;
        Node* previous;
        void* object;
    };
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    Node* cursor_ = nullptr;
    unsigned long count_ = 0;
};

// A list object over ObjectList: Add takes a reference, Remove gives one back, the moves hand
// out one reference or fail with a null object at either end.
template <class Self, Count Counting, class List, class Item>
class ListObject : public Object<Self, Counting, List> {
public:
    ~ListObject()
    {
        for (void* item = items_.first(); item; item = items_.next())
            static_cast<Item*>(item)->Release();
    }
    QWRESULT QWAPI Add(Item* item) override
    {
        if (!item || !items_.add(item))
            return QWRESULT_FAIL;
        item->AddRef();
        return QWRESULT_OK;
    }
    QWRESULT QWAPI Remove(Item* item) override
    {
        if (!item || !items_.remove(item))
            return QWRESULT_FAIL;
        item->Release();
        return QWRESULT_OK;
    }
    QWRESULT QWAPI Count(unsigned long* count) override
    {
        if (!count)
            return QWRESULT_FAIL;
        *count = items_.count();
        return QWRESULT_OK;
    }
    QWRESULT QWAPI First(Item** item) override { return move(item, items_.first()); }
    QWRESULT QWAPI Next(Item** item) override { return move(item, items_.next()); }
    QWRESULT QWAPI Last(Item** item) override { return move(item, items_.last()); }
    QWRESULT QWAPI Previous(Item** item) override { return move(item, items_.previous()); }

private:
    static QWRESULT move(Item** out, void* found)
    {
        if (!out)
            return QWRESULT_FAIL;
        *out = static_cast<Item*>(found);
        if (!found)
            return QWRESULT_FAIL;
        (*out)->AddRef();
        return QWRESULT_OK;
    }
    ObjectList items_;
};

}  // namespace qw::component

#endif
