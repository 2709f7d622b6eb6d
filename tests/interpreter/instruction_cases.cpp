// The table runner of the instruction tests.
#include "tests/interpreter/instruction_cases.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/interpreter/test_hooks.h"

namespace qwt {

namespace {

// Writes a returned value as short text and checks table cases against it. The type letter keeps
// results of different types apart even where the numbers agree: a long 3 reads l3, an int 3 reads
// i3. Each case runs twice, through run and through run_by_handlers, and both passes must give the
// same return code, text and error.
const char* type_letter(unsigned short type)
{
    switch (type) {
    case OT_TYPE_INT: return "i";
    case OT_TYPE_UINT: return "u";
    case OT_TYPE_LONG: return "l";
    case OT_TYPE_ULONG: return "ul";
    case OT_TYPE_LONGLONG: return "ll";
    case OT_TYPE_REAL: return "r";
    case OT_TYPE_DOUBLE: return "d";
    case OT_TYPE_DEC: return "m";
    case OT_TYPE_BOOL: return "b";
    case OT_TYPE_STRING: return "s";
    case OT_TYPE_CHAR: return "c";
    case OT_TYPE_ANY: return "any";
    default: return "?";
    }
}

}  // namespace

std::string value_text(const RunResult& r)
{
    const OT_DATA_NODE& n = r.node();
    const std::string letter = type_letter(n.type);
    // Tested before the switch, so a null never has its data word formatted: a null long reads
    // "null l".
    if (r.is_null())
        return "null " + letter;
    char text[64] = "";
    switch (n.type) {
    case OT_TYPE_INT: snprintf(text, sizeof text, "%d", r.as_int()); break;
    case OT_TYPE_UINT:
    case OT_TYPE_BOOL:
    case OT_TYPE_CHAR: snprintf(text, sizeof text, "%u", static_cast<unsigned>(n.data & 0xFFFF)); break;
    case OT_TYPE_LONG: snprintf(text, sizeof text, "%ld", r.as_long()); break;
    case OT_TYPE_ULONG: snprintf(text, sizeof text, "%lu", n.data); break;
    case OT_TYPE_LONGLONG: snprintf(text, sizeof text, "%lld", r.as_longlong()); break;
    case OT_TYPE_REAL: {
        float f;
        // The data word holds the float's own bits, so they are copied rather than converted as a
        // number.
        memcpy(&f, &n.data, sizeof f);
        snprintf(text, sizeof text, "%.9g", static_cast<double>(f));
        break;
    }
    case OT_TYPE_DOUBLE: snprintf(text, sizeof text, "%.17g", r.as_double()); break;
    case OT_TYPE_DEC: {
        const PSH_DEC d = r.as_dec();
        ConvDecimalToAscii(text, &d);
        break;
    }
    // Returns directly, since a long string would not fit the 64 bytes of the buffer.
    case OT_TYPE_STRING: return "s'" + std::string(r.as_text() ? r.as_text() : "") + "'";
    default: snprintf(text, sizeof text, "%lu", n.data); break;
    }
    return letter + text;
}

void run_cases(const InstructionCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const InstructionCase& c = cases[i];
        TestSession s;
        RaisedErrors errors;
        std::string listing = c.listing;
        for (char& ch : listing)
            if (ch == ';')
                ch = '\n';
        // Both passes share one session; taking the error at the end of the first keeps it out of
        // the second.
        for (bool handlers : {false, true}) {
            RunResult r = handlers ? run_by_handlers(s, listing + "\nSM_RETURN 1 0") : run(s, listing + "\nSM_RETURN 1 0");
            const char* loop = handlers ? " (handlers)" : "";
            EXPECT_EQ(r.code, RT_EXEC_OK) << c.listing << loop;
            EXPECT_EQ(value_text(r), c.expected) << c.listing << loop;
            // The table holds message ids while take_number gives the normalised number, as 20530
            // is read back as 30.
            EXPECT_EQ(errors.take_number(), c.error ? rt_normalize_error_id(s, c.error) : 0) << c.listing << loop;
        }
    }
}

}  // namespace qwt
