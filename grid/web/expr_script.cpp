// The compiler of grid expressions into client script: one typed compiler per result kind
// (number, string, date/time, boolean, and one that chooses by the node's type), one generator per
// operator and function, and the expression language's null semantics throughout: every
// subexpression is compiled into a value text and a null test, references and guarded values are
// hoisted into temporaries, and a value that may be null is replaced by the null value of its
// context. The generated statements form the body of a client function that assigns its result
// variable; the client library sections the code calls are collected for the page.
// Relies on the expression tree records of grid/expr and the multibyte test of the evaluator.
#include "grid/web/web.h"

#include <stdio.h>
#include <string.h>

#include "grid/expr/eval/eval.h"

namespace qw::grid::web {

namespace {

using Ctx = RF_EXPR_SCRIPT_CTX;
using Text = std::string;

constexpr const char* kDatetime = "DatetimeManagement";
constexpr const char* kNumbers = "NumberManagement";
constexpr const char* kBadSource = "BAD EXPR SOURCE, SHOULD BE A STATEMENT!!!";

void number(Ctx* c, const RF_EXPR_NODE* node, Text& v, Text& t);
void string(Ctx* c, const RF_EXPR_NODE* node, Text& v, Text& t);
void datetime(Ctx* c, const RF_EXPR_NODE* node, Text& v, Text& t);
void boolean(Ctx* c, const RF_EXPR_NODE* node, Text& v, Text& t);
void any(Ctx* c, const RF_EXPR_NODE* node, Text& v, Text& t);

using Compiler = void (*)(Ctx*, const RF_EXPR_NODE*, Text&, Text&);

void need(Ctx* c, const char* section)
{
    if (c->sections)
        c->sections->push_back(section);
}

Text tempName(Ctx* c, const char* prefix)
{
    char name[48];
    snprintf(name, sizeof name, "%s%X", prefix, c->temps++);
    return name;
}

void orSep(Text& t)
{
    if (!t.empty())
        t += " || ";
}

void line(Ctx* c, const Text& text)
{
    c->statements.append(static_cast<size_t>(c->indent) * 4, ' ');
    c->statements += text;
    c->statements += "\r\n";
}

bool alwaysNull(const Text& t) { return t.find("true") != Text::npos; }

void nullValue(Text& v, Text& t)
{
    v += "null";
    orSep(t);
    t += "true";
}

void fail(Ctx* c) { c->failed = 1; }

bool isRef(const RF_EXPR_NODE* node)
{
    const unsigned code = node ? node->code : 0;
    return (code >= 24 && code <= 28) || code == 111 || (code >= 204 && code <= 207);
}

bool isStatementRoot(const RF_EXPR_NODE* node) { return node && node->code >= 34 && node->code <= 43; }

const char* rootText(const RF_EXPR_NODE* root) { return reinterpret_cast<const RF_EXPR_ROOT*>(root)->text; }

const RF_EXPR_NODE* rootTree(const RF_EXPR_NODE* root)
{
    return reinterpret_cast<const RF_EXPR_ROOT*>(root)->expr;
}

// The operands of an operator node: one to four pointers after the code word.
int arity(const RF_EXPR_NODE* node)
{
    const size_t size = rfExprNodeSize(node);
    return size >= 8 && size <= 20 ? static_cast<int>((size - 4) / 4) : 0;
}

const RF_EXPR_NODE* operand(const RF_EXPR_NODE* node, int i)
{
    if (i < 1 || i > arity(node))
        return nullptr;
    return reinterpret_cast<RF_EXPR_NODE* const*>(reinterpret_cast<const char*>(node) + 4)[i - 1];
}

void numberConst(Text& v, double value)
{
    char text[64];
    snprintf(text, sizeof text, "%.20g", value);
    v += text;
}

// A string literal of the client script; "</" is written "<\/" so that no constant ends the page's
// script element.
void quote(Text& v, const char* text)
{
    v += '"';
    const bool mb = rfIsMultibyteCP() != 0;
    for (const char* p = text; *p; ++p) {
        const unsigned char b = static_cast<unsigned char>(*p);
        if (mb && IsDBCSLeadByte(b) && p[1]) {
            v += p[0];
            v += p[1];
            ++p;
            continue;
        }
        switch (*p) {
        case '\n':
            v += "\\n";
            break;
        case '\r':
            v += "\\r";
            break;
        case '"':
            v += "\\\"";
            break;
        case '\\':
            v += "\\\\";
            break;
        case '/':
            v += p > text && p[-1] == '<' ? "\\/" : "/";
            break;
        default:
            v += *p;
            break;
        }
    }
    v += '"';
}

const char* stringConstText(const RF_EXPR_NODE* node)
{
    const RF_EXPR_STRING* s = reinterpret_cast<const RF_EXPR_STRCONST*>(node)->string;
    return s ? s->text : nullptr;
}

void guard(Ctx* c, const char* nullText, bool ref, const Text& v, const Text& t, Text* outV, Text* outT,
           const Text* target)
{
    auto appendV = [&](const Text& s) {
        if (outV)
            *outV += s;
    };
    if (ref) {
        appendV(v);
        if (outT && !t.empty()) {
            orSep(*outT);
            *outT += t;
        }
        return;
    }
    if (t.empty()) {
        appendV(v);
        return;
    }
    const bool nullIsNull = strcmp(nullText, "null") == 0;
    if (alwaysNull(t)) {
        appendV(nullText);
        if (outT && nullIsNull) {
            orSep(*outT);
            *outT += "true";
        }
        return;
    }
    Text name;
    if (target) {
        name = *target;
    } else {
        name = tempName(c, nullIsNull ? "temp" : "bool_temp");
        line(c, "var " + name + ";");
    }
    line(c, "if (" + t + ")");
    ++c->indent;
    line(c, name + " = " + nullText + ";");
    --c->indent;
    line(c, "else");
    ++c->indent;
    line(c, name + " = " + v + ";");
    --c->indent;
    appendV(name);
    if (outT && nullIsNull) {
        orSep(*outT);
        *outT += name + " == null";
    }
}

void columnRef(Ctx* c, const RF_EXPR_NODE* node, Text& v, Text& t)
{
    const auto* ref = reinterpret_cast<const RF_EXPR_COLREF*>(node);
    const Text name = tempName(c, "temp");
    Text s = "var " + name + " = exprCtx.rf.rows[exprCtx.row";
    if (ref->row_offset > 0)
        s += "+" + std::to_string(ref->row_offset);
    s += ref->original ? "][0].original[" : "][";
    s += std::to_string(ref->column) + "];";
    c->columns.push_back(ref->column);
    line(c, s);
    v += name;
    orSep(t);
    t += name + " == null";
}

void computeRef(Ctx* c, const RF_EXPR_NODE* node, Text& v, Text& t)
{
    const auto* ref = reinterpret_cast<const RF_EXPR_COMPREF*>(node);
    const Text name = tempName(c, "temp");
    if (!ref->name) {
        nullValue(v, t);
        return;
    }
    line(c, "var " + name + " = exprCtx.rf.gobs." + ref->name + ".compute(exprCtx);");
    v += name;
    orSep(t);
    t += name + " == null";
}

void dateConst(Ctx* c, const RF_EXPR_NODE* node, Text& v)
{
    const PSH_TIME& d = reinterpret_cast<const RF_EXPR_DATETIME*>(node)->value;
    need(c, kDatetime);
    char text[160];
    if (node->code == RF_CONST_DATE)
        snprintf(text, sizeof text, "(new RF_DateClass(%d, %d, %d))", d.year, d.month, d.day);
    else if (node->code == RF_CONST_TIME)
        snprintf(text, sizeof text, "(new RF_TimeClass(%d, %d, %d, %ld))", d.hour, d.minute, d.second,
                 static_cast<long>(d.usec));
    else
        snprintf(text, sizeof text, "(new RF_DatetimeClass(%d, %d, %d, %d, %d, %d, %ld))", d.year, d.month, d.day,
                 d.hour, d.minute, d.second, static_cast<long>(d.usec));
    v += text;
}

// ---- The pattern generators: literal text with operands %N1, %S2, %D1, %B1, %A2 (compiler and
//      operand number), "%%" a percent sign, and [...] a part written only when the operands
//      inside it exist.
struct Form {
    unsigned code;
    const char* pattern;
    const char* sections[3];
    bool needs40;
};

Compiler compilerOf(char kind)
{
    switch (kind) {
    case 'N':
        return number;
    case 'S':
        return string;
    case 'D':
        return datetime;
    case 'B':
        return boolean;
    default:
        return any;
    }
}

bool partPresent(const RF_EXPR_NODE* node, const char* p, const char* end)
{
    for (; p < end; ++p) {
        if (*p != '%')
            continue;
        if (p[1] != '%' && !operand(node, p[2] - '0'))
            return false;
        p += 2;
    }
    return true;
}

void expand(Ctx* c, const RF_EXPR_NODE* node, const char* p, const char* end, Text& v, Text& t)
{
    while (p < end && !c->failed) {
        if (*p == '%') {
            if (p[1] == '%') {
                v += '%';
                p += 2;
                continue;
            }
            compilerOf(p[1])(c, operand(node, p[2] - '0'), v, t);
            p += 3;
        } else if (*p == '[') {
            const char* close = strchr(p, ']');
            if (partPresent(node, p + 1, close))
                expand(c, node, p + 1, close, v, t);
            p = close + 1;
        } else {
            v += *p++;
        }
    }
}

bool generate(Ctx* c, const Form* forms, size_t count, const RF_EXPR_NODE* node, Text& v, Text& t)
{
    for (size_t i = 0; i < count; ++i) {
        const Form& f = forms[i];
        if (f.code != node->code)
            continue;
        if (f.needs40 && !c->javaScript40) {
            fail(c);
            return true;
        }
        for (const char* s : f.sections)
            if (s)
                need(c, s);
        expand(c, node, f.pattern, f.pattern + strlen(f.pattern), v, t);
        return true;
    }
    return false;
}

constexpr Form kNumberForms[] = {
    {47, "(-%N1)", {}, false},
    {48, "(%N1 * %N2)", {}, false},
    {49, "(%N1 + %N2)", {}, false},
    {50, "(%N1 - %N2)", {}, false},
    {51, "(%N1 / %N2)", {}, false},
    {115, "(%N1 %% %N2)", {}, false},
    {159, "Math.pow(%N1, %N2)", {}, false},
    {138, "Math.abs(%N1)", {}, false},
    {108, "Math.ceil(%N1)", {}, false},
    {112, "Math.floor(%N1)", {}, false},
    {109, "Math.cos(%N1)", {}, false},
    {120, "Math.sin(%N1)", {}, false},
    {122, "Math.tan(%N1)", {}, false},
    {275, "Math.acos(%N1)", {}, false},
    {274, "Math.asin(%N1)", {}, false},
    {273, "Math.atan(%N1)", {}, false},
    {110, "Math.exp(%N1)", {}, false},
    {113, "Math.log(%N1)", {}, false},
    {121, "Math.sqrt(%N1)", {}, false},
    {116, "(Math.PI * %N1)", {}, false},
    {117, "Math.floor(Math.random() * %N1)", {}, false},
    {118, "RF_Round( %N1, %N2)", {}, false},
    {114, "RF_LogTen(%N1)", {"RF_LogTen"}, false},
    {119, "RF_Sign(%N1)", {"RF_Sign"}, false},
    {123, "RF_Truncate(%N1, %N2)", {"RF_Truncate"}, false},
    {269, "(%N1+(256*%N2)+(65536*%N3))", {}, false},
    {92, "%S1.charCodeAt(0)", {}, true},
    {97, "%S1.length", {}, false},
    {101, "(%S1.indexOf(%S2[, %N3- 1]) + 1)", {}, false},
    {272, "(%S1.lastIndexOf(%S2[, %N3- 1]) + 1)", {}, false},
    {142, "RF_FloatParse(%S1)", {kNumbers}, false},
    {164, "RF_FloatParse(%S1)", {kNumbers}, false},
    {163, "RF_IntParse(%S1)", {kNumbers}, false},
    {165, "RF_IntParse(%S1)", {kNumbers}, false},
    {124, "%D1.day", {kDatetime}, false},
    {128, "(%D1.month + 1)", {kDatetime}, false},
    {131, "(%D1.year + 1900)", {kDatetime}, false},
    {132, "%D1.hour", {kDatetime}, false},
    {133, "%D1.min", {kDatetime}, false},
    {136, "%D1.sec", {kDatetime}, false},
    {125, "RF_DayNumber(%D1)", {kDatetime, "RF_DayNumber"}, false},
    {126, "RF_DaysAfter(%D1, %D2)", {kDatetime, "RF_DaysAfter"}, false},
    {137, "RF_SecondsAfter(%D1, %D2)", {kDatetime, "RF_SecondsAfter"}, false},
    {148, "exprCtx.row", {}, false},
    {270, "exprCtx.row", {}, false},
    {190, "exprCtx.rf.rowCount", {}, false},
    {208, "exprCtx.rf.rowHeight", {}, false},
    {168, "exprCtx.rf.currPage", {}, false},
    {169, "exprCtx.rf.pageCount", {}, false},
    {243, "1", {}, false},
    {244, "1", {}, false},
    {158, "%N4", {}, false},
};

constexpr Form kStringForms[] = {
    {94, "(%A1 + %A2)", {}, false},
    {93, "String.fromCharCode(%N1)", {}, true},
    {96, "%S1.substring(0,%N2)", {}, false},
    {98, "%S1.toLowerCase()", {}, false},
    {107, "%S1.toUpperCase()", {}, false},
    {106, "RF_Trim( %S1)", {}, false},
    {99, "RF_LeftTrim(%S1)", {"RF_LeftTrim"}, false},
    {104, "RF_RightTrim(%S1)", {"RF_RightTrim"}, false},
    {188, "RF_WordCap(%S1)", {"RF_WordCap"}, false},
    {95, "RF_Fill(%S1, %N2)", {"RF_Fill"}, false},
    {103, "RF_Right(%S1, %N2)", {"RF_Right"}, false},
    {100, "RF_Mid(%S1, %N2[, %N3])", {"RF_Mid"}, false},
    {102, "RF_Replace(%S1, %N2, %N3, %S4)", {"RF_Replace"}, false},
    {105, "RF_Space(%N1)", {"RF_Space"}, false},
    {127, "RF_DayName(%D1)", {kDatetime, "RF_DayName"}, false},
    {147, "exprCtx.currentText", {}, false},
    {157, "%S4", {}, false},
    {166, "%S1", {}, false},
};

constexpr Form kDateForms[] = {
    {130, "RF_Today()", {kDatetime}, false},
    {134, "RF_Now()", {kDatetime}, false},
    {160, "RF_DateParse(%S1)", {kDatetime}, false},
    {161, "RF_DatetimeParse(%S1)", {kDatetime}, false},
    {162, "RF_TimeParse(%S1)", {kDatetime}, false},
    {176, "RF_DatetimeToDate(%D1)", {kDatetime, "RF_DatetimeToDate"}, false},
    {178, "RF_DatetimeToTime(%D1)", {kDatetime, "RF_DatetimeToTime"}, false},
    {177, "(new RF_DateClass(%N1 - 1900, %N2 - 1, %N3))", {kDatetime}, false},
    {129, "RF_RelativeDate(%D1, %N2)", {kDatetime, "RF_RelativeDate"}, false},
    {135, "RF_RelativeTime(%D1, %N2)", {kDatetime, "RF_RelativeTime"}, false},
};

constexpr Form kBoolForms[] = {
    {0, "(%N1 < %N2)", {}, false},
    {1, "(%N1 <= %N2)", {}, false},
    {2, "(%N1 != %N2)", {}, false},
    {3, "(%N1 == %N2)", {}, false},
    {4, "(%N1 > %N2)", {}, false},
    {5, "(%N1 >= %N2)", {}, false},
    {6, "(%S1 < %S2)", {}, false},
    {7, "(%S1 <= %S2)", {}, false},
    {8, "(%S1 != %S2)", {}, false},
    {9, "(%S1 == %S2)", {}, false},
    {10, "(%S1 > %S2)", {}, false},
    {11, "(%S1 >= %S2)", {}, false},
    {12, "(RF_TimeCompare(%D1,%D2) < 0)", {kDatetime, "RF_TimeCompare"}, false},
    {13, "(RF_TimeCompare(%D1,%D2) <= 0)", {kDatetime, "RF_TimeCompare"}, false},
    {14, "(RF_TimeCompare(%D1,%D2) != 0)", {kDatetime, "RF_TimeCompare"}, false},
    {15, "(RF_TimeCompare(%D1,%D2) == 0)", {kDatetime, "RF_TimeCompare"}, false},
    {16, "(RF_TimeCompare(%D1,%D2) > 0)", {kDatetime, "RF_TimeCompare"}, false},
    {17, "(RF_TimeCompare(%D1,%D2) >= 0)", {kDatetime, "RF_TimeCompare"}, false},
    {18, "(RF_DatetimeCompare(%D1,%D2) < 0)", {kDatetime, "RF_DatetimeCompare"}, false},
    {19, "(RF_DatetimeCompare(%D1,%D2) <= 0)", {kDatetime, "RF_DatetimeCompare"}, false},
    {20, "(RF_DatetimeCompare(%D1,%D2) != 0)", {kDatetime, "RF_DatetimeCompare"}, false},
    {21, "(RF_DatetimeCompare(%D1,%D2) == 0)", {kDatetime, "RF_DatetimeCompare"}, false},
    {22, "(RF_DatetimeCompare(%D1,%D2) > 0)", {kDatetime, "RF_DatetimeCompare"}, false},
    {23, "(RF_DatetimeCompare(%D1,%D2) >= 0)", {kDatetime, "RF_DatetimeCompare"}, false},
    {44, "(%B1 && %B2)", {}, false},
    {45, "(%B1 || %B2)", {}, false},
    {46, "(!%B1)", {}, false},
    {254, "RF_Between(%N1,%N2,%N3)", {"RF_Between"}, false},
    {255, "RF_Between(%S1,%S2,%S3)", {"RF_Between"}, false},
    {256,
     "RF_BetweenByFunc(%D1,%D2,%D3, RF_DatetimeCompare)",
     {kDatetime, "RF_BetweenByFunc", "RF_DatetimeCompare"},
     false},
    {257,
     "RF_BetweenByFunc(%D1,%D2,%D3, RF_TimeCompare)",
     {kDatetime, "RF_BetweenByFunc", "RF_TimeCompare"},
     false},
    {248, "RF_ConvertLike(%S2[,%S3]).test(%S1)", {"RF_ConvertLike"}, true},
    {146, "(new RegExp(%S2)).test(%S1)", {}, true},
    {149, "RF_IsNumber(%S1)", {}, false},
    {154, "RF_IsDate(%S1)", {kDatetime}, false},
    {155, "RF_IsDatetime(%S1)", {kDatetime}, false},
    {150, "RF_IsTime(%S1)", {kDatetime}, false},
    {245, "(exprCtx.rf.rows[exprCtx.row][0].state != 4)", {}, false},
    {246, "(exprCtx.rf.rows[exprCtx.row][0].state >= 2)", {}, false},
    {156, "false", {}, false},
};

template <size_t N>
bool generate(Ctx* c, const Form (&forms)[N], const RF_EXPR_NODE* node, Text& v, Text& t)
{
    return generate(c, forms, N, node, v, t);
}

// ---- The statement generators.
void conditional(Ctx* c, const RF_EXPR_NODE* node, Text& v, Text& t, Compiler branch)
{
    const Text name = tempName(c, "cond_temp");
    Text cv, ct;
    boolean(c, operand(node, 1), cv, ct);
    if (c->failed)
        return;
    line(c, "var " + name + ";");
    line(c, "if (" + cv + ")");
    Text gv, gt;
    for (int i = 2; i <= 3 && !c->failed; ++i) {
        if (i == 3)
            line(c, "else");
        ++c->indent;
        line(c, "{");
        Text bv, bt;
        const RF_EXPR_NODE* b = operand(node, i);
        branch(c, b, bv, bt);
        gv.clear();
        guard(c, "null", isRef(b), bv, bt, &gv, &gt, nullptr);
        line(c, name + " = " + gv + ";");
        line(c, "}");
        --c->indent;
    }
    v += name;
    if (!gt.empty()) {
        orSep(t);
        t += name + " == null";
    }
}

void isNullForm(Ctx* c, const RF_EXPR_NODE* node, Text& v, Compiler compiler)
{
    Text ov, ot;
    compiler(c, operand(node, 1), ov, ot);
    if (alwaysNull(ot))
        v += "true";
    else if (!ot.empty())
        v += "(" + ot + ")";
    else
        v += "false";
}

void inForm(Ctx* c, const RF_EXPR_NODE* node, Text& v, Text& t)
{
    const unsigned code = node->code;
    Compiler compiler = code == 249 ? number : code == 251 ? string : datetime;
    if (code == 249 || code == 251) {
        need(c, "RF_In");
        v += "RF_In(";
        compiler(c, operand(node, 1), v, t);
    } else {
        need(c, kDatetime);
        need(c, "RF_InByFunc");
        need(c, code == 252 ? "RF_DatetimeCompare" : "RF_TimeCompare");
        v += "RF_InByFunc(";
        compiler(c, operand(node, 1), v, t);
        v += code == 252 ? ", RF_DatetimeCompare" : ", RF_TimeCompare";
    }
    const RF_EXPR_NODE* list = operand(node, 2);
    if (list && list->code == RF_VALUE_LIST) {
        const auto* items = reinterpret_cast<const RF_EXPR_VALUELIST*>(list);
        for (unsigned i = 0; i < items->count && !c->failed; ++i) {
            v += ",";
            Text iv, it;
            compiler(c, items->items[i], iv, it);
            guard(c, "null", isRef(items->items[i]), iv, it, &v, &t, nullptr);
        }
    }
    v += ")";
}

void formattedString(Ctx* c, const RF_EXPR_NODE* node, Text& v, Text& t)
{
    const unsigned code = node->code == 141 ? 140 : node->code;
    const RF_EXPR_NODE* value = operand(node, 1);
    const RF_EXPR_NODE* format = operand(node, 2);
    Compiler compiler = code == 139 ? number : code == 140 ? datetime : string;
    if (!format) {
        if (code == 139) {
            v += "(";
            number(c, value, v, t);
            v += ").toString()";
        } else if (code == 140) {
            need(c, kDatetime);
            datetime(c, value, v, t);
            v += ".toString()";
        } else {
            fail(c);
        }
        return;
    }
    Text lv, lt;
    compiler(c, value, lv, lt);
    if (code == 139) {
        need(c, "RF_FormatNumber");
        v += "RF_FormatNumber(";
    } else if (code == 140) {
        need(c, kDatetime);
        need(c, "RF_FormatDate");
        v += "RF_FormatDate(";
    } else {
        need(c, "RF_FormatString");
        v += "RF_FormatString(";
    }
    string(c, format, v, t);
    v += ", ";
    guard(c, "null", isRef(value), lv, lt, &v, nullptr, nullptr);
    v += ")";
}

void factorial(Ctx* c, const RF_EXPR_NODE* node, Text& v, Text& t)
{
    const Text name = tempName(c, "temp");
    Text lv, lt, gv;
    const RF_EXPR_NODE* value = operand(node, 1);
    number(c, value, lv, lt);
    guard(c, "null", isRef(value), lv, lt, &gv, nullptr, nullptr);
    need(c, "RF_Fact");
    if (c->failed)
        return;
    line(c, "var " + name + " = RF_Fact(" + gv + ");");
    v += name;
    orSep(t);
    t += name + " == null";
}

void trimmedEquality(Ctx* c, const RF_EXPR_NODE* node, Text& v, Text& t)
{
    const RF_EXPR_NODE* column = operand(node, 1);
    const RF_EXPR_NODE* constant = operand(node, 2);
    const char* text = constant && constant->code == RF_CONST_STRING ? stringConstText(constant) : nullptr;
    if (!column || !text) {
        nullValue(v, t);
        return;
    }
    need(c, "RF_LeftTrim");
    v += "(RF_LeftTrim(";
    columnRef(c, column, v, t);
    v += ") == RF_LeftTrim(";
    quote(v, text);
    v += "))";
}

// ---- The typed compilers.
void number(Ctx* c, const RF_EXPR_NODE* node, Text& v, Text& t)
{
    if (c->failed)
        return;
    if (!node)
        return fail(c);
    const unsigned code = node->code;
    if (code == RF_ROOT_NUMBER || code == RF_ROOT_INTEGER) {
        if (const RF_EXPR_NODE* tree = rootTree(node))
            return number(c, tree, v, t);
        if (code == RF_ROOT_NUMBER)
            return numberConst(v, reinterpret_cast<const RF_EXPR_ROOT_NUMBER*>(node)->constant);
        v += std::to_string(reinterpret_cast<const RF_EXPR_ROOT*>(node)->raw_value);
        return;
    }
    if (code == RF_ROOT_STRING) {
        const auto* root = reinterpret_cast<const RF_EXPR_ROOT*>(node);
        if (root->expr) {
            need(c, kNumbers);
            v += "RF_FloatParse(";
            string(c, root->expr, v, t);
            v += ")";
        } else if (root->constant_text) {
            need(c, kNumbers);
            v += "RF_FloatParse(";
            quote(v, root->constant_text);
            v += ")";
        } else {
            nullValue(v, t);
        }
        return;
    }
    if (code < 24 || code > 275)
        return fail(c);
    switch (code) {
    case RF_COL_NUMBER:
        return columnRef(c, node, v, t);
    case RF_COMPUTE_NUMBER:
        return computeRef(c, node, v, t);
    case RF_CONST_NUMBER:
        return numberConst(v, reinterpret_cast<const RF_EXPR_NUMBER*>(node)->value);
    case 111:
        return factorial(c, node, v, t);
    case RF_FN_IF:
        return conditional(c, node, v, t, number);
    default:
        break;
    }
    if (!generate(c, kNumberForms, node, v, t))
        fail(c);
}

void string(Ctx* c, const RF_EXPR_NODE* node, Text& v, Text& t)
{
    if (c->failed)
        return;
    if (!node || node->code == 91)
        return fail(c);
    const unsigned code = node->code;
    if (code == RF_ROOT_STRING || code == RF_ROOT_STRING_CONST || code == RF_ROOT_FORMAT) {
        const auto* root = reinterpret_cast<const RF_EXPR_ROOT*>(node);
        if (root->expr)
            return string(c, root->expr, v, t);
        if (root->constant_text)
            return quote(v, root->constant_text);
        return nullValue(v, t);
    }
    if (code == RF_ROOT_BITMAP) {
        if (const RF_EXPR_NODE* tree = rootTree(node))
            return string(c, tree, v, t);
        return nullValue(v, t);
    }
    switch (code) {
    case 259:
    case 181:
    case 189:
    case 183:
    case 240:
        return fail(c);
    case RF_COL_STRING:
        return columnRef(c, node, v, t);
    case RF_COMPUTE_STRING:
        return computeRef(c, node, v, t);
    case RF_CONST_STRING:
        if (const char* text = stringConstText(node))
            return quote(v, text);
        return nullValue(v, t);
    case 139:
    case 140:
    case 141:
    case 180:
        return formattedString(c, node, v, t);
    case RF_FN_IF_STRING:
        return conditional(c, node, v, t, string);
    default:
        break;
    }
    if (!generate(c, kStringForms, node, v, t))
        nullValue(v, t);
}

void datetime(Ctx* c, const RF_EXPR_NODE* node, Text& v, Text& t)
{
    if (c->failed)
        return;
    if (!node || node->code == 91)
        return fail(c);
    const unsigned code = node->code;
    if (code == RF_ROOT_DATE || code == RF_ROOT_TIME || code == RF_ROOT_DATETIME) {
        if (const RF_EXPR_NODE* tree = rootTree(node))
            return datetime(c, tree, v, t);
        return nullValue(v, t);
    }
    switch (code) {
    case 260:
    case 261:
    case 184:
    case 187:
    case 241:
    case 242:
        return fail(c);
    case RF_COL_DATE:
    case RF_COL_TIME:
    case RF_COL_DATETIME:
        return columnRef(c, node, v, t);
    case RF_COMPUTE_DATE:
    case RF_COMPUTE_TIME:
        return computeRef(c, node, v, t);
    case RF_CONST_DATE:
    case RF_CONST_TIME:
    case RF_CONST_DATETIME:
        return dateConst(c, node, v);
    case RF_FN_DATETIME_DATE_TIME:
        need(c, kDatetime);
        v += "(new RF_DatetimeClass(";
        datetime(c, operand(node, 1), v, t);
        v += ",";
        if (operand(node, 2))
            datetime(c, operand(node, 2), v, t);
        else
            v += "null";
        v += "))";
        return;
    case RF_FN_IF_DATE:
    case RF_FN_IF_TIME:
        return conditional(c, node, v, t, datetime);
    default:
        break;
    }
    if (!generate(c, kDateForms, node, v, t))
        nullValue(v, t);
}

// The forms of boolean nodes, before the guard to false.
bool booleanForm(Ctx* c, const RF_EXPR_NODE* node, Text& v, Text& t)
{
    switch (node->code) {
    case 186:
        fail(c);
        return true;
    case 151:
        isNullForm(c, node, v, number);
        return true;
    case 152:
        isNullForm(c, node, v, string);
        return true;
    case 153:
        isNullForm(c, node, v, datetime);
        return true;
    case 249:
    case 251:
    case 252:
    case 253:
        inForm(c, node, v, t);
        return true;
    case RF_STRCOL_EQ_CONST:
        trimmedEquality(c, node, v, t);
        return true;
    default:
        return generate(c, kBoolForms, node, v, t);
    }
}

void boolean(Ctx* c, const RF_EXPR_NODE* node, Text& v, Text& t)
{
    if (c->failed)
        return;
    if (!node)
        return fail(c);
    const unsigned code = node->code;
    if (code == RF_ROOT_BOOLEAN) {
        if (const RF_EXPR_NODE* tree = rootTree(node))
            return boolean(c, tree, v, t);
        v += "false";
        return;
    }
    if (code >= 24 && code <= 43) {
        v += "false";
        return;
    }
    Text own, ownTest;
    if (!booleanForm(c, node, own, ownTest)) {
        v += "false";
        return;
    }
    if (c->failed)
        return;
    guard(c, "false", isRef(node), own, ownTest, &v, &t, nullptr);
}

void any(Ctx* c, const RF_EXPR_NODE* node, Text& v, Text& t)
{
    if (c->failed)
        return;
    if (!node)
        return fail(c);
    const int type = rfExprNodeType(node);
    if (type == RF_TYPE_UNKNOWN && (node->code == 91 || node->code == 170))
        return fail(c);
    switch (type) {
    case RF_TYPE_STRING:
        return string(c, node, v, t);
    case RF_TYPE_NUMBER:
        return number(c, node, v, t);
    case RF_TYPE_BOOLEAN:
        return boolean(c, node, v, t);
    case 4:
    case RF_TYPE_TIME:
    case RF_TYPE_DATE:
        return datetime(c, node, v, t);
    default:
        return nullValue(v, t);
    }
}

}  // namespace

void rfExprScriptInit(RF_EXPR_SCRIPT_CTX* c, int javaScript40)
{
    c->statements.clear();
    c->failed = 0;
    c->javaScript40 = javaScript40;
    c->sections = nullptr;
    c->temps = 0;
    c->indent = 1;
    c->columns.clear();
}

void rfExprScriptFree(RF_EXPR_SCRIPT_CTX* c) { Text().swap(c->statements); }

void rfExprScriptComment(std::string* text, const RF_EXPR_NODE* root)
{
    Text source = isStatementRoot(root) && rootText(root) ? rootText(root)
                  : isStatementRoot(root)                 ? ""
                                                          : kBadSource;
    /* the source stays one comment whatever it holds, and the page's script element one element:
     * no end tag ("</") and no comment opening ("<!--", after which a "<script" would keep the
     * element open past its end tag), written as the script's string literals write them */
    for (size_t at = source.find("*/"); at != Text::npos; at = source.find("*/", at))
        source.replace(at, 2, "* /");
    for (size_t at = source.find('<'); at != Text::npos; at = source.find('<', at + 1))
        if (source.compare(at, 2, "</") == 0 || source.compare(at, 4, "<!--") == 0)
            source.insert(at + 1, 1, '\\');
    *text += "/* " + source + " */\r\n";
}

const char* rfExprScriptCompile(RF_EXPR_SCRIPT_CTX* c, int mode, const RF_EXPR_NODE* root, const char* variable,
                                std::vector<const char*>* sections)
{
    c->statements.clear();
    c->sections = sections;
    c->statements.append(static_cast<size_t>(c->indent) * 4, ' ');
    rfExprScriptComment(&c->statements, root);
    Text v, t;
    switch (mode) {
    case RFXS_BOOLEAN:
        boolean(c, root, v, t);
        break;
    case RFXS_STRING:
    case RFXS_FORMAT:
        string(c, root, v, t);
        break;
    case RFXS_NUMBER:
        number(c, root, v, t);
        break;
    case RFXS_INTEGER:
        v += "Math.trunc(";
        number(c, root, v, t);
        v += ")";
        break;
    case RFXS_DATETIME:
        datetime(c, root, v, t);
        break;
    default:
        c->failed = 1;
        break;
    }
    if (c->failed)
        return nullptr;
    const Text name = variable;
    if (t.empty())
        line(c, name + " = " + v + ";");
    else if (alwaysNull(t))
        line(c, name + " = null;");
    else
        guard(c, "null", isRef(root), v, t, nullptr, nullptr, &name);
    return c->failed ? nullptr : c->statements.c_str();
}

}  // namespace qw::grid::web
