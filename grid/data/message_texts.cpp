/* Numbered messages of the engine: loaded from the string table of the module that holds this
 * code and filled with their arguments (%d the low 16 bits, %ld 32 bits, %s a text), in the
 * caller's storage context. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <new>
#include <string>
#include "grid/data/data.h"
#include "grid/data/messages.h"

using namespace qw::grid::data;

namespace {

/* The string table's texts are at most 255 characters. */
constexpr int kTextBuffer = 256;

HMODULE thisModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&thisModule), &module);
    return module;
}

} // namespace

char* rfFormatMessageText(qwstg_context* stg, qwstg_subpool* pool, const char* text, va_list args)
{
    try {
    std::string out;
    char number[16];
    for (const char* p = text; *p; ++p) {
        if (*p != '%' || !p[1]) {
            out += *p;
            continue;
        }
        if (p[1] == 'd') {
            snprintf(number, sizeof number, "%d", static_cast<int16_t>(va_arg(args, int32_t)));
            out += number;
            ++p;
        } else if (p[1] == 's') {
            const char* s = va_arg(args, const char*);
            out += s ? s : "";
            ++p;
        } else if (p[1] == 'l' && p[2] == 'd') {
            snprintf(number, sizeof number, "%ld", static_cast<long>(va_arg(args, int32_t)));
            out += number;
            p += 2;
        } else if (p[1] == 'l' && p[2]) {
            out.append(p, 3); /* kept as written, no argument taken */
            p += 2;
        } else {
            out.append(p, 2);
            ++p;
        }
    }
    return qwstg_strdup(stg, out.c_str(), pool);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

char* rfLoadMessageText(qwstg_context* stg, qwstg_subpool* pool, uint16_t number, void* unused, ...)
{
    if (number == msg::kOutOfMemory)
        return nullptr;
    char text[kTextBuffer];
    if (LoadStringA(thisModule(), number, text, sizeof text) <= 0)
        snprintf(text, sizeof text, msg::kNotInResources, static_cast<int>(number));
    va_list args;
    va_start(args, unused); /* the arguments follow the unused fourth */
    char* result = rfFormatMessageText(stg, pool, text, args);
    va_end(args);
    return result;
}

char* QWAPI rfGetMessageText(HWND window)
{
    try {
        RF_INSTANCE* inst = rfInstanceFromWindow(window);
        if (!inst)
            return nullptr;
        /* the text of the error being raised; without one an empty text of the grid's own, freed
           with the grid */
        if (inst->error_text)
            return inst->error_text;
        return qwstg_strdup(inst->stg, "", inst->stg_pool);
    } catch (...) {
        return nullptr;
    }
}

char* QWAPI rfGetExceedPageMessage(HWND window, qwstg_context* stg, qwstg_subpool* pool)
{
    try {
        RF_INSTANCE* inst = rfInstanceFromWindow(window);
        if (!inst || !inst->bands_exceed_page || !stg)
            return nullptr;
        return rfLoadMessageText(stg, pool, msg::kBandsExceedPage, nullptr);
    } catch (...) {
        return nullptr;
    }
}
