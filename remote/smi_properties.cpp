// The SMI property list (name=value pairs such as "__DriverName", also the source of the ORB
// start-up arguments) and its text form, read with the foundation's tokenizer.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "foundation/foundation.h"
#include "foundation/secrets.h"
#include "remote/smi.h"

namespace {

constexpr const char* kPasswordName = "__Password";

bool names_equal(const char* a, const char* b)
{
    if (IsDBCS())
        return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a, -1, b, -1) == CSTR_EQUAL;
    return lstrcmpiA(a, b) == 0;
}

// The value of a pair: a number, else a word, else a quoted string.
SH_TOKEN* read_value(shtokenizer* tokens)
{
    for (int kind : {SHTOKEN_INTEGER, SHTOKEN_REAL, SHTOKEN_NAME, SHTOKEN_STRING})
        if (SH_TOKEN* token = shtoken(tokens, kind))
            return token;
    return nullptr;
}

constexpr const char* kSecretMask = "********";

}  // namespace

std::string smi_masked(const char* text)
{
    return qw::secrets::masked(text, kSecretMask);
}

std::string smi_masked_property(const char* name, const char* value)
{
    return qw::secrets::masked_property(name, value, kSecretMask);
}

SMI_PROPERTIES::~SMI_PROPERTIES()
{
    for (size_t i = 0; i < count_; ++i) {
        QwHeap_free(entries_[i].name);
        QwHeap_free(entries_[i].value);
    }
    QwHeap_free(entries_);
}

SMI_PROPERTIES::Entry* SMI_PROPERTIES::Find(const char* name)
{
    if (!name)
        return nullptr;
    for (size_t i = 0; i < count_; ++i)
        if (names_equal(entries_[i].name, name))
            return &entries_[i];
    return nullptr;
}

const char* SMI_PROPERTIES::Get(const char* name, const char* fallback)
{
    Entry* entry = Find(name);
    return entry ? entry->value : fallback;
}

long SMI_PROPERTIES::GetLong(const char* name, long fallback)
{
    Entry* entry = Find(name);
    return entry ? atol(entry->value) : fallback;
}

long SMI_PROPERTIES::Set(const char* name, const char* value)
{
    if (!name)
        return 0;
    Entry* entry = Find(name);
    if (!value) {
        if (entry) {
            QwHeap_free(entry->name);
            QwHeap_free(entry->value);
            const size_t at = static_cast<size_t>(entry - entries_);
            memmove(entry, entry + 1, (count_ - at - 1) * sizeof(Entry));
            --count_;
        }
        return 0;
    }
    char* copy = qwstg_strdup_malloc(value);
    if (!copy)
        return 0;
    if (entry) {
        QwHeap_free(entry->value);
        entry->value = copy;
        return 0;
    }
    if (count_ == capacity_) {
        const size_t grown = capacity_ ? capacity_ * 2 : 8;
        auto* bigger = static_cast<Entry*>(entries_ ? QwHeap_realloc(entries_, grown * sizeof(Entry)) : QwHeap_malloc(grown * sizeof(Entry)));
        if (!bigger) {
            QwHeap_free(copy);
            return 0;
        }
        entries_ = bigger;
        capacity_ = grown;
    }
    char* name_copy = qwstg_strdup_malloc(name);
    if (!name_copy) {
        QwHeap_free(copy);
        return 0;
    }
    entries_[count_++] = {name_copy, copy};
    return 0;
}

long SMI_PROPERTIES::ParsePairs(const char* text, bool remove)
{
    if (!text)
        return 0;
    qwstg_context* context = qwstg_begin(0);
    shtokenizer* tokens = context ? shtokenInit(context, nullptr, text) : nullptr;
    long rc = tokens ? 0 : SMI_E_FAIL;
    while (rc == 0 && !shtokenCheck(tokens, SHTOKEN_END)) {
        SH_TOKEN* name = shtoken(tokens, SHTOKEN_NAME);
        SH_TOKEN* equals = name ? shtoken(tokens, SHTOKEN_OPERATOR) : nullptr;
        SH_TOKEN* value = equals && strcmp(equals->text, "=") == 0 ? read_value(tokens) : nullptr;
        if (!value) {
            rc = SMI_E_FAIL;
        } else {
            Set(name->text, remove ? nullptr : value->text);
            SH_TOKEN* separator = shtoken(tokens, SHTOKEN_OPERATOR);
            if (separator && strcmp(separator->text, ",") != 0)
                rc = SMI_E_FAIL;
            shtoken_release(context, separator);
        }
        shtoken_release(context, name);
        shtoken_release(context, equals);
        shtoken_release(context, value);
    }
    shtokenEnd(tokens);
    if (context)
        qwstg_end(context);
    return rc;
}

long SMI_PROPERTIES::SetFromString(const char* name, const char* text)
{
    if (!name)
        return 0;
    if (Entry* old = Find(name)) {
        // The pairs of the earlier text go first; the value is copied since removing a pair
        // named like the entry itself frees it.
        char* previous = qwstg_strdup_malloc(old->value);
        ParsePairs(previous, true);
        QwHeap_free(previous);
    }
    if (!text) {
        Set(name, nullptr);
        return 0;
    }
    Set(name, text);
    ParsePairs(text, false);
    return 0;
}

void SMI_PROPERTIES::TraceAll(SMI_TRACE* trace)
{
    if (!trace)
        return;
    for (size_t i = 0; i < count_; ++i)
        if (!names_equal(entries_[i].name, kPasswordName)) {
            // A password may come as a pair of the options or inside a connect string.
            const std::string shown = smi_masked_property(entries_[i].name, entries_[i].value);
            trace->Message(SMI_TRACE_PROPERTIES, SMI_MSG_PROPERTY, entries_[i].name,
                           entries_[i].value ? shown.c_str() : nullptr);
        }
}

void SMI_PROPERTIES::BuildOrbArguments(int* count, char*** vector)
{
    if (count)
        *count = 0;
    if (vector)
        *vector = nullptr;
    if (!count || !vector || count_ == 0)
        return;
    auto** texts = static_cast<char**>(QwHeap_malloc((count_ * 2 + 2) * sizeof(char*)));
    if (!texts)
        return;
    memset(texts, 0, (count_ * 2 + 2) * sizeof(char*));
    int n = 0;
    for (size_t i = 0; i < count_; ++i) {
        const char* name = entries_[i].name;
        if (strlen(name) < 3 || CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, name, 3, "ORB", 3) != CSTR_EQUAL)
            continue;
        const size_t size = strlen(name) + 2;
        auto* option = static_cast<char*>(QwHeap_malloc(size));
        if (!option)
            break;
        memcpy(option, "-ORB", 4);
        memcpy(option + 4, name + 3, size - 4);
        texts[n++] = option;
        texts[n++] = entries_[i].value;
    }
    *count = n;
    *vector = texts;
}

void SMI_PROPERTIES::FreeOrbArguments(char** vector)
{
    if (!vector)
        return;
    for (size_t i = 0; vector[i]; i += 2)
        QwHeap_free(vector[i]);
    QwHeap_free(vector);
}
