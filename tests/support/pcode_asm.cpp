// The interpreter tests' assembler: the builder's listing parser (qwlib::assemble) with a constant
// sink that puts constants into the session's pool through ob_set_const, and a routine whose
// p-code block points into the assembled code.
// Relies on the builder's assembler, the constant pools and the decimal parser of values/.
#include "tests/support/pcode_asm.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "tests/support/qwlib/assembler.h"

namespace qwt {

namespace {

// "yyyy-mm-dd", "hh:mm:ss[.uuuuuu]" or both, blank between: a date, time or datetime record.
PSH_TIME time_constant(const std::string& body)
{
    // Each half starts with its marker for absence, so a body that has only one of them leaves the
    // other marked; the last branch reads the year's marker to tell whether a date was found.
    PSH_TIME t = {};
    t.year = PSH_TIME_NO_DATE;
    t.hour = PSH_TIME_NO_TIME;
    int y, mo, d, h, mi, sec;
    long usec = 0;
    const char* p = body.c_str();
    int used = 0;
    // The %n stores how many characters the date took and adds nothing to the count of 3, so the
    // time is read from right behind it: "2024-03-05" takes 10.
    if (sscanf(p, "%d-%d-%d%n", &y, &mo, &d, &used) == 3) {
        // Years count from 1900 and months from 0: 2024-03-05 is kept as year 124, month 2, day 5.
        t.year = static_cast<int16_t>(y - 1900);
        t.month = static_cast<uint8_t>(mo - 1);
        t.day = static_cast<uint8_t>(d);
        p += used;
    }
    // The blank that opens the format matches any run of white space, none included, so one format
    // reads a time alone and a time behind a date.
    if (sscanf(p, " %d:%d:%d%n", &h, &mi, &sec, &used) == 3) {
        t.hour = static_cast<uint8_t>(h);
        t.minute = static_cast<uint8_t>(mi);
        t.second = static_cast<uint8_t>(sec);
        p += used;
        if (*p == '.')
            usec = strtol(p + 1, nullptr, 10);
        t.usec = static_cast<int32_t>(usec);
    } else if (t.year == PSH_TIME_NO_DATE) {
        // Neither half was read. A date with no time behind it does not come here and keeps the
        // hour's marker.
        throw std::invalid_argument("not a date or time: " + body);
    }
    return t;
}

// The storage of the assembled routines' blocks, for the life of the process.
qwstg_context* routine_storage()
{
    // The first call begins the context and later calls get the same one, so ~Routine frees each
    // block from the context it came from.
    static qwstg_context* const context = qwstg_begin(0);
    return context;
}

}  // namespace

Routine::Routine() : block_(static_cast<OB_PCODE_BLK*>(qwstg_alc(routine_storage(), sizeof(OB_PCODE_BLK), nullptr)))
{
    // The block is raw memory until the assignment below clears it, so the null check has to come
    // first. The cleared decoded pointer also tells the destructor that there is no decoded form
    // to free.
    if (!block_)
        throw std::bad_alloc();
    *block_ = {};
}

Routine::~Routine()
{
    // The decoded form goes before the block, because its address is kept in the block.
    if (block_->decoded)
        qwstg_fee(routine_storage(), block_->decoded);
    qwstg_fee(routine_storage(), block_);
}

std::unique_ptr<Routine> assemble(obthis* s, const std::string& listing, unsigned margin)
{
    // The parser calls this while it reads the listing, so constants enter the pool one by one,
    // and those already put in stay there when a later mistake throws.
    auto sink = [s](const std::string& kind, const std::string& body) -> uint32_t {
        // Starts as refused, so that a kind none of the branches knows ends in the same throw as a
        // constant the pool turned down.
        unsigned long index = OB_CONPOOL_REFUSED;
        OB_GROUP* group = s->current_group;
        if (kind == "double") {
            double d = strtod(body.c_str(), nullptr);
            index = ob_set_const(s, group, &d, OT_CONST_DOUBLE, 1, sizeof d);
        } else if (kind == "longlong") {
            // Base 0 lets the prefix choose: 0x10 is 16, 010 is 8 and -5 is plain decimal.
            long long v = strtoll(body.c_str(), nullptr, 0);
            index = ob_set_const(s, group, &v, OT_CONST_LONGLONG, 1, sizeof v);
        } else if (kind == "string") {
            // The size counts the terminating null, so string(abc) passes 4 bytes and string()
            // passes 1.
            index = ob_set_const(s, group, body.c_str(), OT_CONST_TEXT, 1,
                                 static_cast<unsigned long>(body.size() + 1));
        } else if (kind == "dec") {
            PSH_DEC dec;
            if (!ConvAsciiToDecimal(&dec, body.c_str()))
                throw std::invalid_argument("not a decimal: " + body);
            index = ob_set_const(s, group, &dec, OT_CONST_DEC, 1, sizeof dec);
        } else if (kind == "time") {
            PSH_TIME t = time_constant(body);
            index = ob_set_const(s, group, &t, OT_CONST_TIME, 1, sizeof t);
        }
        if (index == OB_CONPOOL_REFUSED)
            throw std::invalid_argument("the constant pool refused " + kind + "(" + body + ")");
        return static_cast<uint32_t>(index);
    };
    qwlib::Assembled assembled = qwlib::assemble(listing, sink, margin);
    auto routine = std::make_unique<Routine>();
    routine->code_.assign(assembled.code.begin(), assembled.code.end());
    for (auto [line, offset] : assembled.lines)
        routine->lines_.push_back({line, offset});
    routine->max_depth_ = assembled.max_depth;
    // A code word is 2 bytes and the block's length is in bytes: 10 words give 20.
    const size_t bytes = routine->code_.size() * 2;
    OB_PCODE_BLK& b = *routine->block_;
    b.code_length = static_cast<unsigned short>(bytes);
    b.line_count = static_cast<unsigned short>(routine->lines_.size());
    b.stack_depth = assembled.stack_depth;
    // The addresses are taken only after both vectors are filled, since a further push_back could
    // move their storage and leave the block pointing at freed memory. An empty vector gives null.
    b.code = routine->code_.empty() ? nullptr : routine->code_.data();
    b.lines = routine->lines_.empty() ? nullptr : routine->lines_.data();
    b.work_code_length = bytes;
    b.work_line_count = routine->lines_.size();
    return routine;
}

// The session's running instance is saved before the body replaces it, so nested Locals must end
// in the reverse order of their making, and the session must outlive them.
Locals::Locals(obthis* s, std::initializer_list<OT_DATA_NODE> nodes) : s_(s), saved_(s->routine_inst)
{
    for (const OT_DATA_NODE& n : nodes) {
        // Fields not taken from the node stay zero. operator[] later reads the entry from its data
        // field on as an OT_DATA_NODE, so data, flags and type must lie in the entry as they do in
        // the node.
        OB_LOOKUP_ENTRY e = {};
        e.data = n.data;
        e.flags = n.flags;
        e.type = n.type;
        entries_.push_back(e);
    }
    // Set after the last push_back, which may move the entries the table points at.
    lookup_.entries = entries_.data();
    lookup_.used = lookup_.capacity = static_cast<unsigned long>(entries_.size());
    inst_.locals.lookup = &lookup_;
    s->routine_inst = &inst_;
}

Locals::~Locals() { s_->routine_inst = saved_; }

// The test stands at the loop's end, so the body runs at least once and n = 0 gives 1, as n = 1
// does. For n = 10 the value is 21 + 0 + 1 + 2 + 3 = 27.
std::string integer_loop_listing(long n)
{
    return R"(
        SM_PUSH_LOCAL_VAR_LV 0
        SM_PUSH_CONST_LONG 0L
        SM_ASSIGN_LONG 0
        SM_PUSH_LOCAL_VAR_LV 1
        SM_PUSH_CONST_LONG 1L
        SM_ASSIGN_LONG 0
    loop:
        SM_PUSH_LOCAL_VAR_LV 0
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_LOCAL_VAR 1
        SM_PUSH_CONST_LONG 7L
        SM_MOD_LONG
        SM_ADD_LONG
        SM_ASSIGN_LONG 0
        SM_PUSH_LOCAL_VAR_LV 1
        SM_INCR_LONG 0 0
        SM_PUSH_LOCAL_VAR 1
        SM_PUSH_CONST_LONG )" +
           std::to_string(n) + R"(L
        SM_LE_LONG
        SM_JUMPTRUE loop
        SM_PUSH_LOCAL_VAR 0
        SM_RETURN 1 0)";
}

// The string is emptied in the same pass that brings it to 100 characters, so for n of 1 or more
// the value is n mod 100: n = 250 gives 50.
std::string string_loop_listing(long n)
{
    return R"(
        SM_PUSH_LOCAL_VAR_LV 0
        SM_PUSH_CONST_STRING string()
        SM_COPY_CONST_STRING 1
        SM_ASSIGN_STRING 0
        SM_PUSH_LOCAL_VAR_LV 1
        SM_PUSH_CONST_LONG 1L
        SM_ASSIGN_LONG 0
    loop:
        SM_PUSH_LOCAL_VAR_LV 0
        SM_PUSH_LOCAL_VAR 0
        SM_PUSH_CONST_STRING string(x)
        SM_CAT_STRING
        SM_POP_POP
        SM_ASSIGN_STRING 0
        SM_PUSH_LOCAL_VAR 0
        SM_LEN_STRING 0
        SM_PUSH_CONST_LONG 100L
        SM_EQ_LONG
        SM_JUMPFALSE next
        SM_PUSH_LOCAL_VAR_LV 0
        SM_PUSH_CONST_STRING string()
        SM_COPY_CONST_STRING 1
        SM_ASSIGN_STRING 0
    next:
        SM_PUSH_LOCAL_VAR_LV 1
        SM_INCR_LONG 0 0
        SM_PUSH_LOCAL_VAR 1
        SM_PUSH_CONST_LONG )" +
           std::to_string(n) + R"(L
        SM_LE_LONG
        SM_JUMPTRUE loop
        SM_PUSH_LOCAL_VAR 0
        SM_LEN_STRING 0
        SM_RETURN 1 0)";
}

// At i = 7 the int local reaches 7, goes back to 0 and adds nothing, so n = 7 gives 21, the same
// as integer_loop_listing. The int is widened to long before each addition to the sum.
std::string int_loop_listing(long n)
{
    return R"(
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_CONST_LONG 0L
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 2
            SM_PUSH_CONST_INT 0
            SM_ASSIGN_INT 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_PUSH_CONST_LONG 1L
            SM_ASSIGN_LONG 0
        loop:
            SM_PUSH_LOCAL_VAR_LV 2
            SM_PUSH_LOCAL_VAR 2
            SM_PUSH_CONST_INT 1
            SM_ADD_INT
            SM_ASSIGN_INT 0
            SM_PUSH_LOCAL_VAR 2
            SM_PUSH_CONST_INT 6
            SM_GT_INT
            SM_JUMPFALSE keep
            SM_PUSH_LOCAL_VAR_LV 2
            SM_PUSH_CONST_INT 0
            SM_ASSIGN_INT 0
        keep:
            SM_PUSH_LOCAL_VAR_LV 0
            SM_PUSH_LOCAL_VAR 0
            SM_PUSH_LOCAL_VAR 2
            SM_CNV_INT_TO_LONG 1
            SM_ADD_LONG
            SM_ASSIGN_LONG 0
            SM_PUSH_LOCAL_VAR_LV 1
            SM_INCR_LONG 0 0
            SM_PUSH_LOCAL_VAR 1
            SM_PUSH_CONST_LONG )" +
           std::to_string(n) + R"(L
            SM_LE_LONG
            SM_JUMPTRUE loop
            SM_PUSH_LOCAL_VAR 0
            SM_RETURN 1 0)";
}

}  // namespace qwt
