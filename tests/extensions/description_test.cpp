// The description parser: texts and what the sink received, or the exact message of the first
// error, as one table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sessions/extensions/description.h"

using namespace qw::ext;

namespace {

// Writes every call as one line of text.
class Recorder final : public DescriptionSink {
public:
    // The recorder hands itself out as the handle for the class, and later for each accepted
    // routine. Any non-null pointer would do, because the calls that take a handle ignore it and
    // append to the one log, so the log shows the order of calls but not which handle came with
    // them.
    void* declareClass(const char* name, const char* ancestor) override
    {
        log += std::string("class ") + name + " " + ancestor + "\n";
        return this;
    }
    // A null result refuses the routine. Only events are refused here, so the "Duplicate event"
    // row depends on this answer, while the "Duplicate global function" row must get its error
    // from the parser itself: a repeated function is accepted and logged again.
    void* declareRoutine(void*, const char* name, int kind, const char* type) override
    {
        const std::string key = std::string(name) + "/" + std::to_string(kind);
        if (kind == DESC_EVENT)
            for (const std::string& e : events)
                if (e == key)
                    return nullptr;
        // The list is never cleared when a new class begins, so within one text an event name
        // counts as a duplicate even if it stands in another class.
        if (kind == DESC_EVENT)
            events.push_back(key);
        log += "routine " + std::string(name) + " " + std::to_string(kind) + " " + type + "\n";
        return this;
    }
    // The expected logs show the mode numbers: 0 for a plain argument, 1 for ref and 3 for
    // readonly.
    int addArgument(void*, const char* name, const char* type, int mode) override
    {
        log += "arg " + std::string(name) + " " + type + " " + std::to_string(mode) + "\n";
        return 1;
    }
    int addUnboundedArrayArgument(void*, const char* name, const char* type, int mode) override
    {
        log += "arg " + std::string(name) + " " + type + "[] " + std::to_string(mode) + "\n";
        return 1;
    }
    // The bounds come as pairs, lower then upper, so b must hold 2 * dims values. For "long d[3, 2
    // to 5]" dims is 2 and b is 1, 3, 2, 5, which is written as "long[1..3,2..5]"; a single number
    // therefore means a lower bound of 1.
    int addBoundedArrayArgument(void*, const char* name, const char* type, int dims, const long* b, int mode) override
    {
        log += "arg " + std::string(name) + " " + type + "[";
        for (int i = 0; i < dims; ++i)
            log += (i ? "," : "") + std::to_string(b[2 * i]) + ".." + std::to_string(b[2 * i + 1]);
        log += "] " + std::to_string(mode) + "\n";
        return 1;
    }
    int setEventToken(void*, const char* event) override
    {
        log += std::string("token ") + event + "\n";
        // The recorder knows just one system event. The 0 for another name, such as "nosuchevent",
        // is what leads the parser to its "Invalid event token name" message.
        return std::string(event) == "clicked" ? 1 : 0;
    }
    std::string log;
    std::vector<std::string> events;
};

struct Case {
    const char* name;
    // A std::string rather than a plain pointer, since some rows build their text at run time.
    std::string text;
    std::string log_or_message;  // the sink's log when accepted, else the message
    bool accepted;
};

// The line has 6 + 1100 + 7 characters before its newline, 1113 in all and past the limit of 1023.
// Its name is also longer than the 41 characters refused in another row, so the message expected
// there shows that the line length is checked first.
std::string long_line() { return "class " + std::string(1100, 'a') + " from b\n"; }

// Messages are compared whole, so spelling, line number and final newline all count, and one of
// them ends without a newline. The rows also fix that names reach the sink in lower case, that
// global functions have kind 3, and that a carriage return stays part of the last word.
const Case kCases[] = {
    {"a class with a function of every pass mode and arrays",
     "class N_Counter from NonVisualObject\n"
     "function long add(long a, ref string b, readonly int c[], long d[3, 2 to 5])\n"
     "subroutine reset()\n"
     "event long changed(long value)\n"
     "event onclick clicked\n"
     "end class\n",
     "class n_counter nonvisualobject\nroutine add 0 long\narg a long 0\narg b string 1\narg c int[] 3\n"
     "arg d long[1..3,2..5] 0\nroutine reset 1 void\nroutine changed 2 long\narg value long 0\n"
     "routine onclick 2 long\ntoken clicked\n",
     true},
    {"global functions in two blocks share the pseudo-class",
     "globalfunctions\nfunction long twice(long a)\nend globalfunctions\nglobalfunctions\nfunction long half(long a)\n"
     "end globalfunctions\n",
     "class __globalFuncClass___ __globalFuncClass___Super____\nroutine twice 3 long\narg a long 0\n"
     "class __globalFuncClass___ __globalFuncClass___Super____\nroutine half 3 long\narg a long 0\n",
     true},
    {"a forward block declares ahead", "forward\nclass a from b\nend forward\n\n\nclass a from b\nend class\n",
     "class a b\nclass a b\n", true},
    {"a text ending inside a block", "class a from b\nfunction long f()\n", "class a b\nroutine f 0 long\n", true},
    {"a repeated global function", "globalfunctions\nfunction long f()\nfunction long f()\n",
     "Duplicate global function:f in line:3\n", false},
    {"a repeated bound event", "class a from b\nevent e clicked\nevent e clicked\n", "Duplicate event:e in line:3\n",
     false},
    {"an unknown system event", "class a from b\nevent e nosuchevent\n", "Invalid event token name:nosuchevent in line:2\n",
     false},
    {"a routine outside a block", "class a from b\nend class\nfunction long f()\n",
     "Command syntax error at line 3. Found 'function', expected '<class or globalfunctions or forward>'\n", false},
    {"a subroutine among global functions", "globalfunctions\nsubroutine s()\n",
     "Found subroutine in line:2, Not in correct status", false},
    {"a blank line at the top", "   \n", "Command syntax error at line 1. Found '<EOL>', expected '<class or globalfunctions or forward>'\n",
     false},
    {"an unknown command in a block", "class a from b\nfoo\n",
     "Command syntax error at line 2. Found 'foo', expected '<start of command>'\n", false},
    {"a function without parentheses", "class a from b\nfunction long f\n",
     "Command syntax error at line 2. Found '<EOL>', expected '<(>'\n", false},
    {"bounds that fall", "class a from b\nfunction long f(long x[5 to 2])\n",
     "Command syntax error at line 2. Found '2', expected '<greater number>'\n", false},
    {"a bound that is no number", "class a from b\nfunction long f(long x[a])\n",
     "Command syntax error at line 2. Found 'a', expected '<number>'\n", false},
    {"a missing bracket", "class a from b\nfunction long f(long x[3 4])\n",
     "Command syntax error at line 2. Found '4', expected '<]>'\n", false},
    {"a missing separator", "class a from b\nfunction long f(long x long y)\n",
     "Command syntax error at line 2. Found 'long', expected '<,or)>'\n", false},
    {"a keyword as an argument name", "class a from b\nfunction long f(long to)\n",
     "Command syntax error at line 2. Found 'to', expected '<word>'\n", false},
    {"a 41-character name", "class " + std::string(41, 'n') + " from b\n",
     "Command syntax error at line 1. Found '" + std::string(41, 'n') + "', expected '<word>'\n", false},
    {"an end line with CR LF", "class a from b\r\n", "Command syntax error at line 1. Found 'b\r', expected '<super class>'\n",
     false},
    {"the wrong end of a class", "class a from b\nend forward\n",
     "Command syntax error at line 2. Found 'forward', expected 'class'\n", false},
    {"globalfunctions inside a class", "class a from b\nglobalfunctions\n",
     "Command syntax error at line 2. Found 'globalfunctions', expected 'globalfunctons'\n", false},
    {"a line longer than the buffer", long_line(),
     "Command syntax error at line 1. The line is longer than 1023 characters\n", false},
    {"nine dimensions", "class a from b\nfunction long f(long x[1,1,1,1,1,1,1,1,1])\n",
     "Command syntax error at line 2. More than 8 array dimensions\n", false},
};

TEST(Description, TextsAndTheirDeclarationsOrTheFirstError)
{
    for (const Case& c : kCases) {
        // Each row needs a new recorder, because both the log and the list of seen events only
        // grow.
        Recorder sink;
        std::string message;
        const bool ok = parse_description(c.text.c_str(), sink, &message);
        EXPECT_EQ(ok, c.accepted) << c.name << ": " << message;
        if (c.accepted)
            EXPECT_EQ(sink.log, c.log_or_message) << c.name;
        else
            EXPECT_EQ(message, c.log_or_message) << c.name;
    }
}

TEST(Description, TheParserNeedsTheCompilerLibraryAndItsEntry)
{
    // The starting text is printed if the call fails without giving a reason of its own.
    std::string error = "untouched";
    EXPECT_TRUE(description_parser_ready(&error)) << error;
}

TEST(Description, TypeWords)
{
    // The last row is a class name, which is no built-in type word and gives -1.
    const std::pair<const char*, int> rows[] = {{"void", 0},   {"integer", 1},        {"decimal", 5}, {"any", 8},
                                                {"unsignedint", 9}, {"unsignedlong", 10}, {"character", 18},
                                                {"longlong", 20}, {"n_counter", -1}};
    for (const auto& r : rows)
        EXPECT_EQ(description_type_code(r.first), r.second) << r.first;
}

}  // namespace
