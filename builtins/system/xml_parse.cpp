// XMLParseFile and XMLParseString: the document checked by the SAX parser of the XML service
// provider, and a failure turned into an error text for the script's variable or into a box.
// Relies on the built-in frame, the sessions layer's XML service provider, the string value
// objects and the foundation's owner-taking message box.
#include "builtins/system/system_builtins.h"

#include <cstdio>
#include <string>

#include "builtins/system/messages.h"
#include "builtins/values/builtins.h"
#include "foundation/foundation.h"
#include "sessions/sessions.h"
#include "values/values.h"

namespace qw::builtins {

namespace {

constexpr long kValid = 0, kFailed = -1, kBadArguments = -2;
// The optional Booleans are told apart by position alone: flags[0] goes to SetDoNamespaces,
// flags[1] to SetDoSchema and flags[2] to SetSchemaFullChecking. Those not passed stay 0.
constexpr long kMostFlags = 3;
constexpr long kDefaultScheme = 2;

// The text of a string resource of the runtime, or the message table's text when the module
// carries none (a program linked with the runtime's libraries).
std::string resource_text(UINT id, const char* fallback)
{
    char text[512];
    // LoadStringA answers the length without the terminating zero, and 0 when the resource is
    // absent, so n both picks the fallback and sizes the string. A text longer than 511 characters
    // is cut.
    const int n = LoadStringA(os_get_instance(), id, text, sizeof text);
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string(fallback);
}

// Gives back one COM reference at the end of the scope; null is allowed. Locals die in reverse
// order, so in FN_XMLParse the error information, the handler and the parser go before the
// provider. Copying a holder would release the same object twice.
struct ReleaseLater {
    IUnknown* object = nullptr;
    ~ReleaseLater()
    {
        if (object)
            object->Release();
    }
};

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

char* QWAPI FN_XMLErrorText(obthis* s, const char* title, QwXMLErrorInfo* info, long show)
{
    if (!s)
        return nullptr;
    std::string text;
    if (title && *title)
        text = std::string(title) + "\r\n";
    if (info) {
        const char* message = nullptr;
        const char* system_id = nullptr;
        long line = 0, column = 0;
        if (info->GetErrorMessage(&message) >= 0 && message)
            text += std::string(message) + "\r\n";
        if (info->GetSystemId(&system_id) >= 0 && system_id)
            text += std::string(system_id) + ", ";
        // The position is one phrase, so it is left out when either number is not given.
        if (info->GetLine(&line) >= 0 && info->GetColumn(&column) >= 0) {
            char position[64];
            // The loaded text serves as the format, so a translated one must keep two %d, the line
            // first. The casts match them, and snprintf cuts the result at 63 characters.
            std::snprintf(position, sizeof position,
                          resource_text(FN_STRING_XML_POSITION, FN_TEXT_XML_POSITION).c_str(), static_cast<int>(line),
                          static_cast<int>(column));
            text += position;
        }
    }
    if (text.empty())
        text = resource_text(FN_STRING_XML_UNKNOWN, FN_TEXT_XML_UNKNOWN);
    if (show) {
        osMessageBoxOwner(nullptr, text.c_str(), resource_text(FN_STRING_XML_CAPTION, FN_TEXT_XML_CAPTION).c_str(),
                          MB_TASKMODAL | MB_ICONERROR);
        return nullptr;
    }
    return qwstg_strdup(s->storage, text.c_str(), s->lvalue_pool);
}

// The document comes first; the other arguments may follow in any order, because their types tell
// them apart. Parser, handler, settings and parse then build on each other, each step taken only
// while answer is still kValid, and the end reports a failure in the script's variable or in a
// box.
long QWAPI FN_XMLParse(obthis* s, unsigned long argc, long from_file, long* null)
{
    *null = 0;
    NodeArg document(s);
    if (document.null()) {
        *null = 1;
        return kBadArguments;
    }
    OT_REFPAK* errors = nullptr;
    long flags[kMostFlags] = {0, 0, 0};
    long flag_count = 0, scheme = kDefaultScheme;
    bool bad = false;
    // Starts at 1 because the document was argument 0. A bad argument does not end the loop, so
    // the ones behind it are still fetched and released.
    for (unsigned long i = 1; i < argc; ++i) {
        OT_DATA_NODE* arg = ot_get_next_evaled_arg_no_convert(s);
        if (!arg) {
            bad = true;
            continue;
        }
        if (ot_node_is_byref(arg)) {
            // The pack stays the caller's: it is written through at the end.
            auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(arg));
            OT_DATA_NODE* target = pack ? ot_refpak_target(s, pack) : nullptr;
            // A null string variable is accepted but counts as none, so an error text then goes to
            // the box.
            if (target && target->type == OT_TYPE_STRING && !ot_node_is_array(target))
                errors = ot_node_is_null(target) ? nullptr : pack;
            else
                bad = true;
        } else if (arg->type == OT_TYPE_BOOL && !ot_node_is_array(arg)) {
            if (flag_count == kMostFlags)
                bad = true;
            else
                flags[flag_count++] = ot_node_is_null(arg) ? 0 : static_cast<long>(arg->data & 0xFFFF);
        } else if (ot_type_is_class(arg->type) && (arg->flags & OT_FLAGS_ENUM_CONST) == OT_FLAGS_ENUM_CONST &&
                   !ot_node_is_array(arg)) {
            // A null scheme makes the script's answer null, while a scheme out of range gives a
            // plain -2.
            if (ot_node_is_null(arg)) {
                *null = 1;
                bad = true;
            } else {
                scheme = static_cast<long>(arg->data & 0xFFFF);
                bad = bad || scheme < 0 || scheme > 2;
            }
        } else {
            bad = true;
        }
        // A reference is left alone because its pack, kept in errors, is still needed after the
        // loop.
        if (!ot_node_is_byref(arg))
            release(s, arg);
    }
    if (bad)
        return kBadArguments;

    std::string title;
    QwXMLErrorInfo* info = nullptr;
    long answer = kValid;
    QwXMLServiceProvider* provider = nullptr;
    // Without a provider the answer is -1 with no text: the variable is left as it was and no box
    // appears.
    if (QW_CreateXMLServiceProvider(&provider) != 0 || !provider)
        return kFailed;
    ReleaseLater hold_provider{provider};
    // The provider answers 0 also without the entry: the parser itself tells.
    QwXMLSAXParser* parser = nullptr;
    provider->CreateXMLSAXParser(reinterpret_cast<void**>(&parser));
    if (!parser) {
        answer = kFailed;
        title = resource_text(FN_STRING_XML_SERVICE, FN_TEXT_XML_SERVICE);
    }
    // A holder copies the pointer when it is built, so it has to be declared after the call that
    // fills that pointer.
    ReleaseLater hold_parser{parser};
    IUnknown* handler = nullptr;
    if (answer == kValid &&
        (parser->CreateHandler(s->storage, s->lvalue_pool, QW_XML_HANDLER_DEFAULT, &handler) != 0 || !handler)) {
        answer = kFailed;
        title = resource_text(FN_STRING_XML_SAX_HANDLER, FN_TEXT_XML_SAX_HANDLER);
    }
    ReleaseLater hold_handler{handler};
    if (answer == kValid && (parser->SetValidationScheme(scheme) != 0 || parser->SetDoNamespaces(flags[0]) != 0 ||
                             parser->SetDoSchema(flags[1]) != 0 || parser->SetSchemaFullChecking(flags[2]) != 0))
        answer = kFailed;
    // Refused settings set no title, which is how they are recognised here. They leave the
    // script's variable empty and show no box.
    const bool options_failed = answer == kFailed && title.empty();
    if (answer == kValid) {
        StringValue* text = nullptr;
        // The same string object carries the file name for ParseFile and the XML itself for
        // ParseString.
        if (FAILED(CreateString(document.text(), &text)) || !text) {
            answer = kFailed;
        } else {
            const long parsed = from_file ? parser->ParseFile(text) : parser->ParseString(text);
            text->Release();
            if (parsed != 0) {
                answer = kFailed;
                title = resource_text(FN_STRING_XML_TITLE, FN_TEXT_XML_TITLE);
                parser->GetErrorInfo(&info);
            }
        }
    }
    ReleaseLater hold_info{info};
    const bool has_text = !title.empty() || info;
    if (errors) {
        char* text = has_text ? FN_XMLErrorText(s, title.c_str(), info, 0) : nullptr;
        // The variable is written after a valid parse too, where it becomes empty, so a text from
        // an earlier call does not linger.
        ot_assign_ref_string(s, errors, text ? text : qwstg_strdup(s->storage, "", s->lvalue_pool), 0);
    } else if (has_text && !options_failed) {
        FN_XMLErrorText(s, title.c_str(), info, 1);
    }
    return answer;
}

long QWAPI fnXMLParseFile(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    long null = 0;
    const long answer = FN_XMLParse(s, argc, 1, &null);
    // A null answer still carries the code, -2 for a null document or a null scheme.
    return null ? return_null_with(s, OT_TYPE_LONG, static_cast<unsigned long>(answer)) : return_long(s, answer, false);
}

long QWAPI fnXMLParseString(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    long null = 0;
    const long answer = FN_XMLParse(s, argc, 0, &null);
    return null ? return_null_with(s, OT_TYPE_LONG, static_cast<unsigned long>(answer)) : return_long(s, answer, false);
}

}  // extern "C"
