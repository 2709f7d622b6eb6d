// The writer of the pipeline syntax text: the record's descriptions as PIPELINE, SOURCE, RETRIEVE,
// DESTINATION and BLOB blocks, in the form the reader takes back.
#include <stdio.h>
#include <string.h>

#include <string>

#include "database/pipeline/internal.h"

namespace qw::pipeline {

namespace {

// The two name and text limits count characters of the original text, before any "~" is added.
// kMaxBuffer only caps the memory reserved up front; a longer text still grows past it.
constexpr size_t kMaxQuotedText = 256;
constexpr size_t kMaxWrittenName = 255;
constexpr size_t kMaxBuffer = 64000;

// Thrown by the helpers when a needed name, type or keyword is absent or an option is out of
// range. DP_BlocksToText catches it, so the caller gets either a complete text or null.
struct WriteError {};

/* A text with each of the given characters preceded by "~", cut to at most limit characters of
 * the original (0: no limit). */
std::string escaped(const char* text, const char* special, size_t limit = 0)
{
    // A null text gives an empty string, so callers may pass optional fields unchecked. With the
    // quote and "~" as special characters, a"b becomes a~"b. The added "~" does not count towards
    // the limit.
    std::string out;
    if (text == nullptr)
        return out;
    size_t taken = 0;
    for (const char* p = text; *p != 0 && (limit == 0 || taken < limit); ++p, ++taken) {
        // A double-byte character is copied whole and counts as one towards the limit. Its second
        // byte can have the same value as "~", and escaping that byte would split the pair.
        if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != 0) {
            out += p[0];
            out += p[1];
            ++p;
            continue;
        }
        if (strchr(special, *p) != nullptr)
            out += '~';
        out += *p;
    }
    return out;
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

const char* bare_name(const DPcolumn& c)
{
    return c.name != nullptr ? c.name : c.column_name;
}

std::string type_keyword(const DPcolumn& c)
{
    // A type without a keyword ends the whole writing, as a column without its type could not be
    // read back.
    const char* k = keyword_of_type(c.type);
    if (k == nullptr)
        throw WriteError{};
    return k;
}

/* The database type, with the length (and scale) appended for destination columns that carry
 * one and do not already hold it. */
std::string db_type_text(const DPcolumn& c, bool destination)
{
    if (c.db_type == nullptr)
        throw WriteError{};
    std::string text = c.db_type;
    // A destination type "char" with length 20 becomes "char(20)", and "decimal" with length 10
    // and scale 2 becomes "decimal(10,2)". A type already holding "(" stays as it is, so the
    // length is not added twice.
    if (destination && c.has_length && text.find('(') == std::string::npos) {
        char extra[48];
        if (c.has_scale)
            snprintf(extra, sizeof extra, "(%lu,%u)", static_cast<unsigned long>(c.length), static_cast<unsigned>(c.scale));
        else
            snprintf(extra, sizeof extra, "(%lu)", static_cast<unsigned long>(c.length));
        text += extra;
    }
    return text;
}

std::string column_text(const DPcolumn& c, bool destination, bool qualified)
{
    const char* name = bare_name(c);
    if (name == nullptr)
        throw WriteError{};
    // The qualifier is joined on before escaping and cutting, so the limit of 256 covers
    // qualifier, dot and name together.
    std::string full = name;
    if (qualified && c.qualifier != nullptr)
        full = std::string(c.qualifier) + "." + name;
    std::string out = "COLUMN(type=" + type_keyword(c) + ",name=" + quoted(escaped(full.c_str(), "\"~", kMaxQuotedText)) +
                      ",dbtype=" + quoted(db_type_text(c, destination));
    if (c.key)
        out += ",key=yes";
    // Any value other than DP_NULLS_YES is written as "no". The initial value is written just for
    // such columns, while a default value is written for either kind. Empty values leave their
    // keyword out altogether.
    out += std::string(",nulls_allowed=") + (c.nulls == DP_NULLS_YES ? "yes" : "no");
    if (c.nulls != DP_NULLS_YES && c.initial_value != nullptr && c.initial_value[0] != 0)
        out += ",initial_value=" + quoted(escaped(c.initial_value, "\"~", kMaxQuotedText));
    if (c.default_value != nullptr && c.default_value[0] != 0)
        out += ",default_value=" + quoted(escaped(c.default_value, "\"~", kMaxQuotedText));
    return out + ")";
}

std::string blob_column_text(const DPcolumn& c, bool destination)
{
    const char* name = bare_name(c);
    if (name == nullptr)
        throw WriteError{};
    // The opening keyword is left to the caller, which puts SOURCE_COLUMN or DESTINATION_COLUMN in
    // front. Unlike column_text, this form carries no key, nulls or value settings.
    return "(type=" + type_keyword(c) + ",name=" + quoted(escaped(name, "\"~", kMaxQuotedText)) +
           ",dbtype=" + quoted(db_type_text(c, destination)) + ")";
}

void write_columns(std::string& out, const DPtable& t, bool destination, bool qualified)
{
    for (int i = 0; i < t.column_count; ++i) {
        out += column_text(t.columns[i], destination, qualified);
        // The last column also closes the SOURCE or DESTINATION block that the caller opened. With
        // two columns, the first ends in a line break and a space that indents the second, and the
        // second ends in an extra ")" and a line break.
        if (i + 1 == t.column_count)
            out += ")";
        out += "\r\n";
        if (i + 1 < t.column_count)
            out += " ";
    }
}

const char* table_name_of(const DPtable& t)
{
    // Falls back from the table name to the name as written, then to an empty string, so the
    // result can go straight into a std::string.
    return t.table_name != nullptr ? t.table_name : (t.written_name != nullptr ? t.written_name : "");
}

}  // namespace

}  // namespace qw::pipeline

using namespace qw::pipeline;

char* QWAPI DP_BlocksToText(DPinfo* r)
{
    // A null record returns null with nothing to report on. Later failures leave DP_ERR_SYNTAX in
    // the record's status as well.
    if (r == nullptr)
        return nullptr;
    try {
        const DPtable* s = r->source_table;
        const DPtable* d = r->destination_table;
        // The option indexes kOptionKeywords below, so it must be checked to lie within 0 to 4
        // before that use.
        if (s == nullptr || d == nullptr || r->option < 0 || r->option > 4)
            throw WriteError{};
        std::string out;
        // The reservation is a guess of 80 bytes a column, so ten columns in all reserve 800
        // bytes. It saves regrowth and sets no limit on the result.
        out.reserve(std::min<size_t>(kMaxBuffer, 80u * static_cast<size_t>(s->column_count + d->column_count)));
        char number[32];
        // The connect texts are written without quotes, so the characters that would end them, the
        // brackets and the comma, are escaped instead of the quote.
        out += "PIPELINE(source_connect=" + escaped(r->source_connect, "(),") +
               ",destination_connect=" + escaped(r->destination_connect, "(),") + ",type=" + kOptionKeywords[r->option];
        snprintf(number, sizeof number, ",commit=%ld", static_cast<long>(r->commit));
        out += number;
        snprintf(number, sizeof number, ",errors=%u", static_cast<unsigned>(r->errors));
        out += number;
        if (d->key_name[0] != 0)
            out += ",keyname=" + quoted(escaped(d->key_name, "\"~"));
        // The attributes setting is written only for the two options that can create the table;
        // with the others it is dropped even if set.
        if (r->copy_attributes == 1 && (r->option == DP_OPTION_CREATE || r->option == DP_OPTION_REPLACE))
            out += ",attributes=yes";
        out += ")\r\n";

        const std::string source_name = table_name_of(*s);
        out += "SOURCE(name=" + quoted(escaped(source_name.c_str(), "\"~")) + ",";
        // A "/" in the source table name makes the column names carry their qualifiers.
        // Destination columns are written without them, further down.
        write_columns(out, *s, false, source_name.find('/') != std::string::npos);

        out += "RETRIEVE(statement=" + quoted(escaped(s->statement, "\"~"));
        if (s->arguments != nullptr && s->arguments->count > 0) {
            out += ",arguments(";
            for (int i = 0; i < s->arguments->count; ++i) {
                const DParg& a = s->arguments->args[i];
                const char* k = argument_keyword(a.type);
                if (k == nullptr)
                    throw WriteError{};
                // The name field has a fixed size and may be filled to its last byte. The copy is
                // one byte longer and zeroed, so it is terminated in either case.
                char name[sizeof a.name + 1] = {};
                memcpy(name, a.name, sizeof a.name);
                // Two arguments a and b come out as (a,keyword),(b,keyword) inside the surrounding
                // "arguments(...)", with the comma put before each entry but the first.
                out += std::string(i ? "," : "") + "(" + name + "," + k + ")";
            }
            out += ")";
        }
        out += ")\r\n";

        std::string destination_name;
        if (d->quoted || d->table_name == nullptr) {
            // A quoted name, or one with no separate table name, is written as it was given
            // instead of being built from its parts.
            destination_name = escaped(d->written_name, "\"~", kMaxWrittenName);
        } else {
            char* built = DP_BuildTablename(r->destination, r, r->destination, const_cast<DPtable*>(d));
            // The built name is copied into destination_name before its storage is released on the
            // next line. If no name could be built, the plain table name is used.
            destination_name = escaped(built ? built : d->table_name, "\"~");
            if (built) qwstg_fee(r->storage, built);
        }
        out += "DESTINATION(name=" + quoted(destination_name) + ",";
        write_columns(out, *d, true, false);

        if (r->blobs != nullptr)
            for (shlist_node* n = r->blobs->first; n != nullptr; n = n->next) {
                const DPBlob* b = static_cast<DPBlob*>(n->data);
                // Blobs whose transfer field is not 1 are left out of the text.
                if (b->transfer != 1)
                    continue;
                std::string table = b->source_table ? b->source_table : "";
                if (b->owner != nullptr && b->source_table != nullptr) {
                    // A temporary, zeroed table record carries just the name and owner that
                    // DP_BuildTablename is to join. It borrows both pointers from the blob, so it
                    // must not be destroyed as an owned table.
                    DPtable names{};
                    names.table_name = b->source_table;
                    names.owner = b->owner;
                    char* built = DP_BuildTablename(r->destination, r, r->destination, &names);
                    if (built) {
                        // The string takes its own copy first, as the built name is released right
                        // after.
                        table = built;
                        qwstg_fee(r->storage, built);
                    }
                }
                out += "BLOB(source_table=" + quoted(escaped(table.c_str(), "\"~")) +
                       ",keylist=" + quoted(escaped(b->key_list, "\"~")) + ",SOURCE_COLUMN" +
                       blob_column_text(b->source_column, false) + "\r\n DESTINATION_COLUMN" +
                       blob_column_text(b->destination_column, true) + ")\r\n";
            }
        return dup(r, out);
    } catch (...) {
        // Catches failed allocations as well as WriteError, so no exception leaves this exported
        // function.
        r->status = DP_ERR_SYNTAX;
        return nullptr;
    }
}
