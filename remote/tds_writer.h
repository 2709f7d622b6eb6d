/* Result sets on the ORB: the records of the application server's module TabularResults (a
 * ResultSet of Columns, each column carrying all its values in one typed sequence), their wire
 * form on a request stream, and the client proxy of the server's TDS writer interface
 * ("IDL:TDS/Writer:1.0"), through which result sets go when a reply stream cannot carry them. */
#ifndef QW_REMOTE_TDS_WRITER_H
#define QW_REMOTE_TDS_WRITER_H

#include <stddef.h>

#include "remote/corba.h"

namespace qw::remote {

/* The ORB's sequence: its buffer, the number of items, the capacity and the release flag (set:
 * the buffer belongs to the sequence and goes with it through ZorMemory__free). */
struct ZorSequence {
    void* buffer;
    unsigned long length;
    unsigned long maximum;
    unsigned long release;
};
static_assert(sizeof(ZorSequence) == 16, "the ORB's sequence");

namespace TabularResults {

/* An entry of a binary sequence: an octet sequence (data pointer, length, ...). */
using Binary = ZorSequence;

struct Timestamp {
    double date;
    double time;
};
static_assert(sizeof(Timestamp) == 16, "a timestamp entry");

/* JDBC type codes that select a column's sequence. */
enum : long {
    kBit = -7, kTinyInt = -6, kBigInt = -5, kLongVarBinary = -4, kVarBinary = -3, kBinary = -2,
    kLongVarChar = -1, kChar = 1, kNumeric = 2, kDecimal = 3, kInteger = 4, kSmallInt = 5,
    kFloat = 6, kReal = 7, kDouble = 8, kVarChar = 12, kDate = 91, kTime = 92, kTimestamp = 93
};

struct Column {
    unsigned long word0;
    unsigned long word1;
    unsigned long word2;
    char* text0;
    char* text1;
    long type;
    ZorSequence bits;        /* -7: unsigned char */
    ZorSequence tinyints;    /* -6: octets */
    ZorSequence smallints;   /* 5: short */
    ZorSequence integers;    /* 4: long */
    ZorSequence reals;       /* 7: float */
    ZorSequence doubles;     /* 6, 8: double */
    ZorSequence texts;       /* 1, 12, -1: char* */
    ZorSequence binaries;    /* -2, -3, -4: Binary */
    ZorSequence decimals;    /* 2, 3, -5: Binary */
    ZorSequence dates;       /* 91: double */
    ZorSequence times;       /* 92: double */
    ZorSequence timestamps;  /* 93: Timestamp */
    ZorSequence nulls;       /* one unsigned char per value */
};
static_assert(sizeof(Column) == 232, "Column is 232 bytes");
static_assert(offsetof(Column, bits) == 24 && offsetof(Column, decimals) == 152 &&
                  offsetof(Column, nulls) == 216,
              "Column's sequences");

struct ResultSet {
    unsigned long word;
    ZorSequence columns; /* Column */
};
static_assert(sizeof(ResultSet) == 20, "ResultSet is 20 bytes");

/* The wire form: a column's three words, two texts, type code, its type's sequence and its null
 * indicators; a result set's word, column count and columns. Writing stops at the first non-zero
 * stream status. */
void WriteColumn(ZorStream* stream, const Column* column);
void WriteResultSetRecord(ZorStream* stream, const ResultSet* result_set);

}  // namespace TabularResults

namespace TDS {

inline constexpr const char kWriterId[] = "IDL:TDS/Writer:1.0";

/* The client proxy of the server's TDS writer, in ORB memory: it holds the narrowed reference,
 * which its destruction deletes. Each operation is one remote call; failures leave as CORBA
 * system exceptions (an undeclared user exception is logged and becomes UNKNOWN). */
class Writer {
public:
    /* Takes ownership of the narrowed reference; raises NO_MEMORY. */
    static Writer* Make(ZorObjectRef* narrowed);
    virtual ~Writer();
    /* list: a sequence of ResultSet. */
    virtual void write__ResultSets(const ZorSequence* list);
    virtual void write__ResultSet(const TabularResults::ResultSet* result_set);

    static void* operator new(size_t size);
    static void operator delete(void* memory);
    ZorObjectRef* reference = nullptr;

private:
    Writer() = default;
};

/* A writer for the server's "Zorvan/TDS": a temporary ORB, the initial reference narrowed to
 * the writer's id; every failing step raises its system exception. */
Writer* ObtainWriter();

}  // namespace TDS
}  // namespace qw::remote

#endif
