/* A crosstab definition made into a compiled crosstab grid: one description entry per row column,
 * per value column (one per value in a dynamic crosstab, whose computation makes the real ones;
 * one per column key and value in a static one), per total of an outer column key and per grand
 * total; the crosstab style text; the grid syntax written from them by the description-driven
 * generator and compiled; then the sparse rows, the sort by the row columns, the static header
 * keys, the header arrays of the value columns and the texts of the upper header levels.
 * Relies on the syntax generation from a description, the compiler and Modify. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include <windows.h>
#include "grid/authoring/crosstab_state.h"
#include "grid/authoring/crosstab_work.h"
#include "grid/data/data.h"

namespace qw::grid::authoring {

namespace {

// Longest name an entry may have. add() cuts names to it and shortens the base further when a
// suffix must fit.
constexpr size_t kDescName = 40;

// Commas go from the end but not from the front, so "qty, " gives "qty" and ", qty" stays as it
// is.
std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == ','))
        s.pop_back();
    size_t at = 0;
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t'))
        at++;
    return s.substr(at);
}

/* Double quotes and tildes escaped with a tilde, line breaks as ~r and ~n. */
std::string tildeEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // Line breaks are written as finished escapes and skip the test below, which would
        // otherwise see a bare character. The text a"b comes out as a~"b.
        if (c == '\r' || c == '\n') {
            out += c == '\r' ? "~r" : "~n";
            continue;
        }
        if (c == '"' || c == '~')
            out += '~';
        out += c;
    }
    return out;
}

// Splits the column types for the description's length: these get 15, the others, dates included,
// get 20.
bool numberLike(uint8_t type)
{
    return type == RF_COLTYPE_NUMBER || type == RF_COLTYPE_DECIMAL || type == RF_COLTYPE_REAL ||
           type == RF_COLTYPE_LONG || type == RF_COLTYPE_ULONG;
}

/* The function name of a value ("sum" of sum(x for crosstab)), empty without "(". */
std::string functionOf(const std::string& value)
{
    const size_t open = value.find('(');
    return open == std::string::npos ? std::string() : trimmed(value.substr(0, open));
}

/* The crosstab function of a value's totals: crosstabsum for sums and counts, crosstabcount for a
 * value that is no function, else crosstab<function>. */
std::string totalFunction(const std::string& value)
{
    // A count is totalled with crosstabsum because the cells already hold counts, which have to be
    // added up and not counted again. avg gives crosstabavg.
    const std::string f = functionOf(value);
    if (f.empty())
        return "crosstabcount";
    return "crosstab" + (f == "count" ? std::string("sum") : f);
}

// One column or computed total on its way into the description. The order of the entries is the
// order of the description, but computed entries take no column number: column #n of the made grid
// is the n-th entry that is not computed. finish() and codeTables() count on this.
struct Entry {
    // Columns are numbered from 1, so 0 means that there is no counterpart.
    int previous = 0; /* the previous grid's column whose look it keeps */
    // Row columns keep -1, so a search by value passes over them.
    int value = -1;   /* the value (0-based) a value column shows or a total sums */
    // The label becomes the heading. The expression is handed on for computed entries and left out
    // for the rest.
    std::string name, label, expression;
    uint8_t type = RF_COLTYPE_CHAR;
    int32_t length = 20;
    bool computed = false;
};

// Case matters here, unlike in taken(). A text shorter than the prefix does not match.
bool beginsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Built for one run: entries() appends to entries_, and compile() and finish() then read it. The
// generation input and the work are held by reference and must outlive the object.
class Generator {
public:
    Generator(const CrosstabGeneration& in, const CrosstabWork& w) : in_(in), w_(w)
    {
        // levels() and valueCount() are the sizes of these lists. The descriptions in w_ are read
        // by position: first the row keys, then groups of valueCount() value columns.
        columns_ = crosstabItems(in.texts->columns);
        rows_ = crosstabItems(in.texts->rows);
        values_ = crosstabItems(in.texts->values);
    }

    // The entries must stand before compile(), which hands out pointers into them, and finish()
    // needs the compiled grid to describe and modify. When compiling fails, null goes back and the
    // error buffer is left as the callee filled it.
    RF_INSTANCE* run(char* error)
    {
        entries();
        RF_INSTANCE* made = compile(error);
        if (!made)
            return nullptr;
        finish(made);
        return made;
    }

private:
    int levels() const { return static_cast<int>(columns_.size()); }
    int valueCount() const { return static_cast<int>(values_.size()); }

    /* The name a previous column of the modify variant gives the entry, or empty. */
    std::string previousName(int e) const
    {
        // A static crosstab builds its names from its own items. Its entries can still be tied to
        // a previous column for their look, through previousColumn().
        if (!in_.dynamic)
            return {};
        const int c = previousColumn(e);
        // previousColumn() passes over columns without a name, so the string is not built from
        // null here.
        return c ? in_.model->previous->definition->columns[c].name : std::string();
    }

    /* The previous grid's column the entry of the modify variant corresponds to, or 0. */
    int previousColumn(int e) const
    {
        const RF_CROSSTAB_MODEL* m = in_.model;
        if (!m || !m->previous || !rfIsInstance(m->previous))
            return 0;
        const RF_DEFINITION* def = m->previous->definition;
        for (int c = 1; c < def->column_limit; ++c) {
            const int index = def->columns[c].model_index;
            // An index of 0 marks a column that has no counterpart, and a nameless one could not
            // pass its name on.
            if (!index || !def->columns[c].name)
                continue;
            // Lets later groups inherit from an earlier column of the same value. With one row key
            // and two values, entry 3 (position 4) matches the old column with index 2, because 4
            // - 2 is a multiple of two, and entry 4 matches index 3. It counts only if the model
            // has old_values set.
            const bool value = e >= w_.row_keys && c > m->old_rows && index <= e + 1 && valueCount() > 0 &&
                               (e + 1 - index) % valueCount() == 0;
            // The first match in column order wins, whether it matches by position or by value.
            if (index == e + 1 || (m->old_values && value))
                return c;
        }
        return 0;
    }

    // Fills entries_ in the order row columns, value columns with the totals that close their
    // groups, grand totals. Totals look back at earlier entries for their names, so the order also
    // decides which name gets a number.
    void entries()
    {
        /* the row columns */
        std::vector<std::string> named;
        for (int i = 0; i < w_.row_keys; ++i) {
            Entry e;
            const std::string& text = rows_[static_cast<size_t>(i)];
            e.type = w_.descs[static_cast<size_t>(i)].type;
            e.length = numberLike(e.type) ? 15 : 20;
            // An expression cannot serve as a name, so it gets a fixed one. A second expression
            // becomes "row_column_1" in add(), while its heading still shows the expression
            // itself.
            if (rfCrosstabIsExpression(text.c_str())) {
                e.name = "row_column";
                e.label = text;
            } else {
                // The same field used twice needs two names: "city" is followed by "city_1" and
                // then "city_2". The label keeps the plain text in each case.
                int duplicates = 0;
                for (const std::string& n : named)
                    duplicates += lstrcmpA(n.c_str(), text.c_str()) == 0 ? 1 : 0;
                named.push_back(text);
                e.name = duplicates ? text + "_" + std::to_string(duplicates) : text;
                e.label = text;
                qwstg_str_wordcap(&e.label[0]);
            }
            add(e, i);
        }
        /* the value columns, each group of an outer key followed by its totals */
        unsigned comp = 1;
        for (size_t d = static_cast<size_t>(w_.row_keys); d < w_.descs.size(); ++d) {
            const CrosstabDesc& desc = w_.descs[d];
            // The values take turns within a group: with one row key and two values, descriptions
            // 1, 2, 3 and 4 show values 0, 1, 0 and 1.
            const int v = static_cast<int>(d - static_cast<size_t>(w_.row_keys)) % valueCount();
            const std::string& value = values_[static_cast<size_t>(v)];
            Entry e;
            e.type = desc.type;
            e.length = numberLike(e.type) ? 15 : 20;
            const std::string base = rfCrosstabValueName(value.c_str());
            // Counts the earlier plain columns that begin with the same base, row columns
            // included. After "sales" and "sales_1" the next one is "sales_2".
            int n = 0;
            for (const Entry& earlier : entries_)
                n += !earlier.computed && beginsWith(earlier.name, base) ? 1 : 0;
            // 36 characters leave room for "_" and three digits within the limit of 40. A longer
            // base is replaced by "val_<n>" so that the number is not cut off.
            e.name = n == 0 ? base : base.size() <= 36 ? base + "_" + std::to_string(n) : "val_" + std::to_string(n);
            // With a single value the column key itself is the heading, and headerTexts() shows
            // the value's label elsewhere. With several values the heading has to tell them apart,
            // so it names the value.
            e.label = rfCrosstabValueLabel(valueCount() == 1 ? desc.key.c_str() : nullptr, value.c_str());
            e.value = v;
            add(e, static_cast<int>(d));
            // group_ends says how many outer levels close behind this column. Level 1, the one
            // next to the innermost, gets its totals first, then the levels further out.
            for (int l = 1; l <= desc.group_ends; ++l)
                for (int a = 0; a < valueCount(); ++a) {
                    const std::string& aggregate = values_[static_cast<size_t>(a)];
                    // A value that is no aggregate has nothing to add up and gets no total, but it
                    // still uses up its value number a.
                    if (!crosstabIsAggregate(aggregate.c_str()))
                        continue;
                    const std::string key = totalKey(desc, l);
                    Entry t;
                    t.computed = true;
                    t.value = a;
                    // The type comes from the first group of value columns, which
                    // crosstabGenerate() requires to be present.
                    t.type = w_.descs[static_cast<size_t>(w_.row_keys + a)].type;
                    t.length = 30;
                    t.name = totalName(aggregate, comp);
                    // Trimming removes the leading blank that an empty key would leave.
                    t.label = trimmed(key + " " + rfCrosstabValueLabel(nullptr, aggregate.c_str()));
                    char head[64];
                    snprintf(head, sizeof head, "(%d, %d, ~\"", a + 1, l + 1);
                    // For the first value as a sum, level 1 and key 1997 this gives crosstabsum(1,
                    // 2, ~"1997~"). The key is escaped twice because it stands in a string inside
                    // an expression that is itself quoted in the syntax: a"b becomes a~~~"b. One
                    // round fewer would end the string at the quote.
                    t.expression = totalFunction(aggregate) + head + tildeEscaped(tildeEscaped(key)) + "~\")";
                    add(t, -1);
                }
        }
        /* the grand totals */
        for (int a = 0; a < valueCount(); ++a) {
            const std::string& aggregate = values_[static_cast<size_t>(a)];
            if (!crosstabIsAggregate(aggregate.c_str()))
                continue;
            Entry t;
            t.computed = true;
            t.value = a;
            t.type = w_.descs[static_cast<size_t>(w_.row_keys + a)].type;
            t.length = 30;
            const std::string f = functionOf(aggregate);
            // A sum of qty becomes "grand_sum_qty". A name of 40 characters or more falls back to
            // the running number.
            t.name = "grand_" + (f.empty() ? std::string("count") : f) + "_" + rfCrosstabValueName(aggregate.c_str());
            if (t.name.size() >= kDescName)
                t.name = "comp" + std::to_string(comp);
            // Counts this total even when the fallback name was not needed.
            comp++;
            t.label = valueCount() == 1 ? "Grand Total " : trimmed("Total " + rfCrosstabValueLabel(nullptr, aggregate.c_str()));
            // Without a level and a key the function takes in the whole row: crosstabsum(1) for
            // the first value.
            t.expression = totalFunction(aggregate) + "(" + std::to_string(a + 1) + ")";
            add(t, -1);
        }
    }

    /* The key a total of level l tests: the key of the level above the deepest by l, joined with
     * those further out when there are three levels or more (as the crosstab functions compare). */
    std::string totalKey(const CrosstabDesc& desc, int l) const
    {
        // With three levels, l = 1 gives index 1, the middle level, and l = 2 gives index 0, the
        // outermost.
        const int i = levels() - l - 1;
        // Falls back to the column's own key when the description holds no such level.
        if (i < 0 || i >= static_cast<int>(desc.levels.size()))
            return desc.key;
        if (levels() < 3)
            return desc.levels[static_cast<size_t>(i)];
        std::string joined;
        // The keys are joined without a separator, outermost first: "1997" and "Q1" give "1997Q1".
        for (int k = 0; k <= i; ++k)
            joined += desc.levels[static_cast<size_t>(k)];
        return joined;
    }

    // Names a total of an outer key from its function and field, such as "sum_qty". It moves comp
    // on by one per call, even if the number goes unused, and the caller's later totals continue
    // from there.
    std::string totalName(const std::string& value, unsigned& comp)
    {
        const std::string base = rfCrosstabValueName(value.c_str());
        const std::string f = functionOf(value);
        std::string name = (f.empty() ? std::string("count") : f) + "_" + base;
        // The comparison uses as many characters as the base has. For "sum_qty" with base "qty"
        // that is "sum", so an earlier total "sum_price" counts as well and the name becomes
        // "sum_qty_1". add() settles what still collides.
        const std::string head = name.substr(0, std::min(name.size(), base.size()));
        int n = 0;
        for (size_t i = static_cast<size_t>(w_.row_keys); i < entries_.size(); ++i)
            n += entries_[i].computed && beginsWith(entries_[i].name, head) ? 1 : 0;
        const unsigned number = comp++;
        // With a number to append the limit is 36 characters, as for the value columns. Without
        // one, up to 39 are kept.
        if (n > 0)
            return name.size() <= 36 ? name + "_" + std::to_string(n) : "comp" + std::to_string(number);
        return name.size() <= 39 ? name : "comp" + std::to_string(number);
    }

    /* An entry's name fits the description and is unique among the entries (any case). */
    void add(Entry e, int desc)
    {
        // Of desc just the sign matters: -1 marks a total, which inherits nothing from a previous
        // column. The others look up their counterpart by the index they are about to get, so this
        // has to happen before push_back.
        if (desc >= 0) {
            const std::string kept = previousName(static_cast<int>(entries_.size()));
            if (!kept.empty())
                e.name = kept;
            e.previous = previousColumn(static_cast<int>(entries_.size()));
        }
        // Cut before the search for duplicates, because two long names may become equal through
        // the cut.
        if (e.name.size() > kDescName)
            e.name.resize(kDescName);
        const std::string base = e.name;
        // Each try starts again from the base, so suffixes do not pile up. A taken name of 40
        // characters is cut to 38 and gets "_1", which makes 40 again.
        for (int k = 1; taken(e.name); ++k) {
            const std::string suffix = "_" + std::to_string(k);
            e.name = base.substr(0, std::min(base.size(), kDescName - suffix.size())) + suffix;
        }
        entries_.push_back(e);
    }

    // Compares without regard to case and looks at totals as well as columns, since they share one
    // set of names.
    bool taken(const std::string& name) const
    {
        for (const Entry& e : entries_)
            if (_stricmp(e.name.c_str(), name.c_str()) == 0)
                return true;
        return false;
    }

    // Writes the crosstab's own settings as syntax text, which the generator places next to the
    // columns from the description.
    std::string styleText() const
    {
        // One band for the first header line, one per key level, and one more for the value
        // headings when there are several values. Two levels with one value make 3, with two
        // values 4. headerTexts() addresses bands by this layout.
        const int headers = levels() + 1 + (valueCount() > 1 ? 1 : 0);
        std::string names;
        // The grid's own list comes first; the stored source names serve if there is none. The
        // list is released after its names have been copied.
        if (shlist* list = rfCrosstabSourceList(in_.grid)) {
            for (void* n = shlist_get_first(list); n; n = shlist_get_next(list)) {
                if (!names.empty())
                    names += ", ";
                names += static_cast<const char*>(n);
            }
            rfDeleteCrosstabSourceList(in_.grid, list);
        } else if (in_.texts->source_names) {
            names = in_.texts->source_names;
        }
        std::string computations;
        // Collects the function names as quoted words: a sum and an average give "sum" "avg". The
        // first value shorter than six characters ends the collection.
        for (const std::string& value : values_) {
            if (value.size() < 6)
                break;
            const size_t open = value.find('(');
            if (open != std::string::npos && open < 20)
                computations += "\"" + value.substr(0, open) + "\" ";
        }
        // The setting is written even if no function was found, as an empty quoted text.
        if (computations.empty())
            computations = "\"\"";
        // The buffer takes just the fixed words and numbers. The lists can be of any length and
        // are joined as strings, so they are not cut. The head ends with the opening quote of the
        // column list, which the return statement continues.
        char head[200];
        snprintf(head, sizeof head,
                 " style(type=crosstab headers = %d) rowframe(crosstab.dynamic = %s units=%d)  crosstab(crosstabonly "
                 "= yes numrows = %d  numcolumns = %d numvalues = %d columns = \"",
                 headers, in_.dynamic ? "yes" : "no", static_cast<int>(in_.grid->units), static_cast<int>(rows_.size()),
                 levels(), valueCount());
        return head + tildeEscaped(in_.texts->columns) + "\" rows = \"" + tildeEscaped(in_.texts->rows) +
               "\" values = \"" + tildeEscaped(in_.texts->values) + "\" sourcenames = \"" + tildeEscaped(names) +
               "\" computations = " + computations + ") ";
    }

    /* The look of the generated grid: the first text of the first header band and the first
     * column's object of the grid (in a regeneration of the previous grid). */
    bool captureLook(RF_INFO_CONTEXT& info, RF_SYNTAX_DESC_STYLE& look, RF_INFO_TEXT& text, RF_INFO_COLUMN_OBJECT& column,
                     RF_SYNTAX_DESC_BACKGROUND& text_bg, RF_SYNTAX_DESC_BACKGROUND& column_bg)
    {
        // A valid previous grid goes before the current one. The entries' previous columns are
        // numbers in that same grid, so compile() can look them up in look.grid.
        RF_INSTANCE* from = in_.model && rfIsInstance(in_.model->previous) ? in_.model->previous : in_.grid;
        memset(&info, 0, sizeof info);
        // On false the context was not opened and the caller must not close it. On true it stays
        // open and compile() ends it.
        if (!rfInfoBegin(from, &info))
            return false;
        look.grid = from;
        look.model = in_.model;
        RF_GOB* first_text = nullptr;
        for (int i = 0; i < from->object_count && !first_text; ++i) {
            RF_GOB* g = from->object_order[i];
            if (g->kind == RF_KIND_TEXT && from->header_bands && g->band == from->header_bands)
                first_text = g;
        }
        if (first_text && rfInfoText(&info, first_text, &text)) {
            // look receives addresses of the caller's structures, so text, column and both
            // backgrounds have to live until the syntax is written.
            look.text_font = &text.font;
            text_bg = {text.background_mode, text.background_color};
            look.text_background = &text_bg;
            look.text_color = text.color;
            look.text_height = text.height ? atol(text.height) : 0;
            // The border is taken over with a single key level; with more levels it stays unset.
            if (levels() == 1)
                look.text_border = text.border;
        }
        const RF_DEFINITION* def = from->definition;
        RF_GOB* first_column = nullptr;
        // Column numbers begin at 1. The search stops at the first column that has an object, and
        // at once if the definition has no object table.
        for (int c = 1; c < def->column_limit && !first_column && def->objects_by_column; ++c)
            first_column = def->objects_by_column[c];
        if (first_column && rfInfoColumn(&info, first_column, &column)) {
            look.column_font = &column.font;
            column_bg = {column.background_mode, column.background_color};
            look.column_background = &column_bg;
            look.column_color = column.color;
            look.column_height = column.height ? atol(column.height) : 0;
            look.column_border = column.border;
        }
        return true;
    }

    // Turns the entries into a description, has syntax written from it and compiles that. The
    // description holds raw pointers into entries_ and into the locals below, so nothing it points
    // to may move or be released before rfSyntaxFromDesc() returns.
    RF_INSTANCE* compile(char* error)
    {
        RF_INSTANCE* grid = in_.grid;
        std::vector<RF_SYNTAX_DESC_COLUMN> columns(entries_.size());
        for (size_t i = 0; i < entries_.size(); ++i) {
            RF_SYNTAX_DESC_COLUMN& c = columns[i];
            memset(&c, 0, sizeof c);
            snprintf(c.name, sizeof c.name, "%s", entries_[i].name.c_str());
            c.type = entries_[i].type;
            c.length = entries_[i].length;
            c.heading = entries_[i].label.c_str();
            c.expression = entries_[i].computed ? entries_[i].expression.c_str() : nullptr;
        }
        // The description ends in an array of columns, so its size is the part before the array
        // plus the columns. The vector starts out zeroed.
        std::vector<char> block(offsetof(RF_SYNTAX_DESC, columns) + sizeof(RF_SYNTAX_DESC_COLUMN) * columns.size());
        auto* desc = reinterpret_cast<RF_SYNTAX_DESC*>(block.data());
        RF_INFO_CONTEXT info;
        RF_SYNTAX_DESC_STYLE look{};
        RF_INFO_TEXT text{};
        RF_INFO_COLUMN_OBJECT column{};
        RF_SYNTAX_DESC_BACKGROUND text_bg{}, column_bg{};
        const bool captured = captureLook(info, look, text, column, text_bg, column_bg);
        desc->style = captured ? &look : nullptr;
        desc->count = static_cast<int16_t>(columns.size());
        // From here on desc->columns is what counts. The attributes set below go into this copy,
        // so it must be made first.
        memcpy(desc->columns, columns.data(), sizeof(RF_SYNTAX_DESC_COLUMN) * columns.size());
        /* surviving columns keep the look of the previous grid's */
        std::vector<RF_INFO_COLUMN_OBJECT> kept(entries_.size());
        // attributes takes the address of a pointer, not of the object, hence this second vector.
        // Both have their full size from the start because growing would move the elements pointed
        // to.
        std::vector<void*> kept_at(entries_.size(), nullptr);
        // Without a captured look there is neither an open context nor a grid in look.grid, so the
        // loop does not start.
        for (size_t i = 0; captured && in_.model && i < entries_.size(); ++i) {
            const int c = entries_[i].previous;
            const RF_DEFINITION* from = look.grid->definition;
            RF_GOB* object = c && !entries_[i].computed && from->objects_by_column ? from->objects_by_column[c] : nullptr;
            if (object && rfInfoColumn(&info, object, &kept[i])) {
                kept_at[i] = &kept[i];
                desc->columns[i].attributes = &kept_at[i];
            }
        }
        /* totals look like the first column of their value, in bold */
        std::vector<RF_SYNTAX_DESC_COMPUTE> totals(entries_.size());
        std::vector<void*> totals_at(entries_.size(), nullptr);
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (!entries_[i].computed || entries_[i].value < 0)
                continue;
            // The first plain column with the same value decides. If it has no kept look, the
            // total gets none either; later columns are not tried.
            for (size_t j = 0; j < entries_.size(); ++j) {
                if (entries_[j].computed || entries_[j].value != entries_[i].value)
                    continue;
                if (kept_at[j]) {
                    const RF_INFO_COLUMN_OBJECT& from = kept[j];
                    // The font is passed as a pointer into kept, so kept must still exist when the
                    // syntax is written.
                    totals[i] = {&from.font, 1, {from.background_mode, from.background_color}, from.color, from.y,
                                 nullptr, from.height, from.format, from.alignment, from.border};
                    totals_at[i] = &totals[i];
                    desc->columns[i].attributes = &totals_at[i];
                }
                break;
            }
        }
        /* the retrieve of the crosstab grid, with its argument references */
        RF_SYNTAX_WRITER w{grid->stg, grid->stg_pool, nullptr, 0, 0, 0};
        rfSyntaxSelectText(grid->definition, &w);
        char* source = rfWriterTake(&w);
        // args points into this vector, which therefore has to stay alive until the syntax is
        // written.
        std::vector<char> rows = rfArgumentRows(grid->definition);
        auto* args = reinterpret_cast<const RF_ARG_ROWS*>(rows.data());
        const std::string style = styleText();
        // An empty retrieve or an empty argument list is passed as null, meaning that there is
        // none.
        char* syntax = rfSyntaxFromDesc(grid->stg, grid->stg_pool, desc, source && *source ? source : nullptr,
                                        args->count ? args : nullptr, style.c_str(), error);
        qwstg_fee(grid->stg, source);
        // The context is closed after the syntax is written, because the description still uses
        // what was read through it. This comes before the test for failure so that both ways out
        // close it.
        if (captured)
            rfInfoEnd(&info);
        if (!syntax)
            return nullptr;
        RF_INSTANCE* made = rfCompile(syntax, error, grid->session, 0);
        // The syntax is released whether or not it compiled; made may be null here and goes back
        // as it is.
        rfSyntaxFree(grid->stg, syntax);
        return made;
    }

    // The answer is released unread, so a statement that is refused does not stop the generation.
    void modify(RF_INSTANCE* made, const std::string& statements)
    {
        if (statements.empty())
            return;
        char* answer = rfModifyCore(made, statements.c_str());
        rfPoolFree(made, answer);
    }

    // Reads one property as a number. A missing or non-numeric answer counts as 0.
    long number(RF_INSTANCE* made, const std::string& request)
    {
        char* text = rfDescribeCore(made, request.c_str());
        const long n = text ? atol(text) : 0;
        rfPoolFree(made, text);
        return n;
    }

    // Completes the compiled grid. The statements are gathered and applied in one go, then the
    // keys are stored with the columns, and the header texts come last because they are placed by
    // the positions of the finished columns.
    void finish(RF_INSTANCE* made)
    {
        RF_DEFINITION* def = made->definition;
        const int row_keys = w_.row_keys;
        const int value_columns = static_cast<int>(w_.descs.size()) - row_keys;
        std::string statements;
        /* value columns repeat their cells' values; the sparse rows and the sort by the row keys */
        for (int c = row_keys + 1; c <= row_keys + value_columns && c < def->column_limit; ++c)
            statements += "#" + std::to_string(c) + ".crosstab.repeat=yes ";
        // The last row column is left out because it varies within the others: three row keys a,
        // b, c give a~tb. A single row key needs no sparse list.
        if (row_keys >= 2) {
            statements += " rowframe.sparse = \"";
            for (int i = 0; i + 1 < row_keys; ++i)
                statements += (i ? "~t" : "") + entries_[static_cast<size_t>(i)].name;
            statements += "\"";
        }
        // Row keys year and city give "year A, city A", so equal outer keys stand together as the
        // sparse rows need them.
        statements += " rowframe.table.sort = \"";
        for (int i = 0; i < row_keys; ++i)
            statements += (i ? ", " : "") + entries_[static_cast<size_t>(i)].name + " A";
        statements += "\"";
        if (in_.dynamic)
            statements += " rowframe.crosstab.dynamic = yes";
        statements += codeTables();
        modify(made, statements);
        if (!in_.dynamic)
            staticData(made);
        headerArrays(made);
        headerTexts(made);
    }

    /* Surviving columns keep the code tables of the previous grid's. */
    std::string codeTables() const
    {
        std::string statements;
        if (!in_.model || !rfIsInstance(in_.model->previous))
            return statements;
        const RF_DEFINITION* from = in_.model->previous->definition;
        int column = 0;
        for (const Entry& e : entries_) {
            if (e.computed)
                continue;
            // Counts the plain entries alone, which gives the column number in the made grid;
            // totals in between do not shift it.
            ++column;
            const char* values = e.previous > 0 && e.previous < from->column_limit ? from->columns[e.previous].values : nullptr;
            if (values && *values) {
                std::string escaped;
                for (const char* p = values; *p; ++p) {
                    if (*p == '"' || *p == '~')
                        escaped += '~';
                    // Code tables contain tabs, which go into the quoted text as ~t. Quotes and
                    // tildes get a tilde in front, or the text would end too early.
                    escaped += *p == '\t' ? std::string("~t") : std::string(1, *p);
                }
                statements += " #" + std::to_string(column) + ".values=\"" + escaped + "\"";
            }
        }
        return statements;
    }

    /* The header keys of a static crosstab in the table's crosstab data: the innermost keys of
     * the value columns, then per outer level its keys with the number of value columns each
     * spans. */
    void staticData(RF_INSTANCE* made)
    {
        RF_DEFINITION* def = made->definition;
        const int v = valueCount();
        std::string inner;
        for (size_t d = static_cast<size_t>(w_.row_keys); d < w_.descs.size(); ++d)
            inner += (inner.empty() ? "" : "\t") + w_.descs[d].key;
        def->crosstab_data = qwstg_strdup(made->stg, inner.c_str(), made->stg_pool);
        // The innermost level is already stored above, so a crosstab with one level has no further
        // lines.
        const int lines = levels() - 1;
        if (lines <= 0)
            return;
        def->crosstab_data_lines =
            static_cast<char**>(qwstg_alc(made->stg, sizeof(char*) * static_cast<size_t>(lines), made->stg_pool));
        if (!def->crosstab_data_lines)
            return;
        // The count is set after the allocation succeeded, so it is not raised without an array
        // behind it.
        def->crosstab_data_count = lines;
        for (int n = 1; n <= lines; ++n) {
            const size_t level = static_cast<size_t>(levels() - 1 - n);
            std::string line;
            for (size_t d = static_cast<size_t>(w_.row_keys); d < w_.descs.size();) {
                size_t run = 0;
                const std::string& key = w_.descs[d].levels[level];
                // A description is the same as itself, so run becomes at least 1 and d moves on.
                // Two years with two value columns each give "1996 2", a tab and "1997 2".
                while (d + run < w_.descs.size() && sameTo(w_.descs[d], w_.descs[d + run], level))
                    run++;
                line += (line.empty() ? "" : "\t") + key + " " + std::to_string(run);
                d += run;
            }
            (void)v;
            def->crosstab_data_lines[n - 1] = qwstg_strdup(made->stg, line.c_str(), made->stg_pool);
        }
    }

    // Compares the levels from the outermost down to the given one, so Q1 of 1996 and Q1 of 1997
    // differ although their own keys are equal. Levels that one side lacks are not compared.
    static bool sameTo(const CrosstabDesc& a, const CrosstabDesc& b, size_t level)
    {
        for (size_t i = 0; i <= level && i < a.levels.size() && i < b.levels.size(); ++i)
            if (a.levels[i] != b.levels[i])
                return false;
        return true;
    }

    /* Every value column keeps its keys, outermost first, and its value number. */
    void headerArrays(RF_INSTANCE* made)
    {
        RF_DEFINITION* def = made->definition;
        for (int c = w_.row_keys + 1; c < def->column_limit && c <= static_cast<int>(w_.descs.size()); ++c) {
            const CrosstabDesc& d = w_.descs[static_cast<size_t>(c - 1)];
            // Value numbers run from 1 to valueCount(), so a remainder of 0 stands for the last
            // value. With one row key and two values, columns 2, 3 and 4 get 1, 2 and 1.
            const int v = (c - w_.row_keys) % valueCount();
            def->columns[c].model_index = static_cast<uint16_t>(v == 0 ? valueCount() : v);
            const size_t n = d.levels.size();
            // The structure ends in the array of texts. One slot is reserved even without levels.
            auto* headers = static_cast<RF_CROSSTAB_HEADERS*>(qwstg_alc(
                made->stg, offsetof(RF_CROSSTAB_HEADERS, texts) + sizeof(char*) * (n ? n : 1), made->stg_pool));
            // A failed allocation leaves this column without keys and goes on with the next.
            if (!headers)
                continue;
            headers->count = static_cast<uint16_t>(n);
            // The keys are copied into the made grid's pool because w_ belongs to the caller and
            // the grid lives on after it.
            for (size_t i = 0; i < n; ++i)
                headers->texts[i] = qwstg_strdup(made->stg, d.levels[i].c_str(), made->stg_pool);
            def->columns[c].crosstab = headers;
        }
    }

    /* The keys of the upper header levels over the value columns (the band of level L is
     * header[L + 2], outermost first; the innermost keys are the headings themselves with one
     * value), each standing once over the columns of its key; with one value its label over the
     * row columns in the first header band. */
    void headerTexts(RF_INSTANCE* made)
    {
        const int v = valueCount();
        const int first_value = w_.row_keys + 1;
        const size_t groups = (w_.descs.size() - static_cast<size_t>(w_.row_keys)) / static_cast<size_t>(v);
        if (groups == 0)
            return;
        // The height of the first column serves for the header texts of every level.
        const long height = number(made, "#1.height");
        std::string statements;
        // Adds one create statement and changes nothing yet. The label is joined as a string, so
        // the fixed buffer holds just the geometry and the name.
        auto text = [&](const std::string& band, const std::string& label, long x, long width, const std::string& name) {
            char place[160];
            snprintf(place, sizeof place, " x='%ld' y='2' height='%ld' width='%ld' alignment='2' name=%s)", x,
                     height, width, name.c_str());
            statements += "create text(band=" + band + " text=\"" + tildeEscaped(label) + "\"" + place + " ";
        };
        if (v == 1)
            text("header[1]", rfCrosstabValueLabel(nullptr, values_[0].c_str()), number(made, "#1.x"),
                 number(made, "#" + std::to_string(first_value) + ".width"), "crosstab_value_t");
        const int key_levels = v == 1 ? levels() - 1 : levels();
        for (int level = 0; level < key_levels; ++level) {
            const std::string band = "header[" + std::to_string(level + 2) + "]";
            for (size_t g = 0; g < groups;) {
                size_t run = 1;
                const CrosstabDesc& d = w_.descs[static_cast<size_t>(w_.row_keys) + g * static_cast<size_t>(v)];
                /* a dynamic template has one group: the rebuild spreads it over the keys */
                while (g + run < groups &&
                       sameTo(d, w_.descs[static_cast<size_t>(w_.row_keys) + (g + run) * static_cast<size_t>(v)],
                              static_cast<size_t>(level)))
                    run++;
                // With first_value 2, two values, g = 1 and run = 2, the text spans columns 4 to
                // 7.
                const int first = first_value + static_cast<int>(g) * v;
                const int last = first + static_cast<int>(run) * v - 1;
                const long x = number(made, "#" + std::to_string(first) + ".x");
                // The width runs from the left edge of the first column to the right edge of the
                // last, so gaps between the columns are covered too.
                const long right = number(made, "#" + std::to_string(last) + ".x") +
                                   number(made, "#" + std::to_string(last) + ".width");
                const std::string key = level < static_cast<int>(d.levels.size()) ? d.levels[static_cast<size_t>(level)] : d.key;
                // The suffix is the index of the group where the run starts, not a count of texts:
                // runs at groups 0 and 2 are named "crosstab_h1" and "crosstab_h1_2". That keeps
                // the names distinct within a level.
                text(band, key, x, right - x,
                     "crosstab_h" + std::to_string(level + 1) + (g ? "_" + std::to_string(g) : std::string()));
                g += run;
            }
        }
        // Applied after the last position has been read, so the new texts have no part in the
        // measuring.
        modify(made, statements);
    }

    const CrosstabGeneration& in_;
    const CrosstabWork& w_;
    std::vector<std::string> columns_, rows_, values_;
    std::vector<Entry> entries_;
};

}  // namespace

// Entry point: checks the input and runs one Generator over it. Null means failure.
RF_INSTANCE* crosstabGenerate(const CrosstabGeneration& in, const CrosstabWork& work, char* error)
{
    // At least one full group of value columns is required because the totals take their types
    // from the first group. On this way out the error buffer is not written.
    if (!in.grid || !in.texts || work.row_keys <= 0 || work.value_count <= 0 || !work.columns ||
        static_cast<int>(work.descs.size()) < work.row_keys + work.value_count)
        return nullptr;
    Generator g(in, work);
    return g.run(error);
}

}  // namespace qw::grid::authoring

using namespace qw::grid::authoring;

// Tells whether a text has to be treated as an expression and not as a plain field name. Null and
// empty text count as expressions, as does a text that starts with a digit or an underscore.
// Blanks inside are allowed: "order date" is a name, "a-b" an expression.
int rfCrosstabIsExpression(const char* text)
{
    if (!text)
        return 1;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    if (strlen(text) > 261 || !(isalpha(*p) || *p >= 128))
        return 1;
    const bool dbcs = IsDBCS() != 0;
    for (; *p; ++p) {
        // A lead byte and the byte after it are one character and are stepped over together, so
        // just single-byte characters are compared with the signs. The test of p[1] keeps a lead
        // byte at the end from carrying the loop past the terminator.
        if (dbcs && IsDBCSLeadByte(*p) && p[1]) {
            ++p;
            continue;
        }
        if (strchr("(+)*-/:%='\"", *p))
            return 1;
    }
    return 0;
}

// Finds the field behind a value: "qty" and "sum(qty for crosstab)" both give "qty", while
// "sum(qty * price for crosstab)" gives "val" because its argument is an expression. Null is
// treated as empty text and gives "val" too.
std::string rfCrosstabValueName(const char* value)
{
    const std::string text = value ? value : "";
    const size_t open = text.find('(');
    if (open == std::string::npos)
        return rfCrosstabIsExpression(text.c_str()) ? "val" : text;
    size_t at = open + 1;
    while (at < text.size() && text[at] == ' ')
        at++;
    const char marker[] = " for crosstab)";
    // The marker is found in any case and includes the closing bracket, so the argument is what
    // stands between the opening bracket and the marker.
    for (size_t i = at; i + strlen(marker) <= text.size(); ++i)
        if (_strnicmp(text.c_str() + i, marker, strlen(marker)) == 0) {
            const std::string argument = text.substr(at, i - at);
            if (rfCrosstabIsExpression(argument.c_str()))
                return "val";
            // Keeps the first word: "qty distinct" gives "qty". Without a blank the whole argument
            // is returned.
            return argument.substr(0, argument.find(' '));
        }
    return "val";
}

// A given text is returned unchanged, even an empty one. Otherwise a function value gives its
// function and field, so "sum(qty for crosstab)" is built as "sum of qty" before the capitals are
// set, and a value without a function gives a single blank.
std::string rfCrosstabValueLabel(const char* given, const char* value)
{
    if (given)
        return given;
    const std::string text = value ? value : "";
    const size_t open = text.find('(');
    if (open == std::string::npos)
        return " ";
    std::string label = trimmed(text.substr(0, open)) + " of " + rfCrosstabValueName(text.c_str());
    qwstg_str_wordcap(&label[0]);
    return label;
}
