/* The statement machinery of the embedded-SQL runtime: the compiled statement descriptors in the
 * routine's data, host variables (reading inputs, writing fetched values through the output
 * references, releasing them), host-variable substitution into the statement text, bind records
 * and running a statement text. Internal to database/esql. */
#ifndef QW_DATABASE_ESQL_STATEMENTS_H
#define QW_DATABASE_ESQL_STATEMENTS_H

#include <string>
#include <vector>

#include "database/esql/cursors.h"

namespace qw::esql {

/* A statement descriptor: 56 bytes of the data area, whose offset fields address the same area
 * (an offset with bit 31 set names the group's constant pool, else the routine's). Every read is
 * checked against the area; a damaged descriptor reads as empty. */
class Descriptor {
public:
    /* The descriptor a statement reference names (invalid when outside the data area). */
    static Descriptor at_reference(obthis* s, unsigned long reference);
    /* The descriptor a cursor or procedure value points at (its data area is the current one). */
    static Descriptor at_record(obthis* s, void* record, unsigned long reference_bits = 0x80000000ul);

    bool valid() const { return d_ != nullptr; }
    /* The host-variable flags of variable i (0 when the descriptor has none). */
    unsigned short flags(unsigned long i) const;
    /* The statement proper of a SELECT. */
    Descriptor proper() const;
    std::string name() const;
    std::string text() const;
    /* Position pair of host variable i: end of the text before it, start of the text after. */
    bool position(unsigned long i, unsigned short* before_end, unsigned short* after_start) const;
    bool dynamic_cursor() const { return word32(28) == 0x0000FFFFu; }
    unsigned short direction() const { return word16(36); }
    unsigned short columns() const { return word16(44); }
    void set_columns(unsigned short count);
    uint32_t scope() const { return word32(48); }
    void set_routine(void* record);

private:
    Descriptor(obthis* s, unsigned char* d, unsigned long bits) : s_(s), d_(d), bits_(bits) {}
    uint32_t word32(size_t at) const;
    unsigned short word16(size_t at) const;
    const unsigned char* area(uint32_t offset, size_t length) const;
    const char* area_text(uint32_t offset) const;

    obthis* s_ = nullptr;
    unsigned char* d_ = nullptr;
    unsigned long bits_ = 0;
};

/* One host variable as the statement uses it: its node and, when one follows, its indicator. */
struct HostVar {
    OT_DATA_NODE* node = nullptr;
    OT_DATA_NODE* indicator = nullptr;
};
/* The variables of an array of n nodes, indicators joined to the variable they follow. */
std::vector<HostVar> host_vars(const Descriptor& d, unsigned long n, OT_DATA_NODE* nodes);
/* Releases the references of the variables whose flags ask for it. */
void release_vars(obthis* s, const Descriptor& d, unsigned long n, OT_DATA_NODE* nodes);
/* ... when the statement ends, on every path (SELECT, SELECTBLOB and FETCH). */
class ReleaseVars {
public:
    ReleaseVars(obthis* s, const Descriptor& d, unsigned long n, OT_DATA_NODE* nodes) : s_(s), d_(d), n_(n), v_(nodes) {}
    ~ReleaseVars() { release_vars(s_, d_, n_, v_); }
    ReleaseVars(const ReleaseVars&) = delete;
    ReleaseVars& operator=(const ReleaseVars&) = delete;

private:
    obthis* s_;
    const Descriptor& d_;
    unsigned long n_;
    OT_DATA_NODE* v_;
};

/* The substituted text of a statement, or an empty optional text when the positions are bad. */
struct Substitution {
    std::string text;
    bool ok = true;
};
/* Builds the text that goes to the driver: the variables written as literals (style 0) or as
 * markers with their values in the connection's pending parameter list. skip_first leaves the
 * first position pair out (UPDATEBLOB). */
Substitution substitute(obthis* s, RTDB_CONNECTION* c, const std::string& text, const Descriptor& d,
                        const std::vector<HostVar>& inputs, long bind_style, bool skip_first = false);
/* The same for values without a descriptor position table: the markers of the text, found by
 * rtdb_count_markers, are replaced in order (dynamic SQL). */
Substitution substitute_markers(obthis* s, RTDB_CONNECTION* c, const std::string& text,
                                const std::vector<OT_DATA_NODE>& values, long bind_style);
/* "?" markers outside quotes (double quotes only in double-quote mode), with their positions. */
long count_markers(const std::string& text, bool dq_literals, std::vector<size_t>* positions = nullptr);
/* A string literal in the connection's quotes, the quote inside doubled. */
std::string quote(const std::string& text, bool dq_literals);
/* Drops the connection's pending parameter list. */
void clear_pending(obthis* s, RTDB_CONNECTION* c);

/* Type maps. */
int32_t bind_type_of(unsigned short host_type);
int32_t param_type_of(unsigned short host_type);
long parameter_type_of(int32_t driver_type);

/* Runs a statement text on a driver session (every statement ends here); true when status 0.
 * immediate: INSERT, UPDATE, DELETE, positioned statements, EXECUTE IMMEDIATE and EXECUTE. */
bool run_text(obthis* s, RTDB_CONNECTION* c, DBI_SESSION* session, OB_RTINST* transaction, const std::string& text,
              bool immediate, const char* name, bool procedure = false);
/* Bind records for the columns of the last prepared statement (count of them in *count); sends
 * request 26 when the connection wants it. Null with count 0 when there are none or it failed. */
DBI_BIND* describe_binds(obthis* s, RTDB_CONNECTION* c, DBI_SESSION* session, OB_RTINST* transaction,
                         long* count, bool* failed);
/* Writes the fetched row of the bind records into the output variables. */
void assign_row(obthis* s, DBI_BIND* binds, long count, const std::vector<HostVar>& outputs);
/* The transaction object a statement's transaction operand names (a staging area's field 3 when
 * the descriptor is a dynamic cursor's). */
OB_RTINST* statement_transaction(obthis* s, const Descriptor& d, OB_RTINST* operand);
/* The connection of a statement on a cursor (FETCH, CLOSE, the positioned statements): null with
 * *answer set when the statement ends here (20502 for a null operand, 20520 for a staging area
 * without a transaction, 1 when not connected). */
RTDB_CONNECTION* cursor_connection(obthis* s, OB_RTINST* operand, void* cursor, OB_RTINST** transaction,
                                   long* answer);

}  // namespace qw::esql

#endif
