// The reader of the pipeline syntax text: PIPELINE, SOURCE, RETRIEVE, DESTINATION and BLOB blocks
// into the record's descriptions. The text comes from a library entry or a script, so every item
// is checked here, once: a malformed text answers -1 (message 201), too many columns -2 (203).
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "database/pipeline/internal.h"

namespace qw::pipeline {

namespace {

// Parses the pipeline syntax in one forward pass and hands the result to the record.
// DP_TextToBlocks drives it: the blocks must come in the order PIPELINE, SOURCE, RETRIEVE,
// DESTINATION, then any number of BLOB blocks, each read by its own function through a shared
// Reader that holds the position. Tables and blobs gather in a Parsed object, which frees them if
// a ParseError or another exception cuts the parse short. Only after the last block do they
// replace the record's descriptions, and set_default_binds then prepares the defaults from both
// tables.
constexpr size_t kMaxStatement = 64000;
constexpr size_t kMaxNumberText = 40;
constexpr size_t kMaxLengthDigits = 39;
// read_pipeline cuts a longer key name to this size, which bounds the later copy into the table's
// key_name; an argument name that is too long is refused instead.
constexpr size_t kMaxKeyName = 31;
constexpr size_t kMaxArgumentName = 40;

/* A failure of the parse: the status it leaves (-1 or -2) and, for -2, the column count. */
struct ParseError {
    // DP_ERR_TOO_MANY_COLUMNS selects the message with the count; any other status is reported as
    // a pipeline that cannot be opened.
    long status;
    long count;
};

enum class ItemKind { open, close, attribute, block };

struct Item {
    ItemKind kind;
    // It is -1 for an open or close item, so the kind must be checked before it is used.
    int name;           // index into the block's table of names
    std::string value;  // of an attribute
};

enum class NameKind { attribute, block };
struct Name {
    const char* name;
    NameKind kind;
};

// Tabs are not layout: one in front of a keyword or name becomes part of it and the match fails.
bool is_layout(char c)
{
    return c == ' ' || c == '\r' || c == '\n';
}

// Strips blanks only; line breaks and tabs at either end stay.
std::string trimmed(const std::string& text)
{
    size_t a = 0, b = text.size();
    while (a < b && text[a] == ' ') ++a;
    while (b > a && text[b - 1] == ' ') --b;
    return text.substr(a, b - a);
}

/* "yes" in any case; every other value, and an empty one, is no. */
bool is_yes(const std::string& value)
{
    return _stricmp(value.c_str(), "yes") == 0;
}

/* The value's leading decimal number (0 without one) when the text is shorter than 40
 * characters, else 100. */
long number_value(const std::string& value)
{
    // A long text is not converted at all. "25 rows" gives 25, "abc" gives 0, and 40 digits give
    // 100, the same value the parse starts from.
    if (value.size() >= kMaxNumberText)
        return 100;
    return strtol(value.c_str(), nullptr, 10);
}

class Reader {
public:
    // Keeps the pointer without copying, so the text must outlive the reader.
    explicit Reader(const char* text) : p_(text) {}

    void skip_layout()
    {
        while (is_layout(*p_)) ++p_;
    }

    /* The block keyword, byte for byte, at the current position after layout. */
    bool keyword(const char* word)
    {
        // The layout stays consumed even when the word does not match, but nothing else does. That
        // lets the caller probe for an optional BLOB block and stop cleanly when there is none.
        skip_layout();
        const size_t n = strlen(word);
        // Compares case as well, unlike the item names inside the blocks, and does not look at
        // what follows the word; the "(" is checked by open().
        if (strncmp(p_, word, n) != 0)
            return false;
        p_ += n;
        return true;
    }

    bool at_end()
    {
        skip_layout();
        return *p_ == 0;
    }

    /* Reads one item of a block whose names are the table given. */
    Item item(const Name* names, size_t count)
    {
        skip_layout();
        // No block expects a bare "(" among its items; it is reported as an item so that each
        // block reader can refuse it.
        if (*p_ == '(') {
            ++p_;
            return {ItemKind::open, -1, {}};
        }
        if (*p_ == ')') {
            ++p_;
            return {ItemKind::close, -1, {}};
        }
        std::string name;
        // The character that ends the name tells the two forms apart: "=" starts an attribute and
        // "(" a nested block. A comma is not skipped here, so one placed after a nested block's
        // ")" would join the next name and match nothing.
        while (*p_ != 0 && *p_ != '=' && *p_ != '(')
            name += *p_++;
        if (*p_ == 0)
            throw ParseError{DP_ERR_SYNTAX, 0};
        const bool is_block = *p_ == '(';
        // The "(" of a block is left in place, because the function that reads the block starts
        // with open().
        if (!is_block)
            ++p_;  // "="
        name = trimmed(name);
        int found = -1;
        for (size_t i = 0; i < count; ++i)
            if (_stricmp(names[i].name, name.c_str()) == 0) {
                found = static_cast<int>(i);
                break;
            }
        // A known name in the wrong form, such as "column=" in a SOURCE block, fails just like an
        // unknown one.
        if (found < 0 || (names[found].kind == NameKind::block) != is_block)
            throw ParseError{DP_ERR_SYNTAX, 0};
        if (is_block)
            return {ItemKind::block, found, {}};
        // value() also consumes the comma after the attribute, so the next call starts at the
        // following item or at the closing ")".
        return {ItemKind::attribute, found, value()};
    }

    /* The "(" that opens a block. */
    void open()
    {
        skip_layout();
        if (*p_ != '(')
            throw ParseError{DP_ERR_SYNTAX, 0};
        ++p_;
    }

    /* The declared retrieval arguments: ((name,type),(name,type)). */
    std::vector<DParg> arguments()
    {
        std::vector<DParg> list;
        open();
        skip_layout();
        if (*p_ == ')') {
            ++p_;
            return list;
        }
        for (;;) {
            open();
            while (*p_ == ' ') ++p_;
            std::string name, type;
            while (*p_ != 0 && *p_ != ',' && *p_ != ')') name += *p_++;
            if (*p_ != ',')
                throw ParseError{DP_ERR_SYNTAX, 0};
            // Since blanks after this comma are kept, "(dept, Number)" yields " Number", which no
            // keyword matches, and the text is refused.
            ++p_;
            while (*p_ != 0 && *p_ != ')') type += *p_++;
            if (*p_ != ')')
                throw ParseError{DP_ERR_SYNTAX, 0};
            ++p_;
            // Both lose their trailing blanks; blanks after the comma stay part of the type.
            while (!name.empty() && name.back() == ' ') name.pop_back();
            while (!type.empty() && type.back() == ' ') type.pop_back();
            const int code = argument_type_of(type.c_str());
            if (type.empty() || name.size() > kMaxArgumentName || code == 0)
                throw ParseError{DP_ERR_SYNTAX, 0};
            // Zeroed first, because the copy of the name below leaves out the terminator.
            DParg arg{};
            memcpy(arg.name, name.c_str(), name.size());
            arg.type = static_cast<uint8_t>(code);
            list.push_back(arg);
            skip_layout();
            if (*p_ == ',') {
                ++p_;
                // Another "(" must follow, so a trailing comma before the final ")" is refused by
                // open().
                continue;
            }
            if (*p_ == ')') {
                ++p_;
                return list;
            }
            throw ParseError{DP_ERR_SYNTAX, 0};
        }
    }

    const char* position() const { return p_; }

private:
    /* An attribute's value: up to a "," (consumed) or ")" (left) outside double quotes. */
    std::string value()
    {
        skip_layout();
        std::string out;
        // Quotes are dropped and only switch the meaning of "," and ")". For example "a,b~"c") is
        // read as a,b"c and stops at the ")".
        bool quoted = false;
        for (;;) {
            const char c = *p_;
            if (c == 0)
                throw ParseError{DP_ERR_SYNTAX, 0};
            if (!quoted && c == ',') {
                ++p_;
                break;
            }
            // The ")" is left for the next item() call, which reports it as the end of the block.
            if (!quoted && c == ')')
                break;
            if (c == '"') {
                quoted = !quoted;
                ++p_;
            } else if (c == '~') {
                if (p_[1] == 0)
                    throw ParseError{DP_ERR_SYNTAX, 0};
                // The character after "~" is taken literally, even a quote or another "~"; a "~"
                // at the very end of the text is an error.
                out += p_[1];
                p_ += 2;
            } else if (IsDBCSLeadByte(static_cast<BYTE>(c)) && p_[1] != 0) {
                // Both bytes are taken together, since the second byte of a double-byte character
                // can have the value of "~" and would otherwise be read as an escape.
                out += c;
                out += p_[1];
                p_ += 2;
            } else {
                out += c;
                ++p_;
            }
        }
        // Trimming comes after the quotes are gone, so blanks at the ends of a quoted value are
        // lost too.
        return trimmed(out);
    }

    const char* p_;
};

/* A column as read, before it becomes part of a description. */
struct ColumnText {
    // 0 means that no type was read.
    int32_t type = 0;
    std::string db_type, name, initial, default_value;
    bool has_db_type = false, has_name = false;
    bool key = false;
    bool nulls = false;
};

const Name kColumnNames[] = {
    {"type", NameKind::attribute},          {"dbtype", NameKind::attribute},
    {"name", NameKind::attribute},          {"key", NameKind::attribute},
    {"nulls_allowed", NameKind::attribute}, {"initial_value", NameKind::attribute},
    {"default_value", NameKind::attribute},
};
// The values are indexes into kColumnNames, so the two lists must keep the same order.
enum { C_TYPE, C_DBTYPE, C_NAME, C_KEY, C_NULLS, C_INITIAL, C_DEFAULT };

/* The attributes of a COLUMN (or, with blob set, a blob column) up to its ")". */
ColumnText read_column(Reader& in, bool blob)
{
    ColumnText c;
    in.open();
    for (;;) {
        // A blob column knows only the first three names, type, dbtype and name; key or
        // nulls_allowed there is a syntax error, which is why those three must stay in front.
        Item it = in.item(kColumnNames, blob ? 3 : std::size(kColumnNames));
        if (it.kind == ItemKind::close)
            break;
        if (it.kind != ItemKind::attribute)
            throw ParseError{DP_ERR_SYNTAX, 0};
        switch (it.name) {
        case C_TYPE:
            c.type = type_of_keyword(it.value.c_str());
            if (c.type == 0)
                throw ParseError{DP_ERR_SYNTAX, 0};
            break;
        case C_DBTYPE:
            if (it.value.empty())
                throw ParseError{DP_ERR_SYNTAX, 0};
            c.db_type = it.value;
            c.has_db_type = true;
            break;
        case C_NAME:
            if (it.value.empty())
                throw ParseError{DP_ERR_SYNTAX, 0};
            c.name = it.value;
            c.has_name = true;
            break;
        case C_KEY: c.key = is_yes(it.value); break;
        case C_NULLS: c.nulls = is_yes(it.value); break;
        case C_INITIAL: c.initial = it.value; break;
        case C_DEFAULT: c.default_value = it.value; break;
        }
    }
    // A blob column has no nulls_allowed attribute, so it is taken to allow nulls, which also
    // keeps it from being marked as excluded.
    if (blob)
        c.nulls = true;
    return c;
}

/* Fills a description's column from what was read: length and scale from the database type. */
void fill_column(DPinfo* r, DPcolumn& out, const ColumnText& c)
{
    out.type = c.type;
    out.bind_type = bind_type_of(c.type);
    out.column_name = dup(r, c.name);
    // Absent optional texts stay null in the description rather than becoming empty copies.
    if (c.has_db_type)
        out.db_type = dup(r, c.db_type);
    if (!c.initial.empty())
        out.initial_value = dup(r, c.initial);
    if (!c.default_value.empty())
        out.default_value = dup(r, c.default_value);
    out.key = c.key ? 1 : 0;
    out.nulls = c.nulls ? DP_NULLS_YES : DP_NULLS_NO;
    // Compared with case, and only for a column that does not allow nulls; otherwise "exclude" is
    // an ordinary initial value.
    out.exclude = (!c.nulls && c.initial == "exclude") ? 1 : 0;
    const size_t open = c.db_type.find('(');
    if (open != std::string::npos) {
        size_t i = open + 1;
        std::string length, scale;
        // "decimal(10,2)" gives length 10, width 11 and scale 2. At most 39 digits are collected,
        // and the loop after this one skips the rest up to the "," or ")".
        while (i < c.db_type.size() && c.db_type[i] != ',' && c.db_type[i] != ')' && length.size() < kMaxLengthDigits)
            length += c.db_type[i++];
        while (i < c.db_type.size() && c.db_type[i] != ',' && c.db_type[i] != ')') ++i;
        out.has_length = 1;
        out.length = atol(length.c_str());
        // One more than the length, for the terminator of a text.
        out.width = out.length + 1;
        if (i < c.db_type.size() && c.db_type[i] == ',') {
            ++i;
            while (i < c.db_type.size() && c.db_type[i] != ')' && scale.size() < kMaxLengthDigits)
                scale += c.db_type[i++];
            out.has_scale = 1;
            out.scale = atol(scale.c_str());
        }
    } else {
        // Without a length in the database type, type 14 gets width 32767 and the others 44; the
        // length is again one less.
        out.width = c.type == 14 ? 32767 : 44;
        out.length = out.width - 1;
    }
}

const Name kPipelineNames[] = {
    {"source_connect", NameKind::attribute}, {"destination_connect", NameKind::attribute},
    {"keyname", NameKind::attribute},        {"type", NameKind::attribute},
    {"commit", NameKind::attribute},         {"errors", NameKind::attribute},
    {"attributes", NameKind::attribute},
};
// Indexes into kPipelineNames, in the same order.
enum { P_SOURCE, P_DESTINATION, P_KEYNAME, P_TYPE, P_COMMIT, P_ERRORS, P_ATTRIBUTES };

const Name kTableNames[] = {{"name", NameKind::attribute}, {"column", NameKind::block}};
const Name kRetrieveNames[] = {{"statement", NameKind::attribute}, {"arguments", NameKind::block}};
// read_blob switches on the positions 0 to 3 of this table, so the order is fixed.
const Name kBlobNames[] = {
    {"source_table", NameKind::attribute},
    {"keylist", NameKind::attribute},
    {"SOURCE_COLUMN", NameKind::block},
    {"DESTINATION_COLUMN", NameKind::block},
};

/* Everything one parse builds; the record takes it only when the whole text was read. */
struct Parsed {
    DPinfo* r;
    DPtable* source = nullptr;
    DPtable* destination = nullptr;
    shlist* blobs = nullptr;
    std::string source_connect, destination_connect;
    bool has_source_connect = false, has_destination_connect = false;
    std::string key_name;
    std::string last_name;  // the table name read last stays in force for the next block
    int16_t option;

    // Starts from the record's present option, which stays in force when the text has no type
    // attribute.
    explicit Parsed(DPinfo* record) : r(record), option(record->option) {}
    // Frees only what is still held: after a complete parse DP_TextToBlocks has nulled the three
    // pointers, after a failed one they still own their memory.
    ~Parsed()
    {
        if (source) DP_DestroyDPtable(r, source);
        if (destination) DP_DestroyDPtable(r, destination);
        if (blobs) DP_DestroyDPBlobList(r, blobs);
    }
};

void read_pipeline(Reader& in, Parsed& out)
{
    if (!in.keyword("PIPELINE"))
        throw ParseError{DP_ERR_SYNTAX, 0};
    in.open();
    DPinfo* r = out.r;
    for (;;) {
        Item it = in.item(kPipelineNames, std::size(kPipelineNames));
        if (it.kind == ItemKind::close)
            return;
        if (it.kind != ItemKind::attribute)
            throw ParseError{DP_ERR_SYNTAX, 0};
        switch (it.name) {
        case P_SOURCE:
            // An empty connect text counts as absent, so the record keeps the one it has.
            if (!it.value.empty()) {
                out.source_connect = it.value;
                out.has_source_connect = true;
            }
            break;
        case P_DESTINATION:
            if (!it.value.empty()) {
                out.destination_connect = it.value;
                out.has_destination_connect = true;
            }
            break;
        case P_KEYNAME: out.key_name = it.value.substr(0, kMaxKeyName); break;
        case P_TYPE: {
            int option = -1;
            // The index in kOptionKeywords is the option, so "append" is stored as 3.
            for (int i = 0; i < 5; ++i)
                if (_stricmp(kOptionKeywords[i], it.value.c_str()) == 0)
                    option = i;
            if (option < 0)
                throw ParseError{DP_ERR_SYNTAX, 0};
            out.option = static_cast<int16_t>(option);
            break;
        }
        // These values go into the record's parsed fields at once, even if the text later fails;
        // commit, errors and copy_attributes take them only after a complete parse.
        case P_COMMIT: r->parsed_commit = number_value(it.value); break;
        case P_ERRORS: r->parsed_errors = static_cast<uint32_t>(number_value(it.value)); break;
        case P_ATTRIBUTES: r->parsed_attributes = is_yes(it.value) ? 1 : 0; break;
        }
    }
}

/* A SOURCE or DESTINATION block as a new description. */
DPtable* read_table(Reader& in, Parsed& out, const char* keyword)
{
    if (!in.keyword(keyword))
        throw ParseError{DP_ERR_SYNTAX, 0};
    in.open();
    // Columns are collected first because the table is one allocation whose size depends on their
    // number.
    std::vector<ColumnText> columns;
    for (;;) {
        Item it = in.item(kTableNames, std::size(kTableNames));
        if (it.kind == ItemKind::close)
            break;
        if (it.kind == ItemKind::attribute)
            out.last_name = it.value;
        else if (it.kind == ItemKind::block)
            columns.push_back(read_column(in, false));
        else
            throw ParseError{DP_ERR_SYNTAX, 0};
    }
    if (columns.empty())
        throw ParseError{DP_ERR_SYNTAX, 0};
    // Checked after the whole block was read, so the message can state the full count, and before
    // the count is narrowed to 16 bits.
    if (columns.size() > DP_MAX_COLUMNS)
        throw ParseError{DP_ERR_TOO_MANY_COLUMNS, static_cast<long>(columns.size())};
    DPinfo* r = out.r;
    DPtable* t = new_table(r, static_cast<long>(columns.size()));
    if (t == nullptr)
        throw ParseError{DP_ERR_SYNTAX, 0};
    t->column_count = static_cast<int16_t>(columns.size());
    t->written_name = dup(r, out.last_name);
    // The terminator is not copied; the zeroes from new_table stand in for it.
    memcpy(t->key_name, out.key_name.c_str(), out.key_name.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        fill_column(r, t->columns[i], columns[i]);
        if (t->columns[i].key)
            ++t->key_count;
    }
    return t;
}

void read_retrieve(Reader& in, Parsed& out)
{
    if (!in.keyword("RETRIEVE"))
        throw ParseError{DP_ERR_SYNTAX, 0};
    in.open();
    DPinfo* r = out.r;
    for (;;) {
        Item it = in.item(kRetrieveNames, std::size(kRetrieveNames));
        if (it.kind == ItemKind::close)
            return;
        if (it.kind == ItemKind::attribute) {
            if (it.value.size() > kMaxStatement)
                throw ParseError{DP_ERR_SYNTAX, 0};
            // A repeated statement replaces the one before it.
            free_text(r, out.source->statement);
            out.source->statement = dup(r, it.value);
        } else if (it.kind == ItemKind::block) {
            std::vector<DParg> args = in.arguments();
            if (out.source->arguments != nullptr)
                qwstg_fee(r->storage, out.source->arguments);
            // Nulled before the new list is allocated: if that fails, the destructor of Parsed
            // would otherwise free the old list a second time.
            out.source->arguments = nullptr;
            if (!args.empty()) {
                // The entries follow the header in the same allocation, so the list is released
                // with a single call. An empty argument list leaves the pointer null.
                auto* list = static_cast<DPargList*>(
                    alloc_zero(r, offsetof(DPargList, args) + sizeof(DParg) * args.size()));
                if (list == nullptr)
                    throw ParseError{DP_ERR_SYNTAX, 0};
                list->count = list->count2 = static_cast<int16_t>(args.size());
                memcpy(list->args, args.data(), sizeof(DParg) * args.size());
                out.source->arguments = list;
            }
        } else {
            throw ParseError{DP_ERR_SYNTAX, 0};
        }
    }
}

void read_blob(Reader& in, Parsed& out)
{
    DPinfo* r = out.r;
    in.open();
    auto* b = static_cast<DPBlob*>(alloc_zero(r, sizeof(DPBlob)));
    if (b == nullptr)
        throw ParseError{DP_ERR_SYNTAX, 0};
    if (out.blobs == nullptr)
        out.blobs = shlist_new(r->storage, r->pool);
    // Inserted before its items are read, so that a syntax error further on releases the blob
    // together with the list.
    shlist_insert(out.blobs, b);
    b->transfer = 1;
    // Uses the option of this text, already known because PIPELINE comes first.
    b->created_table = (out.option == DP_OPTION_CREATE || out.option == DP_OPTION_REPLACE) ? 1 : 0;
    for (;;) {
        Item it = in.item(kBlobNames, std::size(kBlobNames));
        if (it.kind == ItemKind::close)
            return;
        if (it.kind == ItemKind::open)
            throw ParseError{DP_ERR_SYNTAX, 0};
        switch (it.name) {
        case 0:
            free_text(r, b->source_table);
            b->source_table = dup(r, it.value);
            break;
        case 1:
            free_text(r, b->key_list);
            b->key_list = dup(r, it.value);
            break;
        default: {
            DPcolumn& column = it.name == 2 ? b->source_column : b->destination_column;
            // Clears the texts of an earlier block for the same column. The fields are null
            // afterwards, so a failure inside read_column cannot lead to a double release.
            free_column_texts(r, column);
            fill_column(r, column, read_column(in, true));
            break;
        }
        }
    }
}

}  // namespace

// Needs both tables in the record, and does nothing without a destination. Columns that already
// have a bind are skipped, so the repair can call it again and fill only the gaps.
void set_default_binds(DPinfo* r)
{
    DPtable* d = r->destination_table;
    if (d == nullptr)
        return;
    const DPtable* s = r->source_table;
    for (int i = 0; i < d->column_count; ++i) {
        DPcolumn& c = d->columns[i];
        if (c.nulls != DP_NULLS_NO || c.exclude || c.default_bind != nullptr)
            continue;
        // Columns pair by position: the default is bound in the form of the source column at the
        // same index, or in the destination's own form when the source has fewer columns.
        const int32_t bind = (s != nullptr && i < s->column_count) ? s->columns[i].bind_type : c.bind_type;
        c.default_bind = DP_SetDefaultBind(r, bind, c.initial_value);
    }
}

}  // namespace qw::pipeline

using namespace qw::pipeline;

// Answers 0 even when the text is refused; the caller has to look at the record's status. Only a
// null record gives -1.
long QWAPI DP_TextToBlocks(DPinfo* r, const char* text, long /*huge: the same parse*/)
{
    if (r == nullptr)
        return -1;
    try {
        r->parsed_commit = 100;
        r->parsed_errors = 100;
        r->parsed_attributes = 0;
        r->status = 0;
        r->error_side = 0;
        // Dropped before the parse, so it is gone even if the new text fails, while the source and
        // destination tables survive a failure.
        if (r->existing_destination != nullptr) {
            DP_DestroyDPtable(r, r->existing_destination);
            r->existing_destination = nullptr;
        }
        Parsed parsed(r);
        // A null text is read as an empty one and fails at the PIPELINE keyword.
        Reader in(text ? text : "");
        try {
            read_pipeline(in, parsed);
            parsed.source = read_table(in, parsed, "SOURCE");
            read_retrieve(in, parsed);
            parsed.destination = read_table(in, parsed, "DESTINATION");
            while (in.keyword("BLOB"))
                read_blob(in, parsed);
        } catch (const ParseError& e) {
            if (e.status == DP_ERR_TOO_MANY_COLUMNS)
                fail_too_many_columns(r, e.count);
            else
                fail_cannot_open(r);
            return 0;
        }
        // The record takes what was read.
        if (r->source_table) DP_DestroyDPtable(r, r->source_table);
        if (r->destination_table) DP_DestroyDPtable(r, r->destination_table);
        if (r->blobs) DP_DestroyDPBlobList(r, r->blobs);
        r->source_table = parsed.source;
        r->destination_table = parsed.destination;
        r->blobs = parsed.blobs;
        // Ownership has passed to the record; without this the destructor of Parsed would free the
        // tables the record now uses.
        parsed.source = parsed.destination = nullptr;
        parsed.blobs = nullptr;
        if (parsed.has_source_connect) {
            free_text(r, r->source_connect);
            r->source_connect = dup(r, parsed.source_connect);
        }
        if (parsed.has_destination_connect) {
            free_text(r, r->destination_connect);
            r->destination_connect = dup(r, parsed.destination_connect);
        }
        r->option = parsed.option;
        r->commit = r->parsed_commit;
        r->errors = r->parsed_errors;
        r->copy_attributes = r->parsed_attributes;
        // Last, because it reads both tables from the record.
        set_default_binds(r);
        return 0;
    } catch (...) {
        r->status = DP_ERR_SYNTAX;
        r->error_side = 'P';
        return 0;
    }
}
