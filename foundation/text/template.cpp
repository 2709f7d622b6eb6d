// The template expander: a small object on the process heap whose two operations walk a template
// text directive by directive and append the expansion to a caller's heap buffer.
// Relies on QwHeap for the expander and the buffer's growth.
#include "foundation/foundation.h"
#include "foundation/services.h"

#include <cstring>
#include <new>

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) { return is_letter(c) || is_digit(c) || c == '_'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; }

bool starts_with(const char* s, const char* prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

// The directives, longest first where one is a prefix of another.
enum class Directive { None, SectionEnd, IfEnd, LineIfEnd, LineIf, If, Section };
struct DirectiveText {
    const char* text;
    Directive directive;
};
constexpr DirectiveText kDirectives[] = {
    {"#es", Directive::SectionEnd}, {"#eif", Directive::IfEnd},  {"#endif", Directive::LineIfEnd},
    {"#ifdef", Directive::LineIf},  {"#if", Directive::If},      {"#s", Directive::Section},
};

Directive directive_at(const char* s, size_t* length)
{
    for (const DirectiveText& d : kDirectives) {
        if (starts_with(s, d.text)) {
            *length = strlen(d.text);
            return d.directive;
        }
    }
    return Directive::None;
}

class Output {
public:
    explicit Output(SH_TEMPLATE_BUFFER* b) : b_(b) {}

    void append(const char* s, size_t n)
    {
        if (n == 0 || failed_)
            return;
        if (b_->capacity - b_->length <= n || !b_->text) {
            unsigned long grow = b_->capacity / 4 > 512 ? b_->capacity / 4 : 512;
            unsigned long capacity = b_->capacity + grow + (unsigned long)n;
            auto* text = static_cast<char*>(QwHeap_realloc(b_->text, capacity));
            if (!text) {
                failed_ = true;
                return;
            }
            b_->text = text;
            b_->capacity = capacity;
        }
        memcpy(b_->text + b_->length, s, n);
        b_->length += (unsigned long)n;
        b_->text[b_->length] = 0;
    }
    void append(const char* s) { append(s, strlen(s)); }

private:
    SH_TEMPLATE_BUFFER* b_;
    bool failed_ = false;
};

// Past the end of the line that holds s, its line end included.
const char* after_line(const char* s)
{
    while (*s && *s != '\r' && *s != '\n')
        ++s;
    if (*s == '\r')
        ++s;
    if (*s == '\n')
        ++s;
    return s;
}

// Reads the flag name after a directive's separator and asks args about it; *s moves behind it.
bool flag_set(const char** s, SH_TEMPLATE_ARGS* args)
{
    const char* p = *s;
    if (*p == ' ' || *p == '\t')
        ++p;
    const char* name = p;
    while (is_name_char(*p))
        ++p;
    *s = p;
    char flag[128];
    size_t n = (size_t)(p - name);
    if (!args || n == 0 || n >= sizeof flag)
        return false;
    memcpy(flag, name, n);
    flag[n] = 0;
    return args->TestFlag(flag) != 0;
}

void expand(const char* s, Output& out, SH_TEMPLATE_ARGS* args)
{
    while (*s) {
        const char* run = s;
        while (*s && *s != '#' && *s != '$' && *s != '\r' && *s != '\n')
            ++s;
        out.append(run, (size_t)(s - run));
        if (!*s)
            return;
        if (*s == '\r' || *s == '\n') {
            out.append("\r\n", 2);
            s += (s[0] == '\r' && s[1] == '\n') ? 2 : 1;
        } else if (*s == '$') {
            char c = s[1];
            if (c == 0)
                return;
            if (c == '#' || c == '$') {
                out.append(&c, 1);
            } else if (args) {
                if (const char* value = args->Value(c))
                    out.append(value);
            }
            s += 2;
        } else {
            size_t length = 0;
            switch (directive_at(s, &length)) {
            case Directive::SectionEnd:
                return;
            case Directive::IfEnd:
                s += length;
                break;
            case Directive::LineIfEnd:
                s = after_line(s);
                break;
            case Directive::Section:
                // A section start inside a section: the rest of its line goes, its line end stays.
                while (*s && *s != '\r' && *s != '\n')
                    ++s;
                break;
            case Directive::If:
                s += length;
                if (!flag_set(&s, args)) {
                    const char* end = strstr(s, "#eif");
                    s = end ? end + 4 : s + strlen(s);
                }
                break;
            case Directive::LineIf:
                s += length;
                if (flag_set(&s, args)) {
                    s = after_line(s);
                } else {
                    const char* end = strstr(s, "#endif");
                    s = end ? after_line(end) : s + strlen(s);
                }
                break;
            case Directive::None:
                out.append(s, 1);
                ++s;
                break;
            }
        }
    }
}

class TemplateExpander final : public SH_TEMPLATE_EXPANDER_HANDLE {
public:
    void Destroy() override
    {
        this->~TemplateExpander();
        QwHeap_free(this);
    }

    void ExpandText(const char* text, SH_TEMPLATE_BUFFER* buffer, SH_TEMPLATE_ARGS* args) override
    {
        try {
            if (!text || !buffer)
                return;
            Output out(buffer);
            expand(text, out, args);
        } catch (...) {
        }
    }

    void ExpandSection(const char* text, const char* section, SH_TEMPLATE_BUFFER* buffer,
                       SH_TEMPLATE_ARGS* args) override
    {
        try {
            if (!text || !section || !buffer)
                return;
            size_t n = strlen(section);
            for (const char* s = strstr(text, "#s"); s; s = strstr(s + 2, "#s")) {
                const char* name = s + 2;
                if (*name != ' ' && *name != '\t')
                    continue;
                ++name;
                size_t i = 0;
                while (i < n && name[i] && lower(name[i]) == lower(section[i]))
                    ++i;
                if (i < n || is_letter(name[i]) || is_digit(name[i]))
                    continue;
                // The section's text begins behind its whole name.
                const char* body = name + i;
                while (is_name_char(*body))
                    ++body;
                Output out(buffer);
                expand(body, out, args);
                return;
            }
        } catch (...) {
        }
    }
};

}  // namespace

QW_EXTERN_C SH_TEMPLATE_EXPANDER_HANDLE* QWAPI shCreateTemplateExpander(void)
{
    void* memory = QwHeap_malloc(sizeof(TemplateExpander));
    return memory ? new (memory) TemplateExpander : nullptr;
}

QW_EXTERN_C void QWAPI shDestroyTemplateExpander(SH_TEMPLATE_EXPANDER_HANDLE* expander)
{
    if (expander)
        expander->Destroy();
}
