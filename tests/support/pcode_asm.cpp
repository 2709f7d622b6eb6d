// The p-code assembler of the tests: parses a listing, checks every mnemonic and operand count
// against the engine's opcode table, resolves labels to byte offsets, adds pool constants through
// ob_set_const, and fills the routine's p-code block with the stack depth its code needs.
// Relies on the interpreter's opcode accessors and the decimal parser of values/.
#include "tests/support/pcode_asm.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>

namespace qwt {
namespace {

[[noreturn]] void fail(unsigned line, const std::string& what)
{
    throw std::invalid_argument("listing line " + std::to_string(line) + ": " + what);
}

// Name -> opcode, read through the engine's exported name accessor.
const std::map<std::string, unsigned>& opcode_names()
{
    static const std::map<std::string, unsigned> names = [] {
        std::map<std::string, unsigned> m;
        for (unsigned op = 0; const char* name = rt_pcode_name_index(op); ++op)
            m.emplace(name, op);
        return m;
    }();
    return names;
}

std::string trim(const std::string& text)
{
    size_t b = text.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    size_t e = text.find_last_not_of(" \t\r");
    return text.substr(b, e - b + 1);
}

// Splits an instruction's operands; a constant "kind(...)" is one token even with blanks inside.
std::vector<std::string> tokens(const std::string& text)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= text.size())
            break;
        size_t start = i;
        while (i < text.size() && !isspace(static_cast<unsigned char>(text[i])) && text[i] != '(')
            ++i;
        if (i < text.size() && text[i] == '(') {
            size_t close = text.find(')', i);
            i = close == std::string::npos ? text.size() : close + 1;
        }
        out.push_back(text.substr(start, i - start));
    }
    return out;
}

bool parse_number(const std::string& token, long long* value)
{
    if (token.empty())
        return false;
    char* end = nullptr;
    *value = strtoll(token.c_str(), &end, 0);
    return end && *end == 0 && end != token.c_str();
}

struct Fixup {
    size_t word;
    std::string label;
    unsigned line;
};

class Assembly {
public:
    Assembly(obthis* s, std::vector<unsigned short>& code, std::vector<OB_LINE_ENTRY>& lines)
        : s_(s), code_(code), lines_(lines)
    {
    }

    void line(const std::string& raw, unsigned number)
    {
        std::string text = trim(raw.substr(0, raw.find(';')));
        if (text.empty())
            return;
        if (text.back() == ':' && text.find_first_of(" \t") == std::string::npos) {
            std::string name = text.substr(0, text.size() - 1);
            if (!labels_.emplace(name, code_.size() * 2).second)
                fail(number, "label '" + name + "' defined twice");
            return;
        }
        std::vector<std::string> t = tokens(text);
        if (t[0] == ".line") {
            long long value;
            if (t.size() != 2 || !parse_number(t[1], &value) || value < 0 || value > 0xFFFF)
                fail(number, "'.line' takes one line number");
            lines_.push_back({static_cast<unsigned short>(value), static_cast<unsigned short>(code_.size() * 2)});
            return;
        }
        instruction(t, number);
    }

    void resolve()
    {
        for (const Fixup& f : fixups_) {
            auto it = labels_.find(f.label);
            if (it == labels_.end())
                fail(f.line, "unknown label '" + f.label + "'");
            code_[f.word] = static_cast<unsigned short>(it->second);
        }
    }

    // Starts of the instructions, for the stack-effect walk.
    const std::vector<size_t>& starts() const { return starts_; }

private:
    void instruction(const std::vector<std::string>& t, unsigned number)
    {
        long long value;
        unsigned opcode;
        if (parse_number(t[0], &value)) {
            if (value < 0 || !rt_pcode_name_index(static_cast<unsigned long>(value)))
                fail(number, "no opcode " + t[0]);
            opcode = static_cast<unsigned>(value);
        } else {
            auto it = opcode_names().find(t[0]);
            if (it == opcode_names().end())
                fail(number, "unknown mnemonic " + t[0]);
            opcode = it->second;
        }
        starts_.push_back(code_.size());
        code_.push_back(static_cast<unsigned short>(opcode));
        const size_t first = code_.size();
        for (size_t k = 1; k < t.size(); ++k)
            operand(t[k], number);
        const long given = static_cast<long>(code_.size() - first);
        const long wanted = rt_semfun_args_index(opcode);
        if (given != wanted)
            fail(number, std::string(rt_pcode_name_index(opcode)) + " takes " + std::to_string(wanted) +
                             " operand words, the listing gives " + std::to_string(given));
    }

    void word32(unsigned long v)
    {
        code_.push_back(static_cast<unsigned short>(v & 0xFFFF));
        code_.push_back(static_cast<unsigned short>(v >> 16));
    }

    void constant(const std::string& kind, const std::string& body, unsigned number)
    {
        unsigned long index = OB_CONPOOL_REFUSED;
        OB_GROUP* group = s_->current_group;
        if (kind == "double") {
            double d = strtod(body.c_str(), nullptr);
            index = ob_set_const(s_, group, &d, OT_CONST_DOUBLE, 1, sizeof d);
        } else if (kind == "longlong") {
            long long v = strtoll(body.c_str(), nullptr, 0);
            index = ob_set_const(s_, group, &v, OT_CONST_LONGLONG, 1, sizeof v);
        } else if (kind == "string") {
            index = ob_set_const(s_, group, body.c_str(), OT_CONST_TEXT, 1, static_cast<unsigned long>(body.size() + 1));
        } else if (kind == "dec") {
            PSH_DEC dec;
            if (!ConvAsciiToDecimal(&dec, body.c_str()))
                fail(number, "not a decimal: " + body);
            index = ob_set_const(s_, group, &dec, OT_CONST_DEC, 1, sizeof dec);
        } else {
            fail(number, "unknown constant kind " + kind);
        }
        if (index == OB_CONPOOL_REFUSED)
            fail(number, "the constant pool refused " + kind + "(" + body + ")");
        word32(index);
    }

    void operand(const std::string& token, unsigned number)
    {
        size_t open = token.find('(');
        if (open != std::string::npos && token.back() == ')') {
            constant(token.substr(0, open), token.substr(open + 1, token.size() - open - 2), number);
            return;
        }
        long long value;
        if (token.size() > 1 && (token.back() == 'L' || token.back() == 'l') &&
            parse_number(token.substr(0, token.size() - 1), &value)) {
            if (value < -2147483648LL || value > 0xFFFFFFFFLL)
                fail(number, "32-bit operand out of range: " + token);
            word32(static_cast<unsigned long>(value));
            return;
        }
        if (parse_number(token, &value)) {
            if (value < -32768 || value > 0xFFFF)
                fail(number, "16-bit operand out of range: " + token);
            code_.push_back(static_cast<unsigned short>(value));
            return;
        }
        if (!isalpha(static_cast<unsigned char>(token[0])) && token[0] != '_')
            fail(number, "not an operand: " + token);
        fixups_.push_back({code_.size(), token, number});
        code_.push_back(0);
    }

    obthis* s_;
    std::vector<unsigned short>& code_;
    std::vector<OB_LINE_ENTRY>& lines_;
    std::map<std::string, size_t> labels_;
    std::vector<Fixup> fixups_;
    std::vector<size_t> starts_;
};

}  // namespace

std::unique_ptr<Routine> assemble(obthis* s, const std::string& listing, unsigned margin)
{
    auto routine = std::make_unique<Routine>();
    Assembly assembly(s, routine->code_, routine->lines_);
    std::istringstream in(listing);
    std::string raw;
    for (unsigned number = 1; std::getline(in, raw); ++number)
        assembly.line(raw, number);
    assembly.resolve();

    long depth = 0;
    for (size_t start : assembly.starts()) {
        depth += ob_get_pcode_stack_effect(s, &routine->code_[start]);
        if (depth > routine->max_depth_)
            routine->max_depth_ = depth;
    }
    const size_t bytes = routine->code_.size() * 2;
    if (bytes > 0xFFFF)
        throw std::invalid_argument("the routine is longer than 65535 bytes");
    OB_PCODE_BLK& b = routine->block_;
    b.code_length = static_cast<unsigned short>(bytes);
    b.line_count = static_cast<unsigned short>(routine->lines_.size());
    b.stack_depth = static_cast<unsigned short>(routine->max_depth_ + margin);
    b.code = routine->code_.empty() ? nullptr : routine->code_.data();
    b.lines = routine->lines_.empty() ? nullptr : routine->lines_.data();
    b.work_code_length = bytes;
    b.work_line_count = routine->lines_.size();
    return routine;
}

}  // namespace qwt
