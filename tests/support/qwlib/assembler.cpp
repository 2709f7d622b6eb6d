// The builder's p-code assembler: parses a listing, checks mnemonics and operand counts against
// the opcode table, resolves labels to byte offsets, hands constants to the caller's sink, and
// computes the stack depth the code needs.
#include "tests/support/qwlib/assembler.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>

namespace qwlib {
namespace {

constexpr int kComputed = 0x7FFF;

[[noreturn]] void fail(unsigned line, const std::string& what)
{
    throw std::invalid_argument("listing line " + std::to_string(line) + ": " + what);
}

const std::map<std::string, unsigned>& opcode_names()
{
    static const std::map<std::string, unsigned> names = [] {
        std::map<std::string, unsigned> m;
        for (const OpcodeRow& row : opcode_rows())
            m.emplace(row.name, row.number);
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
    Assembly(Assembled& out, const ConstantSink& constants) : out_(out), constants_(constants) {}

    void line(const std::string& raw, unsigned number)
    {
        std::string text = trim(raw.substr(0, raw.find(';')));
        if (text.empty())
            return;
        if (text.back() == ':' && text.find_first_of(" \t") == std::string::npos) {
            std::string name = text.substr(0, text.size() - 1);
            if (!labels_.emplace(name, out_.code.size() * 2).second)
                fail(number, "label '" + name + "' defined twice");
            return;
        }
        std::vector<std::string> t = tokens(text);
        if (t[0] == ".line") {
            long long value;
            if (t.size() != 2 || !parse_number(t[1], &value) || value < 0 || value > 0xFFFF)
                fail(number, "'.line' takes one line number");
            out_.lines.push_back({static_cast<uint16_t>(value), static_cast<uint16_t>(out_.code.size() * 2)});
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
            out_.code[f.word] = static_cast<uint16_t>(it->second);
        }
    }

    const std::vector<size_t>& starts() const { return starts_; }

private:
    void instruction(const std::vector<std::string>& t, unsigned number)
    {
        long long value;
        unsigned opcode;
        const auto& rows = opcode_rows();
        if (parse_number(t[0], &value)) {
            if (value < 0 || static_cast<size_t>(value) >= rows.size())
                fail(number, "no opcode " + t[0]);
            opcode = static_cast<unsigned>(value);
        } else {
            auto it = opcode_names().find(t[0]);
            if (it == opcode_names().end())
                fail(number, "unknown mnemonic " + t[0]);
            opcode = it->second;
        }
        starts_.push_back(out_.code.size());
        out_.code.push_back(static_cast<uint16_t>(opcode));
        const size_t first = out_.code.size();
        for (size_t k = 1; k < t.size(); ++k)
            operand(t[k], number);
        const long given = static_cast<long>(out_.code.size() - first);
        const long wanted = rows[opcode].operands;
        if (given != wanted)
            fail(number, std::string(rows[opcode].name) + " takes " + std::to_string(wanted) +
                             " operand words, the listing gives " + std::to_string(given));
    }

    void word32(uint32_t v)
    {
        out_.code.push_back(static_cast<uint16_t>(v & 0xFFFF));
        out_.code.push_back(static_cast<uint16_t>(v >> 16));
    }

    void operand(const std::string& token, unsigned number)
    {
        size_t open = token.find('(');
        if (open != std::string::npos && token.back() == ')') {
            const std::string kind = token.substr(0, open);
            const std::string body = token.substr(open + 1, token.size() - open - 2);
            if (kind != "double" && kind != "longlong" && kind != "string" && kind != "dec" && kind != "time" &&
                kind != "field" && kind != "call" && kind != "hex")
                fail(number, "unknown constant kind " + kind);
            try {
                word32(constants_(kind, body));
            } catch (const std::invalid_argument& e) {
                fail(number, e.what());
            }
            return;
        }
        long long value;
        if (token.size() > 1 && (token.back() == 'L' || token.back() == 'l') &&
            parse_number(token.substr(0, token.size() - 1), &value)) {
            if (value < -2147483648LL || value > 0xFFFFFFFFLL)
                fail(number, "32-bit operand out of range: " + token);
            word32(static_cast<uint32_t>(value));
            return;
        }
        if (parse_number(token, &value)) {
            if (value < -32768 || value > 0xFFFF)
                fail(number, "16-bit operand out of range: " + token);
            out_.code.push_back(static_cast<uint16_t>(value));
            return;
        }
        if (!isalpha(static_cast<unsigned char>(token[0])) && token[0] != '_')
            fail(number, "not an operand: " + token);
        fixups_.push_back({out_.code.size(), token, number});
        out_.code.push_back(0);
    }

    Assembled& out_;
    const ConstantSink& constants_;
    std::map<std::string, size_t> labels_;
    std::vector<Fixup> fixups_;
    std::vector<size_t> starts_;
};

}  // namespace

std::string hex_text(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out = "hex(";
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ")";
}

std::string unhex(const std::string& digits)
{
    const auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw std::invalid_argument(std::string("not a hex digit: ") + c);
    };
    if (digits.size() % 2)
        throw std::invalid_argument("a hex constant needs two digits a byte");
    std::string out;
    for (size_t i = 0; i < digits.size(); i += 2)
        out += static_cast<char>(value(digits[i]) * 16 + value(digits[i + 1]));
    return out;
}

const std::vector<OpcodeRow>& opcode_rows()
{
    static const std::vector<OpcodeRow> rows = {
#define CMP kComputed
#define QW_OPCODE(number, name, operands, effect, handler) {number, #name, operands, effect, effect == kComputed},
#include "interpreter/engine/opcodes.def"
#undef QW_OPCODE
#undef CMP
    };
    return rows;
}

long stack_effect(const uint16_t* instruction)
{
    const auto& rows = opcode_rows();
    if (!instruction || instruction[0] >= rows.size())
        return 0;
    const OpcodeRow& row = rows[instruction[0]];
    if (!row.computed)
        return row.effect;
    auto op = [&](int k) { return static_cast<long>(k <= row.operands ? instruction[k] : 0); };
    // The computed rows, by name: what each pops depends on its count operands.
    const std::string name = row.name;
    if (name == "SM_RETURN")
        return op(1) ? -1 : 0;
    if (name == "SM_DBOPEN" || name == "SM_DBEXECUTE")
        return -op(1) - 2;
    if (name == "SM_DBDELETE" || name == "SM_DBUPDATE" || name == "SM_DBINSERT" || name == "SM_DBEXECUTEDYN")
        return -op(3) - 1;
    if (name == "SM_DBFETCH" || name == "SM_DBOPENDYN" || name == "SM_DBEXECDYNPROC" ||
        name == "SM_DBUPDATEBLOB" || name == "SM_DBDELETEWITHCURS" || name == "SM_DBUPDATEWITHCURS")
        return -op(3) - 2;
    if (name == "SM_DBSELECT" || name == "SM_DBSELECTBLOB")
        return -op(4) - op(3) - 1;
    if (name == "SM_POP_N_TIMES")
        return 1 - op(1);
    if (name == "SM_TRANSFORM_BOUNDED_TO_BOUNDED" || name == "SM_TRANSFORM_UNBOUNDED_TO_BOUNDED" ||
        name == "SM_TRANSFORM_ANY_TO_BOUNDED")
        return -2 * op(2);
    if (name == "SM_CALC_COMPLEX_ARRAY_BOUND")
        return op(3) == 0 ? -2 : -3;
    if (name == "SM_BUILD_UNBOUNDED_ARRAYLIST" || name == "SM_BUILD_BOUNDED_ARRAYLIST")
        return 1 - op(3);
    if (name == "SM_LOWERBOUND" || name == "SM_UPPERBOUND")
        return op(1) == 2 ? -1 : 0;
    return 0;
}

Assembled assemble(const std::string& listing, const ConstantSink& constants, unsigned margin)
{
    Assembled out;
    Assembly assembly(out, constants);
    std::istringstream in(listing);
    std::string raw;
    for (unsigned number = 1; std::getline(in, raw); ++number)
        assembly.line(raw, number);
    assembly.resolve();
    long depth = 0;
    for (size_t start : assembly.starts()) {
        depth += stack_effect(&out.code[start]);
        if (depth > out.max_depth)
            out.max_depth = depth;
    }
    if (out.code.size() * 2 > 0xFFFF)
        throw std::invalid_argument("the routine is longer than 65535 bytes");
    out.stack_depth = static_cast<uint16_t>(out.max_depth + margin);
    return out;
}

}  // namespace qwlib
