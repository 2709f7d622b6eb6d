// The flags and placeholders of client-script expansion for web generation: flags answered from the
// generation context, placeholders from the fields the renderer sets for a row, column or object.
#include "grid/web/web.h"

#include <stdio.h>
#include <string.h>

namespace qw::grid::web {

namespace {

// Answers two kinds of query during template expansion: whether a named flag is on, and which text
// a one-character code stands for. Set starts a fresh row, column or object by clearing the
// fields; the caller then fills in what its section needs, and TestFlag and Value read the result.
// Texts are held as borrowed pointers, so they must outlive the expansion.
enum class Flag {
    InputForm,
    Validation,
    Events,
    Scriptable,
    Formatting,
    Computed,
    AutoSelect,
    Js40,
    NotJs40,
    FourGL,
    NotFourGL
};

struct FlagName {
    const char* name;
    Flag flag;
};
// In the order they are tried: a name matches a flag when it begins with the flag's name.
constexpr FlagName kFlags[] = {
    {"INPUTFORM", Flag::InputForm},         {"CLIENTVALIDATION", Flag::Validation},
    {"CLIENTEVENTS", Flag::Events},         {"CLIENTSCRIPTABLE", Flag::Scriptable},
    {"CLIENTFORMATTING", Flag::Formatting}, {"CLIENTCOMPUTEDFIELDS", Flag::Computed},
    {"AUTOSELECT", Flag::AutoSelect},       {"JAVASCRIPT40", Flag::Js40},
    {"NOTJAVASCRIPT40", Flag::NotJs40},     {"4GLWEB", Flag::FourGL},
    {"NOT4GLWEB", Flag::NotFourGL},
};

}  // namespace

CrfHTMLTemplateArgs::CrfHTMLTemplateArgs(CrfHTMLGenContext* context) : context_(context) { Set(-1, -1, nullptr); }

// Must come before the other fields are filled, since it wipes them all; the context is kept.
void CrfHTMLTemplateArgs::Set(long r, long c, const char* name)
{
    row = r;
    column = c;
    objectName = name ? name : "no_name";
    action = body = displayFormat = editFormat = text = nullptr;
    autoSelect = 0;
    for (long& n : numbers)
        n = -1;
    for (long& b : booleans)
        b = 0;
}

int CrfHTMLTemplateArgs::TestFlag(const char* name)
{
    if (!name)
        return 0;
    for (const FlagName& f : kFlags) {
        // Compares only the table name's length, ignoring case: "inputform2" matches INPUTFORM,
        // "INPUT" does not.
        if (_strnicmp(name, f.name, strlen(f.name)) != 0)
            continue;
        // Answered before the context check because the value lives in this object, so it works
        // without a context.
        if (f.flag == Flag::AutoSelect)
            return autoSelect ? 1 : 0;
        // Without a context even the negated flags give 0, so JAVASCRIPT40 and NOTJAVASCRIPT40 are
        // then both off.
        if (!context_)
            return 0;
        switch (f.flag) {
        case Flag::InputForm:
            return context_->inputForm;
        case Flag::Validation:
            return context_->clientValidation;
        case Flag::Events:
            return context_->clientEvents;
        case Flag::Scriptable:
            return context_->clientScriptable;
        case Flag::Formatting:
            return context_->clientFormatting;
        case Flag::Computed:
            return context_->clientComputedFields;
        case Flag::Js40:
            return context_->javaScript40;
        case Flag::NotJs40:
            return context_->javaScript40 ? 0 : 1;
        case Flag::FourGL:
            return context_->fourGLWeb;
        case Flag::NotFourGL:
            return context_->fourGLWeb ? 0 : 1;
        default:
            return 0;
        }
    }
    return 0;
}

const char* CrfHTMLTemplateArgs::Number(long n)
{
    // The one buffer is reused, so a returned number is valid only until the next numeric
    // placeholder is read.
    snprintf(numberText_, sizeof numberText_, "%ld", n);
    return numberText_;
}

const char* CrfHTMLTemplateArgs::Value(char c)
{
    // '3' reads numbers[3]; an entry left unset gives the text "-1", not null.
    if (c >= '0' && c <= '4')
        return Number(numbers[c - '0']);
    // Digits from '5' are shifted down: '7' reads booleans[2].
    if (c >= '5' && c <= '9')
        return booleans[c - '5'] ? "true" : "false";
    switch (c) {
    case 'A':
        return action;
    case 'B':
        return body;
    case 'C':
        return Number(column);
    case 'D':
        return displayFormat;
    case 'E':
        return editFormat;
    case 'G':
        return objectName;
    case 'N':
        // Comes from the context, unlike 'G', whose name is the one passed to Set.
        return context_ ? context_->objectName : nullptr;
    case 'R':
        return Number(row);
    case 'S':
        return text;
    default:
        return nullptr;
    }
}

}  // namespace qw::grid::web
