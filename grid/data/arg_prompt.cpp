/* The retrieval-argument prompt: a retrieve without the arguments its definition declares asks
 * the user for them through the argument dialog (a row of the data hooks, grid/authoring's), and
 * the texts typed become an argument list: strings as typed, numbers read in the locale's form,
 * dates and times parsed in their mode, arrays split into elements. Windowless grids and grids
 * without the dialog never prompt. */
#include <stdlib.h>
#include <string.h>
#include "grid/data/database.h"
#include "grid/data/hooks.h"
#include "values/values.h"

namespace {

constexpr uint32_t kWindowlessNoPrompt = 0x80; /* second flags word: set for windowless grids */
constexpr int kGrowBy = 5;

// Reads the decimal sign from the user's Windows settings at each call. Only the first character
// counts, and an empty setting falls back to a point.
char localeDecimal()
{
    char decimal[8] = "";
    GetProfileStringA("intl", "sDecimal", ".", decimal, sizeof decimal);
    return decimal[0] ? decimal[0] : '.';
}

}  // namespace

// Converts one text by the declared type of the entry. The result is a new block from the grid's
// pool that the caller owns, or null when memory runs out. The text itself is not kept.
void* rfArgValueFromText(RF_ARG_PROMPT* prompt, int index, const char* text)
{
    RF_INSTANCE* g = prompt->grid;
    switch (prompt->entries[index].type) {
    case RF_ARG_TYPE_STRING:
        return qwstg_strdup(g->stg, text, g->stg_pool);
    case RF_ARG_TYPE_NUMBER: {
        auto* d = static_cast<double*>(qwstg_alc(g->stg, sizeof(double), g->stg_pool));
        if (d) {
            char normal[256] = "";
            size_t n = strlen(text);
            // The normalized copy must fit the buffer, so a text of 256 characters or more is not
            // converted and counts as 0.
            if (n < sizeof normal) {
                shNormalizeRealbyLocale(normal, text);
                *d = atof(normal);
            } else {
                *d = 0;
            }
        }
        return d;
    }
    default: {
        auto* t = static_cast<PSH_TIME*>(qwstg_alc(g->stg, sizeof(PSH_TIME), g->stg_pool));
        if (!t)
            return nullptr;
        memset(t, 0, sizeof *t);
        int type = prompt->entries[index].type;
        // Mode 1 parses a date, 2 a time, and 3 serves the remaining types. The cell is zeroed
        // beforehand, so fields the parser leaves alone are 0.
        int mode = type == RF_ARG_TYPE_DATE ? 1 : type == RF_ARG_TYPE_TIME ? 2 : 3;
        shdtParse(t, text, mode);
        return t;
    }
    }
}

void rfParseArgText(RF_ARG_PROMPT* prompt, RF_RETRIEVE_ARGS* list, int index)
{
    RF_INSTANCE* g = prompt->grid;
    RF_ARG_PROMPT_ENTRY& entry = prompt->entries[index];
    RF_RETRIEVE_ARG& arg = list->entries[index];
    arg.type = static_cast<uint8_t>(entry.type);
    const char* text = entry.text ? entry.text : "";
    if (!entry.array) {
        arg.elements = RF_RETRIEVE_SINGLE;
        // An entry without a text gives a null value, while an empty text is still converted, for
        // a string to an empty string.
        arg.value = entry.text ? rfArgValueFromText(prompt, index, text) : nullptr;
        return;
    }
    // Where the comma is the decimal sign it belongs to the number and only blanks separate: "1,5
    // 2" is two elements there, and three where the sign is a point.
    bool comma_separates = localeDecimal() != ',';
    void** values = nullptr;
    int count = 0, capacity = 0;
    const char* p = text;
    while (*p) {
        while (*p == ' ')
            p++;
        if (!*p)
            break;
        const char* start = p;
        const char* end;
        // Quotes let an element contain blanks and commas and are not part of it. Without a
        // closing quote the element runs to the end of the text.
        if (*p == '\'') {
            start = ++p;
            while (*p && *p != '\'')
                p++;
            end = p;
            if (*p)
                p++;
        } else {
            while (*p && *p != ' ' && !(comma_separates && *p == ','))
                p++;
            end = p;
        }
        while (*p == ' ')
            p++;
        // Takes one comma at most, so "1,,2" yields an empty element in the middle, while a comma
        // at the very end adds none.
        if (comma_separates && *p == ',')
            p++;
        char* element = static_cast<char*>(qwstg_alc(g->stg, static_cast<size_t>(end - start) + 1, g->stg_pool));
        if (!element)
            break;
        memcpy(element, start, static_cast<size_t>(end - start));
        element[end - start] = 0;
        if (count == capacity) {
            capacity += kGrowBy;
            // The old array stays valid when growing fails, so the elements gathered so far are
            // still handed over.
            auto* grown = static_cast<void**>(qwstg_realc(g->stg, values, sizeof(void*) * capacity, g->stg_pool));
            if (!grown) {
                qwstg_fee(g->stg, element);
                break;
            }
            values = grown;
        }
        values[count++] = rfArgValueFromText(prompt, index, element);
        qwstg_fee(g->stg, element);
    }
    // An empty text leaves zero elements and a null value pointer.
    arg.elements = static_cast<uint16_t>(count);
    arg.value = values;
}

// Null means that no prompt was possible, the dialog returned false, or memory ran out; the caller
// cannot tell these apart. Otherwise the list belongs to the caller.
RF_RETRIEVE_ARGS* rfPromptRetrieveArgs(RF_INSTANCE* g)
{
    const RF_DEFINITION* def = g->definition;
    const RF_DATA_HOOKS& hooks = rfDataHooks();
    if ((g->view_flags2 & kWindowlessNoPrompt) || !def->args || !hooks.arg_prompt_dialog)
        return nullptr;
    RF_WAIT_CURSOR wait(MAKEINTRESOURCEA(32514));
    RF_ARG_PROMPT prompt{g, static_cast<int16_t>(def->args->count), nullptr};
    prompt.entries = static_cast<RF_ARG_PROMPT_ENTRY*>(
        qwstg_alc(g->stg, sizeof(RF_ARG_PROMPT_ENTRY) * (prompt.count + 1), g->stg_pool));
    if (!prompt.entries)
        return nullptr;
    for (int i = 0; i < prompt.count; i++) {
        const RF_ARG_DECL& d = rfArgEntries(def->args)[i];
        // The name is borrowed from the definition, so only the texts are freed at the end.
        prompt.entries[i] = {d.name, nullptr, d.array, static_cast<int16_t>(d.type)};
    }
    RF_RETRIEVE_ARGS* list = nullptr;
    if (hooks.arg_prompt_dialog(g, &prompt)) {
        size_t size = 2 + sizeof(RF_RETRIEVE_ARG) * (prompt.count + 1);
        list = static_cast<RF_RETRIEVE_ARGS*>(qwstg_alc(g->stg, size, g->stg_pool));
        if (list) {
            memset(list, 0, size);
            list->count = static_cast<uint16_t>(prompt.count);
            for (int i = 0; i < prompt.count; i++)
                rfParseArgText(&prompt, list, i);
        }
    }
    // Runs whether or not the dialog was accepted. The list does not point into these texts, since
    // rfParseArgText made its own values.
    for (int i = 0; i < prompt.count; i++)
        if (prompt.entries[i].text)
            qwstg_fee(g->stg, prompt.entries[i].text);
    qwstg_fee(g->stg, prompt.entries);
    return list;
}
