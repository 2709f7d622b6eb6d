// The base of every runtime instance: the default answers of the 30 operations, the reference list
// (a dense array of records on the shared heap, grown 15 at a time), and the exported operations
// that ask an instance for its class, parent and copies, destroy it and invoke its routines.
// Relies on the shared heap, the session's trace channel and the runtime class record.
#include "objects/instances/rtinst.h"

#include <string.h>

#include <new>

#include "objects/instances/instances.h"
#include "objects/types/type_records.h"

namespace {

constexpr int kTraceClasses = 25;
constexpr char kRefSourceApi[] = "objapi.cpp";
constexpr long kRefLineApi = 2171;

// The text reaches _sh_dbg_out first although it stands between the numbers here, so a format must
// take its %s before them.
void trace(obthis* s, int level, const char* format, unsigned long a, const char* text, unsigned long b)
{
    if (!s || !s->trace || !sh_dbg_query(s->trace, level))
        return;
    sh_dbg_set_this(s->trace);
    _sh_dbg_out(level, format, text, a, b);
}

// The word at a slot, as an instance pointer.
OB_RTINST_BASE*& word_at(void* slot) { return *static_cast<OB_RTINST_BASE**>(slot); }

}  // namespace

// ---- OB_RTINST_BASE: slots 0 to 20 and the reference list

OB_RTINST_BASE::OB_RTINST_BASE()
    : refs(nullptr), reached(0), capacity(0), step(OB_RTINST_REF_STEP), ref_storage(nullptr), ref_count(0),
      counted_count(0), underlying(nullptr)
{
}

long __stdcall OB_RTINST_BASE::QueryInterface(const void*, void** out)
{
    if (out)
        *out = nullptr;
    return OB_E_NOINTERFACE_RESULT;
}
// Neither call touches the reference records, so pairing them does not keep an instance alive.
long __stdcall OB_RTINST_BASE::AddRef() { return 1; }
long __stdcall OB_RTINST_BASE::Release() { return 1; }
// Frees the records without clearing the slots they name; where slots may still point here,
// dropAllReferences has to come first. Bit 0 of delete_flag also gives the instance's own block
// back to the shared heap, so that block must have come from there.
long __stdcall OB_RTINST_BASE::destruct(long delete_flag)
{
    if (refs)
        QwHeap_free(refs);
    refs = nullptr;
    if (delete_flag & 1) {
        this->~OB_RTINST_BASE();
        ob_rtinst_free(this);
    }
    return 0;
}
long __stdcall OB_RTINST_BASE::destroy(long, long) { return OB_E_NOT_SUPPORTED; }
long __stdcall OB_RTINST_BASE::getClassRef(OB_RUNTIME_CLASS** out)
{
    if (out)
        *out = nullptr;
    return OB_E_NOT_SUPPORTED;
}
long __stdcall OB_RTINST_BASE::getClassName(const char**) { return OB_E_NOT_SUPPORTED; }
long __stdcall OB_RTINST_BASE::getParent(OB_RTINST** out)
{
    if (out)
        *out = nullptr;
    return OB_E_NOT_SUPPORTED;
}
long __stdcall OB_RTINST_BASE::getFieldCount(unsigned long*) { return OB_E_NOT_SUPPORTED; }
long __stdcall OB_RTINST_BASE::getFirstUserField(unsigned long*) { return OB_E_NOT_SUPPORTED; }
long __stdcall OB_RTINST_BASE::getField(unsigned long, OT_DATA_NODE*) { return OB_E_NOT_SUPPORTED; }
long __stdcall OB_RTINST_BASE::reserved11(unsigned long, OT_DATA_NODE*) { return OB_E_NOT_SUPPORTED; }
long __stdcall OB_RTINST_BASE::getFieldAddress(unsigned long, OT_DATA_NODE**) { return OB_E_NOT_SUPPORTED; }
long __stdcall OB_RTINST_BASE::reserved13(unsigned long, unsigned long) { return OB_E_NOT_SUPPORTED; }
long __stdcall OB_RTINST_BASE::setField(unsigned long, OT_DATA_NODE*) { return OB_E_NOT_SUPPORTED; }
long __stdcall OB_RTINST_BASE::reserved15(unsigned long, unsigned long) { return OB_E_NOT_SUPPORTED; }
long __stdcall OB_RTINST_BASE::invokeDynamic(OB_RUNTIME_CLASS*, long, const char*, unsigned long, OT_DATA_NODE*,
                                             OT_DATA_NODE*)
{
    return OB_E_NOT_SUPPORTED;
}
long __stdcall OB_RTINST_BASE::invokeStatic(OB_RUNTIME_CLASS*, unsigned long, unsigned long, OT_DATA_NODE*,
                                            OT_DATA_NODE*)
{
    return OB_E_NOT_SUPPORTED;
}
long __stdcall OB_RTINST_BASE::invokeDynamicAsync(OB_RUNTIME_CLASS*, unsigned long, unsigned long, unsigned long,
                                                  unsigned long)
{
    return OB_E_NOT_SUPPORTED;
}
long __stdcall OB_RTINST_BASE::invokeStaticAsync(OB_RUNTIME_CLASS*, unsigned long, unsigned long, unsigned long)
{
    return OB_E_NOT_SUPPORTED;
}
long __stdcall OB_RTINST_BASE::reserved20() { return 0; }

// Grows the array in whole steps until i fits: from capacity 15 with step 15, i = 40 goes through
// 30 to 45. Null means memory ran out, with the old array and counts unchanged. The returned
// pointer holds only until the next growth, which may move the array.
OB_RTINST_REF* OB_RTINST_BASE::reference_at(unsigned long i)
{
    if (i >= reached) {
        if (i >= capacity) {
            unsigned long grown = capacity + step;
            while (grown <= i)
                grown += step;
            auto* bigger = static_cast<OB_RTINST_REF*>(QwHeap_realloc(refs, grown * sizeof(OB_RTINST_REF)));
            if (!bigger)
                return nullptr;
            memset(bigger + capacity, 0, (grown - capacity) * sizeof(OB_RTINST_REF));
            refs = bigger;
            capacity = grown;
        }
        reached = i + 1;
    }
    return &refs[i];
}

// Appends at index ref_count without looking for duplicates, so a slot added twice needs two
// removals. Storing the instance in the slot is left to the caller. A nonzero local makes an
// uncounted record.
long OB_RTINST_BASE::addReference(void* slot, long local, const char*, long)
{
    OB_RTINST_REF* r = reference_at(ref_count);
    if (!r)
        return OB_E_FAIL;
    r->slot = slot;
    r->counted = local ? 0 : 1;
    ++ref_count;
    if (r->counted)
        ++counted_count;
    return 0;
}

// Removes one record and does not destroy the instance, even when the last one goes. With records
// A, B, C, removing A lowers ref_count to 2, copies C to index 0 and empties index 2. An unknown
// slot changes nothing and gives OB_E_FAIL.
long OB_RTINST_BASE::removeReference(void* slot)
{
    // From the newest record: a hold is mostly given back soon after it was taken (a call's hold
    // on its instance is the newest while the call lasts), and a slot held twice gives back its
    // newest hold first.
    for (unsigned long i = ref_count; i-- > 0;) {
        if (refs[i].slot != slot)
            continue;
        --ref_count;
        if (refs[i].counted)
            --counted_count;
        // Cleared only while it still points here, so a slot already given to another instance
        // keeps its new word.
        if (slot && word_at(slot) == this)
            word_at(slot) = nullptr;
        refs[i] = refs[ref_count];  // the last record fills the hole: the array stays dense
        refs[ref_count] = OB_RTINST_REF{};
        return 0;
    }
    return OB_E_FAIL;
}

// Touches no slot: whatever the slots should hold has to be written before, while the records
// still name them.
void OB_RTINST_BASE::reset_references()
{
    if (refs)
        QwHeap_free(refs);
    refs = nullptr;
    reached = capacity = ref_count = counted_count = 0;
    step = OB_RTINST_REF_STEP;
}

// Counted and uncounted slots alike are nulled if they still point here. Each is read through its
// recorded address, so a slot whose memory goes away must be removed or moved beforehand.
long OB_RTINST_BASE::dropAllReferences()
{
    for (unsigned long i = 0; i < ref_count; ++i)
        if (refs[i].slot && word_at(refs[i].slot) == this)
            word_at(refs[i].slot) = nullptr;
    reset_references();
    return 0;
}

// Call this while the old address is readable and still contains the instance; otherwise the
// records stay put, although one match is enough for a 0 result. The word at the new address is
// not written here.
long OB_RTINST_BASE::updateReference(void* old_slot, void* new_slot)
{
    // Every hold of the moved word follows it (a slot may be held twice, counted and not): a
    // record left at the old address would later be cleared there, in memory the word has left.
    const bool follow = old_slot != new_slot && old_slot && word_at(old_slot) == this;
    bool found = false;
    for (unsigned long i = 0; i < ref_count; ++i) {
        if (refs[i].slot != old_slot)
            continue;
        found = true;
        if (!follow)
            break;
        refs[i].slot = new_slot;
    }
    return found ? 0 : OB_E_FAIL;
}

// ---- OB_RTINST: slots 21 to 29

OB_RTINST::OB_RTINST(const OB_RTINST& source) : OB_RTINST_BASE()
{
    // The source's records are not taken over: their slots point at the source, so the copy starts
    // with no holders. The underlying pointer is shared by both afterwards.
    underlying = source.underlying;
    used = source.used;
}

long __stdcall OB_RTINST::isUsed() { return used; }
long __stdcall OB_RTINST::markUsed()
{
    used = 1;
    return 0;
}
long __stdcall OB_RTINST::clearUsed()
{
    used = 0;
    return 0;
}
// Calls the virtual markUsed, so an overriding class does its own marking. Uncounted holds alone
// do not mark, and an earlier mark is not cleared.
long __stdcall OB_RTINST::markIfReferenced()
{
    if (counted_count != 0)
        markUsed();
    return 0;
}
long __stdcall OB_RTINST::reserved25() { return OB_E_NOT_SUPPORTED; }
// The result is 0 even when no memory was found; the null written to the output tells the caller.
long __stdcall OB_RTINST::clone(OB_RTINST** out)
{
    void* block = ob_rtinst_alloc(sizeof(OB_RTINST));
    // A plain OB_RTINST has no further state: the copy is the base copy.
    struct Plain : OB_RTINST {
        explicit Plain(const OB_RTINST& source) : OB_RTINST(source) {}
    };
    OB_RTINST* copy = block ? new (block) Plain(*this) : nullptr;
    if (out)
        *out = copy;
    return 0;
}
// Slots are redirected without checking their present word, unlike dropAllReferences. The target
// must be another instance, since adding to this list would raise the very ref_count the loop runs
// to. With a null target the slots keep their words and just the records go.
long __stdcall OB_RTINST::moveReferencesTo(OB_RTINST* target)
{
    if (target) {
        for (unsigned long i = 0; i < ref_count; ++i) {
            if (refs[i].slot)
                word_at(refs[i].slot) = target;
            // The parameter is local, the opposite of counted, so the flag is inverted: a counted
            // record passes 0 and counts in the target too.
            target->addReference(refs[i].slot, refs[i].counted ? 0 : 1, nullptr, 0);
        }
    }
    reset_references();
    return 0;
}
long __stdcall OB_RTINST::getFieldLValue(unsigned long, OT_DATA_NODE**) { return 1; }
long __stdcall OB_RTINST::reserved29(unsigned long, unsigned long, unsigned long, unsigned long, unsigned long,
                                     unsigned long)
{
    return 0;
}

// ---- helpers

void* ob_rtinst_alloc(size_t size) { return QwHeap_malloc(size); }
// Goes up by one with each ob_rtinst_free, so two readings that differ show a free in between.
unsigned long ob_rtinst_free_count = 1;

void ob_rtinst_free(void* block)
{
    __atomic_fetch_add(&ob_rtinst_free_count, 1, __ATOMIC_ACQ_REL);
    QwHeap_free(block);
}

OB_RUNTIME_CLASS* ob_get_rtinst_class_ref(OB_RTINST* instance)
{
    OB_RUNTIME_CLASS* cls = nullptr;
    if (!instance || instance->getClassRef(&cls) < 0)
        return nullptr;
    return cls;
}

// A null instance, a failed call and a missing name fall back to a literal, so the result can go
// straight into a %s.
const char* ob_rtinst_class_name(OB_RTINST* instance)
{
    const char* name = nullptr;
    if (!instance || instance->getClassName(&name) < 0 || !name)
        return "";
    return name;
}

OB_RTINST* ob_rtinst_parent(OB_RTINST* instance)
{
    OB_RTINST* parent = nullptr;
    if (!instance || instance->getParent(&parent) < 0)
        return nullptr;
    return parent;
}

// ---- the session's holds on its exceptions

namespace {

constexpr char kRefSourceSession[] = "session";

// Putting B over A: B gains a counted record, removing A's record nulls the field because it still
// points at A, and B is stored last so that this null does not survive. Setting the same exception
// again returns early, which avoids a second record for one field.
void hold_in(OB_RTINST** field, OB_RTINST* exception)
{
    OB_RTINST* held = *field;
    if (held == exception)
        return;
    if (exception)
        exception->addReference(field, 0, kRefSourceSession, __LINE__);
    // A field set without its record (memory ran out) has none to remove: it is cleared all the same.
    if (held)
        held->removeReference(field);
    *field = exception;
}

}  // namespace

// The pending and caught fields are separate slots: one exception in both has two records and a
// counted_count of 2 from them.
void ob_set_pending_exception(obthis* s, OB_RTINST* exception)
{
    if (s)
        hold_in(&s->pending_exception, exception);
}

void ob_set_caught_exception(obthis* s, OB_RTINST* exception)
{
    if (s)
        hold_in(&s->caught_exception, exception);
}

// Has to run while the session's memory exists: the records name addresses inside it, and a later
// dropAllReferences would read them.
void ob_release_session_exceptions(obthis* s)
{
    if (!s)
        return;
    hold_in(&s->pending_exception, nullptr);
    hold_in(&s->caught_exception, nullptr);
}

// ---- exported entries

QW_EXTERN_C_BEGIN

OB_RTINST* QWAPI ob_copy_rtinst(obthis* s, OB_RTINST* instance)
{
    try {
        if (!instance)
            return nullptr;
        // Nobody else holds an instance without records: it is handed over instead of copied.
        OB_RTINST* copy = instance;
        // The test is on ref_count, not counted_count, so a single uncounted hold is enough to
        // cause a clone.
        if (instance->ref_count != 0)
            instance->clone(&copy);
        trace(s, kTraceClasses,
              "In ob_copy_rtinst, Class:     %s\n%I                 From Obinst id: %#08lX\n%I                   "
              "To Obinst id: %#08lX\n",
              reinterpret_cast<unsigned long>(instance), ob_rtinst_class_name(instance),
              reinterpret_cast<unsigned long>(copy));
        return copy;
    } catch (...) {
        return nullptr;
    }
}

// A root gives itself and null gives null. A cycle ends after 65536 hops with whichever instance
// was reached.
OB_RTINST* QWAPI ob_get_primary_rtinst(obthis*, OB_RTINST* instance)
{
    // A parent chain is a tree's path to its root; the bound only stops a corrupted cycle.
    for (int hops = 0; instance && hops < 0x10000; ++hops) {
        OB_RTINST* parent = ob_rtinst_parent(instance);
        if (!parent)
            return instance;
        instance = parent;
    }
    return instance;
}

// Reduces the outcome to 1 or 0, where a null instance, a negative result and an exception all
// give 0; ob_rtinst_destroy passes the result of destroy on unchanged.
long QWAPI ob_destroy_rtinst(obthis*, OB_RTINST* instance)
{
    try {
        return instance && instance->destroy(0, 0) >= 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

long QWAPI ob_rtinst_destroy(obthis*, OB_RTINST* instance, long how, long flags)
{
    try {
        return instance ? instance->destroy(how, flags) : OB_E_FAIL;
    } catch (...) {
        return OB_E_FAIL;
    }
}

// The return value tells whether a class was found, not whether it has a group: a class without
// one answers 1 with its class id and OB_NO_GROUP. Either output may be null.
long QWAPI ob_get_rtinst_class_id(obthis*, OB_RTINST* instance, unsigned short* group_id, unsigned short* class_id)
{
    OB_RUNTIME_CLASS* cls = ob_get_rtinst_class_ref(instance);
    if (group_id)
        *group_id = cls && cls->group ? cls->group->id : OB_NO_GROUP;
    if (class_id)
        *class_id = cls ? cls->class_id : OB_NO_CLASS;
    return cls ? 1 : 0;
}

// As in the three entries after it, a null instance or a thrown exception gives OB_E_FAIL, while a
// class that keeps the base operation answers OB_E_NOT_SUPPORTED.
long QWAPI ob_invoke_static(OB_RTINST* instance, OB_RUNTIME_CLASS* cls, unsigned long vtable_id, unsigned long argc,
                            OT_DATA_NODE* args, OT_DATA_NODE* out)
{
    try {
        return instance ? instance->invokeStatic(cls, vtable_id, argc, args, out) : OB_E_FAIL;
    } catch (...) {
        return OB_E_FAIL;
    }
}

long QWAPI ob_invoke_dynamic(OB_RTINST* instance, OB_RUNTIME_CLASS* cls, long optional, const char* name,
                             unsigned long argc, OT_DATA_NODE* args, OT_DATA_NODE* out)
{
    try {
        return instance ? instance->invokeDynamic(cls, optional, name, argc, args, out) : OB_E_FAIL;
    } catch (...) {
        return OB_E_FAIL;
    }
}

long QWAPI ob_invoke_staticAsync(OB_RTINST* instance, OB_RUNTIME_CLASS* cls, unsigned long a, unsigned long b,
                                 unsigned long c)
{
    try {
        return instance ? instance->invokeStaticAsync(cls, a, b, c) : OB_E_FAIL;
    } catch (...) {
        return OB_E_FAIL;
    }
}

long QWAPI ob_invoke_dynamicAsync(OB_RTINST* instance, OB_RUNTIME_CLASS* cls, unsigned long a, unsigned long b,
                                  unsigned long c, unsigned long d)
{
    try {
        return instance ? instance->invokeDynamicAsync(cls, a, b, c, d) : OB_E_FAIL;
    } catch (...) {
        return OB_E_FAIL;
    }
}

void QWAPI ob_insert_instance_ref(obthis* s, OB_RTINST* instance, void* slot)
{
    ob_insert_inst_ref_dbg(s, instance, slot, kRefSourceApi, kRefLineApi);
}

// Adds a counted hold; a record that could not be added is not reported.
void QWAPI ob_insert_inst_ref_dbg(obthis*, OB_RTINST* instance, void* slot, const char* source, long line)
{
    if (instance)
        instance->addReference(slot, 0, source, line);
}

// This hold is left out of ob_object_reference_count and markIfReferenced, yet dropAllReferences
// still clears its slot.
void QWAPI ob_insert_local_inst_ref_dbg(obthis*, OB_RTINST* instance, void* slot, const char* source, long line)
{
    if (instance)
        instance->addReference(slot, 1, source, line);
}

// The instance is found through the slot itself, so this has to run before the word is
// overwritten, and the word must be null or a live instance. A slot without a record keeps its
// word.
void QWAPI ob_clear_instance_ref_no_del(obthis*, void* slot)
{
    if (!slot)
        return;
    if (OB_RTINST_BASE* instance = word_at(slot))
        instance->removeReference(slot);
}

void QWAPI ob_update_back_reference(obthis*, OB_RTINST* instance, void* old_slot, void* new_slot)
{
    if (instance)
        instance->updateReference(old_slot, new_slot);
}

unsigned long QWAPI ob_object_reference_count(obthis*, OB_RTINST* instance)
{
    return instance ? instance->counted_count : 0;
}

void* QWAPI ob_get_underlying_object(obthis*, OB_RTINST* instance) { return instance ? instance->underlying : nullptr; }

// Replaces the pointer only; the object it named before is not released, and a clone may still
// share it.
void QWAPI ob_set_underlying_object(obthis*, OB_RTINST* instance, void* object)
{
    if (instance)
        instance->underlying = object;
}

OB_RTINST* QWAPI ob_get_parent_obinst(obthis*, OB_RTINST* instance) { return ob_rtinst_parent(instance); }

QW_EXTERN_C_END
