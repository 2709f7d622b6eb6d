// The TDS writer's client proxy and the wire form of result sets: one typed sequence per column,
// written item by item (octets as one binary block), stopping at the first failed write.
#include "remote/tds_writer.h"

namespace qw::remote {
namespace TabularResults {
namespace {

// Nothing checks T against the data: it has to be the item type that Column's declaration gives
// for the sequence, or the index steps by the wrong size.
template <class T>
const T* items(const ZorSequence& sequence)
{
    return static_cast<const T*>(sequence.buffer);
}

/* The sequence that a type code uses, or null when it has none. */
const ZorSequence* values_of(const Column* c)
{
    // The code chooses the storage as well as the wire type: FLOAT shares the doubles with DOUBLE
    // while REAL has its own floats, and BIGINT travels with NUMERIC and DECIMAL as binary items,
    // not with the integers.
    switch (c->type) {
    case kBit: return &c->bits;
    case kTinyInt: return &c->tinyints;
    case kSmallInt: return &c->smallints;
    case kInteger: return &c->integers;
    case kReal: return &c->reals;
    case kFloat:
    case kDouble: return &c->doubles;
    case kChar:
    case kVarChar:
    case kLongVarChar: return &c->texts;
    case kBinary:
    case kVarBinary:
    case kLongVarBinary: return &c->binaries;
    case kNumeric:
    case kDecimal:
    case kBigInt: return &c->decimals;
    case kDate: return &c->dates;
    case kTime: return &c->times;
    case kTimestamp: return &c->timestamps;
    default: return nullptr;
    }
}

}  // namespace

// The order of the writes is the format: nothing marks the fields, so the type code alone tells
// which value sequence follows. For a code without a sequence, such as 0, the null indicators come
// directly after the type code.
void WriteColumn(ZorStream* s, const Column* c)
{
    const ZorStreamOps* o = s->ops;
    o->write_ulong(s, c->word0);
    o->write_ulong(s, c->word1);
    o->write_ulong(s, c->word2);
    o->write_string(s, c->text0 ? c->text0 : "", 0);
    o->write_string(s, c->text1 ? c->text1 : "", 0);
    o->write_long(s, c->type);
    if (const ZorSequence* v = values_of(c)) {
        if (c->type == kTinyInt) {
            o->write_binary(s, v->buffer, v->length);
        } else {
            // The count goes out before the items and is not corrected when a write fails part
            // way; the status test ends the loop, and the record is then incomplete on the stream.
            o->write_ulong(s, v->length);
            for (unsigned long i = 0; i < v->length && s->status == 0; ++i) {
                switch (c->type) {
                case kBit: o->write_boolean(s, items<unsigned char>(*v)[i]); break;
                case kSmallInt: o->write_short(s, items<short>(*v)[i]); break;
                case kInteger: o->write_long(s, items<long>(*v)[i]); break;
                case kReal: o->write_float(s, items<float>(*v)[i]); break;
                case kChar:
                case kVarChar:
                case kLongVarChar: {
                    // A null pointer still has to put an item on the stream, or fewer texts than
                    // the announced count would follow.
                    const char* text = items<char*>(*v)[i];
                    o->write_string(s, text ? text : "", 0);
                    break;
                }
                case kBinary:
                case kVarBinary:
                case kLongVarBinary:
                case kNumeric:
                case kDecimal:
                case kBigInt: {
                    const Binary& b = items<Binary>(*v)[i];
                    o->write_binary(s, b.buffer, b.length);
                    break;
                }
                case kTimestamp: {
                    // Two doubles make one item, date first, so a count of 3 is followed by 6
                    // doubles.
                    const Timestamp& t = items<Timestamp>(*v)[i];
                    o->write_double(s, &t.date);
                    o->write_double(s, &t.time);
                    break;
                }
                default:  // the doubles, dates and times
                    // Dates and times are stored as doubles, so they need no case of their own. A
                    // type code added to values_of with another item type needs its own case
                    // above, or its buffer would be read in steps of eight bytes.
                    o->write_double(s, &items<double>(*v)[i]);
                    break;
                }
            }
        }
    }
    o->write_ulong(s, c->nulls.length);
    for (unsigned long i = 0; i < c->nulls.length && s->status == 0; ++i)
        o->write_boolean(s, items<unsigned char>(c->nulls)[i]);
}

void WriteResultSetRecord(ZorStream* s, const ResultSet* r)
{
    s->ops->write_ulong(s, r->word);
    s->ops->write_ulong(s, r->columns.length);
    for (unsigned long i = 0; i < r->columns.length && s->status == 0; ++i)
        WriteColumn(s, &items<Column>(r->columns)[i]);
}

}  // namespace TabularResults

namespace TDS {
namespace {
const ZorAllocSite kWriterSite = {0, "Writer*", "tds_writer", __LINE__};

/* One call: the stream, what write_arguments puts on it, the invoke, an undeclared user exception
 * logged, and FinishCall. */
template <class WriteArguments>
void call(ZorObjectRef* target, const char* operation, const char* unknown_text, WriteArguments write_arguments)
{
    // Opened outside the try: when this raises there is no stream to finish.
    ZorStream* s = open_call(target, operation);
    try {
        write_arguments(s);
        s->ops->invoke(s);
        settle_unknown_user_exception(s, unknown_text);
    } catch (...) {
        // finish runs here on the failing path only; finish_call stays outside the try block, so
        // an exception from it cannot lead to a second finish.
        s->ops->finish(s);
        throw;
    }
    finish_call(s);
}
}  // namespace

void* Writer::operator new(size_t size) { return orb_alloc(&kWriterSite, static_cast<unsigned long>(size)); }

void Writer::operator delete(void* memory) { orb_entries()->ZorMemory__free(memory, 1); }

Writer* Writer::Make(ZorObjectRef* narrowed)
{
    Writer* writer;
    try {
        // The reference belongs to this function from the call on, so it is deleted when no writer
        // can be made; the caller must not delete it again.
        writer = new Writer();
    } catch (...) {
        orb_entries()->delete_ZorObjectRef(narrowed);
        throw;
    }
    writer->reference = narrowed;
    return writer;
}

Writer::~Writer()
{
    if (reference)
        orb_entries()->delete_ZorObjectRef(reference);
}

void Writer::write__ResultSet(const TabularResults::ResultSet* result_set)
{
    call(reference, "write__ResultSet", "TDS::Writer::write__ResultSet -- unknown user exception '%.100s'",
         [&](ZorStream* s) { TabularResults::WriteResultSetRecord(s, result_set); });
}

void Writer::write__ResultSets(const ZorSequence* list)
{
    call(reference, "write__ResultSets", "TDS::Writer::write__ResultSets -- unknown user exception '%.100s'",
         [&](ZorStream* s) {
             s->ops->write_ulong(s, list ? list->length : 0);
             for (unsigned long i = 0; list && i < list->length && s->status == 0; ++i)
                 TabularResults::WriteResultSetRecord(s, &static_cast<const TabularResults::ResultSet*>(list->buffer)[i]);
         });
}

Writer* ObtainWriter()
{
    ZOR_ORB_TABLE* t = orb_entries();
    OrbHolder* orb = OrbHolder::Make(nullptr, nullptr, nullptr);
    ObjectHolder* initial = nullptr;
    try {
        long code = 0;
        initial = ObjectHolder::Make(t->ZorORB_string_to_object(&code, orb->orb, "Zorvan/TDS"));
        CORBA::raise_code(code);
        if (!initial->reference)
            throw CORBA::INV_OBJREF();
        ZorObjectRef* narrowed = t->ZorObjectRef_narrow(&code, initial->reference, kWriterId);
        // A reference can come back together with an error code; it is deleted before raise_code
        // leaves, since nothing else holds it.
        if (code != 0 && narrowed)
            t->delete_ZorObjectRef(narrowed);
        CORBA::raise_code(code);
        if (!narrowed)
            throw CORBA::INV_OBJREF();
        // Make owns narrowed even when it fails, so the handler below releases just the initial
        // reference and the ORB holder.
        Writer* writer = Writer::Make(narrowed);
        initial->Release();
        orb->Release();
        return writer;
    } catch (...) {
        if (initial)
            initial->Release();
        orb->Release();
        throw;
    }
}

}  // namespace TDS
}  // namespace qw::remote
