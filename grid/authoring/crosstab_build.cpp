/* The rebuild of a dynamic crosstab from a finished computation: the template grid (the
 * crosstab's own syntax compiled once and kept as the grid's previous grid) is written out and its
 * value columns, and the objects that stand over them, are written once per column key, each
 * group one strip further right, with "@" placeholders of texts replaced by the key. The text is
 * compiled, takes the crosstab grid's place (its window, session, transaction and notifications
 * stay), and the cells become its rows. A rebuild always starts from the template, so repeated
 * retrieves never pile up copies. Relies on the compiler, the syntax writer and the rows. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
#include <algorithm>
#include <map>
#include <set>
#include "grid/authoring/crosstab_work.h"
#include "grid/authoring/crosstab_state.h"
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "values/values.h"

namespace qw::grid::authoring {

namespace {

constexpr size_t kNameMax = 261;
/* The progress texts around moving the cells into the rows. */
constexpr unsigned kMsgPopulating = 157, kMsgBuilding = 158;

std::vector<std::string> splitLines(const char* text)
{
    std::vector<std::string> lines;
    const char* p = text;
    while (*p) {
        const char* end = strstr(p, "\r\n");
        if (!end) {
            lines.emplace_back(p);
            break;
        }
        lines.emplace_back(p, static_cast<size_t>(end - p));
        p = end + 2;
    }
    return lines;
}

bool startsWith(const std::string& s, const char* prefix) { return s.compare(0, strlen(prefix), prefix) == 0; }

/* The position of an attribute's value in an object or column line (after "name="), or npos. */
size_t attrAt(const std::string& line, const char* name)
{
    const std::string key = std::string(name) + "=";
    for (size_t at = line.find(key); at != std::string::npos; at = line.find(key, at + 1))
        if (at > 0 && (line[at - 1] == ' ' || line[at - 1] == '('))
            return at + key.size();
    return std::string::npos;
}

/* The end of the value that starts at the position: a quoted text with its closing quote (tilde
 * escapes skipped), else a word. */
size_t valueEnd(const std::string& line, size_t at)
{
    if (at < line.size() && (line[at] == '"' || line[at] == '\'')) {
        const char quote = line[at];
        size_t i = at + 1;
        while (i < line.size() && line[i] != quote)
            i += line[i] == '~' ? 2 : 1;
        return i < line.size() ? i + 1 : line.size();
    }
    size_t i = at;
    while (i < line.size() && line[i] != ' ' && line[i] != ')')
        i++;
    return i;
}

std::string attrText(const std::string& line, const char* name)
{
    size_t at = attrAt(line, name);
    if (at == std::string::npos)
        return {};
    std::string value = line.substr(at, valueEnd(line, at) - at);
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\''))
        value = value.substr(1, value.size() - 2);
    return value;
}

bool attrNumber(const std::string& line, const char* name, long* out)
{
    std::string text = attrText(line, name);
    if (text.empty())
        return false;
    char* end = nullptr;
    *out = strtol(text.c_str(), &end, 10);
    return end && *end == 0;
}

void setAttr(std::string& line, const char* name, const std::string& value)
{
    size_t at = attrAt(line, name);
    if (at != std::string::npos)
        line.replace(at, valueEnd(line, at) - at, value);
}

std::string quoted(long value) { return "\"" + std::to_string(value) + "\""; }

/* Tilde escapes of a text written between double quotes. */
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '~')
            out += '~';
        if (c == '\r')
            out += "~r";
        else if (c == '\n')
            out += "~n";
        else
            out += c;
    }
    return out;
}


/* The text attribute with every "@" word (to the next blank) replaced by the key. */
void replaceKey(std::string& line, const std::string& key)
{
    size_t at = attrAt(line, "text");
    if (at == std::string::npos || line[at] != '"')
        return;
    const size_t end = valueEnd(line, at) - 1;
    std::string value = line.substr(at + 1, end - at - 1);
    if (value.find('@') == std::string::npos)
        return;
    std::string out;
    for (size_t i = 0; i < value.size();) {
        if (value[i] == '~' && i + 1 < value.size()) {
            out += value.substr(i, 2);
            i += 2;
        } else if (value[i] == '@') {
            out += escaped(key);
            while (i < value.size() && value[i] != ' ')
                i++;
        } else {
            out += value[i++];
        }
    }
    line.replace(at + 1, end - at - 1, out);
}

const char* typeWord(uint8_t type)
{
    switch (type) {
    case RF_COLTYPE_NUMBER:
        return "number";
    case RF_COLTYPE_DATE:
        return "date";
    case RF_COLTYPE_TIME:
        return "time";
    case RF_COLTYPE_DATETIME:
        return "datetime";
    default:
        return "char(4096)";
    }
}

/* A column's type family as the cells fill it. */
uint8_t family(uint8_t coltype)
{
    switch (coltype) {
    case RF_COLTYPE_NUMBER:
    case RF_COLTYPE_DECIMAL:
    case RF_COLTYPE_REAL:
    case RF_COLTYPE_LONG:
    case RF_COLTYPE_ULONG:
        return RF_COLTYPE_NUMBER;
    case RF_COLTYPE_TIMESTAMP:
        return RF_COLTYPE_DATETIME;
    default:
        return coltype;
    }
}

/* One pixel in the grid's units, at the screen's resolution. */
long onePixel(const RF_INSTANCE* grid)
{
    HDC dc = GetDC(nullptr);
    long ppi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    if (dc)
        ReleaseDC(nullptr, dc);
    if (ppi <= 0)
        ppi = 96;
    switch (grid->units) {
    case 1:
        return 1;
    case 2:
        return 1000 / ppi;
    case 3:
        return 2540 / ppi;
    default:
        return (6144 + 7 * ppi) / (14 * ppi);
    }
}

/* The level of the first crosstab aggregate with one (crosstabsum(1, 2, "...")) in an expression,
 * 0 without. */
int crosstabLevel(const std::string& expression)
{
    for (size_t at = expression.find("crosstab"); at != std::string::npos; at = expression.find("crosstab", at + 1)) {
        size_t open = expression.find('(', at);
        if (open == std::string::npos)
            break;
        int value = 0, level = 0;
        if (sscanf(expression.c_str() + open, "( %d , %d", &value, &level) == 2 && level >= 1)
            return level;
    }
    return 0;
}

/* The key a subtotal of the level tests at a column: with three levels or more the parts from the
 * outermost joined up to the level, else the one part the level names. */
std::string keyPartsText(const std::vector<std::string>& parts, int level)
{
    const int n = static_cast<int>(parts.size());
    if (n == 0 || level > n || level < 1)
        return {};
    if (n >= 3) {
        std::string joined;
        for (int i = 0; i < n - level + 1; ++i)
            joined += parts[static_cast<size_t>(i)];
        return joined;
    }
    return parts[static_cast<size_t>(n - level)];
}

/* Every "@" of the expression attribute, with what follows it up to the closing (escaped) quote,
 * replaced by the key as the text of a string literal inside the quoted attribute. */
void replaceKeyQuoted(std::string& line, const std::string& key)
{
    size_t at = attrAt(line, "expression");
    if (at == std::string::npos || line[at] != '"')
        return;
    const size_t end = valueEnd(line, at) - 1;
    std::string value = line.substr(at + 1, end - at - 1), out;
    for (size_t i = 0; i < value.size();) {
        if (value[i] == '@') {
            out += escaped(escaped(key));
            while (i < value.size() && !(value[i] == '~' && i + 1 < value.size() && value[i + 1] == '"'))
                i++;
        } else if (value[i] == '~' && i + 1 < value.size()) {
            out += value.substr(i, 2);
            i += 2;
        } else {
            out += value[i++];
        }
    }
    line.replace(at + 1, end - at - 1, out);
}

/* A computed field of the detail band totalling the cells of an outer key ("@" placeholders for the
 * key): copied after every column group that closes a group of its level. */
struct Subtotal {
    std::string name;
    int level = 0;
    long x = 0, width = 0;
};

struct Strip {
    long left = 0;  /* x of the first value column object */
    long width = 0; /* from it to the right edge of the last one, and one pixel */
};

/* The strip the value column objects of the detail band take in the template's text. */
Strip valueStrip(const std::vector<std::string>& lines, int row_keys, int values, long pixel)
{
    long left = 0, right = 0;
    bool any = false;
    for (const std::string& line : lines) {
        long id = 0, x = 0, width = 0;
        if (!startsWith(line, "column(band=detail ") || !attrNumber(line, "id", &id) || id <= row_keys ||
            id > row_keys + values || !attrNumber(line, "x", &x) || !attrNumber(line, "width", &width))
            continue;
        left = any ? std::min(left, x) : x;
        right = any ? std::max(right, x + width) : x + width;
        any = true;
    }
    Strip s;
    if (any) {
        s.left = left;
        s.width = right - left + pixel;
    }
    return s;
}

class SyntaxBuilder {
public:
    SyntaxBuilder(RF_INSTANCE* templ, const CrosstabWork& w) : t_(templ), w_(w)
    {
        groups_ = w.value_count ? (static_cast<int>(w.descs.size()) - w.row_keys) / w.value_count : 0;
        for (int c = 1; c < t_->definition->column_limit; ++c)
            if (t_->definition->columns[c].name)
                names_.insert(lower(t_->definition->columns[c].name));
        for (int i = 0; i < t_->object_count; ++i)
            if (t_->object_order[i]->name)
                names_.insert(lower(t_->object_order[i]->name));
    }

    std::string build(const char* text)
    {
        std::vector<std::string> lines = splitLines(text);
        pixel_ = onePixel(t_);
        strip_ = valueStrip(lines, w_.row_keys, w_.value_count, pixel_);
        findSubtotals(lines);
        std::string out;
        int column = 0;
        for (std::string& line : lines)
            if (startsWith(line, "table(column=(") || startsWith(line, "column=("))
                table_.push_back(line);
        for (std::string& line : lines) {
            if (startsWith(line, "table(column=(") || startsWith(line, "column=(")) {
                tableColumn(out, line, ++column);
                continue;
            }
            object(out, line);
        }
        return out;
    }

private:
    void findSubtotals(const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines) {
            long x = 0, width = 0;
            const std::string expression = attrText(line, "expression");
            if (!startsWith(line, "compute(band=detail ") || expression.find('@') == std::string::npos ||
                !attrNumber(line, "x", &x) || !attrNumber(line, "width", &width) || strip_.width <= 0 ||
                x < strip_.left + strip_.width)
                continue;
            const int level = crosstabLevel(expression);
            if (level < 1)
                continue;
            subtotals_.push_back({attrText(line, "name"), level, x, width});
        }
        std::sort(subtotals_.begin(), subtotals_.end(), [](const Subtotal& a, const Subtotal& b) { return a.x < b.x; });
        if (!subtotals_.empty()) {
            sub_left_ = subtotals_.front().x;
            for (const Subtotal& t : subtotals_)
                sub_right_ = std::max(sub_right_, t.x + t.width + pixel_);
        }
        /* after group k the subtotals of the levels it closes, side by side */
        offsets_.assign(static_cast<size_t>(groups_) + 1, 0);
        for (int k = 0; k < groups_; ++k) {
            long extra = 0;
            for (const Subtotal& t : subtotals_)
                if (closes(k, t.level))
                    extra += t.width + pixel_;
            offsets_[static_cast<size_t>(k) + 1] = offsets_[static_cast<size_t>(k)] + extra;
        }
    }

    /* The last value column of group k closes the groups of the subtotal's level. */
    bool closes(int k, int level) const
    {
        const CrosstabDesc& last = w_.descs[static_cast<size_t>(w_.row_keys + k * w_.value_count + w_.value_count - 1)];
        return last.group_ends >= level - 1;
    }

    /* The subtotal whose column holds the x, or null. */
    const Subtotal* subtotalAt(long x) const
    {
        for (const Subtotal& t : subtotals_)
            if (x >= t.x && x < t.x + t.width)
                return &t;
        return nullptr;
    }

    /* The copies of a subtotal or of an object standing over it, after every group closing its level. */
    void subtotalCopies(std::string& out, const std::string& line, const Subtotal& t, long x)
    {
        const std::string name = attrText(line, "name");
        const bool is_total = startsWith(line, "compute(band=detail ") && name == t.name;
        int copy = 0;
        for (int k = 0; k < groups_; ++k) {
            if (!closes(k, t.level))
                continue;
            long at = strip_.left + (k + 1) * strip_.width + offsets_[static_cast<size_t>(k)];
            for (const Subtotal& before : subtotals_) {
                if (&before == &t)
                    break;
                if (closes(k, before.level))
                    at += before.width + pixel_;
            }
            const CrosstabDesc& last = w_.descs[static_cast<size_t>(w_.row_keys + k * w_.value_count + w_.value_count - 1)];
            const std::string key = keyPartsText(last.levels, t.level);
            std::string c = line;
            const std::string total_name = copy == 0 ? t.name : totalName(t.name, copy);
            if (copy > 0 && !name.empty())
                setAttr(c, "name", is_total ? total_name : copyName(name, copy));
            if (copy > 0 && !is_total && !t.name.empty()) {
                /* a companion names its own subtotal */
                size_t at_name = attrAt(c, "name");
                std::string head = at_name == std::string::npos ? c : c.substr(0, at_name);
                std::string tail = at_name == std::string::npos ? "" : c.substr(at_name);
                c = replaceWord(head, t.name, total_name) + tail;
            }
            setAttr(c, "x", quoted(at + (x - t.x)));
            if (is_total)
                replaceKeyQuoted(c, key);
            replaceKey(c, key);
            out += c + "\r\n";
            copy++;
        }
    }

    /* The name of a subtotal's later copy, the same for the subtotal and its companions. */
    std::string totalName(const std::string& name, int copy)
    {
        auto found = total_names_.find({name, copy});
        if (found != total_names_.end())
            return found->second;
        const std::string made = copyName(name, copy);
        total_names_[{name, copy}] = made;
        return made;
    }

    static std::string lower(const char* name)
    {
        std::string s = name;
        for (char& c : s)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        return s;
    }

    /* The name of group k's copy: the template's in the first group, else "<name>_<k>" made
     * unique among the template's names and those given. */
    std::string copyName(const std::string& name, int k)
    {
        if (k == 0 || name.empty())
            return name;
        std::string proposed = name + "_" + std::to_string(k);
        for (unsigned long n = static_cast<unsigned long>(k); names_.count(lower(proposed.c_str())); ++n)
            proposed = (name.size() >= 35 ? name.substr(0, 34) : name) + "_" + std::to_string(k) + "_" +
                       std::to_string(n);
        names_.insert(lower(proposed.c_str()));
        return proposed;
    }

    std::string columnName(int template_column, int k)
    {
        const char* name = t_->definition->columns[template_column].name;
        std::string base = name ? name : "";
        if (k == 0)
            return base;
        std::string named = base + "_" + std::to_string(k);
        if (named.size() > kNameMax)
            named = "column_" + std::to_string(template_column) + "_" + std::to_string(k);
        return named;
    }

    void tableColumn(std::string& out, std::string line, int column)
    {
        const bool first = startsWith(line, "table(");
        if (first)
            line.erase(0, 6);
        std::string block;
        const int last_value = w_.row_keys + w_.value_count;
        if (column <= w_.row_keys) {
            block = typed(line, w_.descs[static_cast<size_t>(column - 1)].type);
        } else if (column <= last_value) {
            /* the value columns come once per column key, all of a key together, written in
               place of the last template value column */
            if (column < last_value)
                return;
            for (int k = 0; k < groups_; ++k)
                for (int v = 0; v < w_.value_count; ++v) {
                    const int from = w_.row_keys + v + 1;
                    std::string copy = table_[static_cast<size_t>(from - 1)];
                    if (from == 1 && startsWith(copy, "table("))
                        copy.erase(0, 6);
                    copy = typed(copy, w_.descs[static_cast<size_t>(w_.row_keys + k * w_.value_count + v)].type);
                    if (k > 0) {
                        const std::string name = columnName(from, k);
                        setAttr(copy, "name", name);
                        setAttr(copy, "dbname", "\"" + escaped(name) + "\"");
                    }
                    block += (block.empty() ? "" : "\r\n") + copy;
                }
        } else {
            block = line;
        }
        if (block.empty())
            return;
        out += (first ? "table(" : "") + block + "\r\n";
    }

    std::string typed(std::string line, uint8_t type)
    {
        size_t at = attrAt(line, "type");
        if (at == std::string::npos)
            return line;
        std::string word = line.substr(at, valueEnd(line, at) - at);
        /* char(n) reads up to the parenthesis: take it whole */
        size_t close = word.find('(') != std::string::npos ? line.find(')', at) : std::string::npos;
        size_t end = close != std::string::npos ? close + 1 : valueEnd(line, at);
        std::string current = line.substr(at, end - at);
        uint8_t now = current.compare(0, 4, "char") == 0                ? RF_COLTYPE_CHAR
                      : current == "date"                               ? RF_COLTYPE_DATE
                      : current == "time"                               ? RF_COLTYPE_TIME
                      : current == "datetime" || current == "timestamp" ? RF_COLTYPE_DATETIME
                                                                        : RF_COLTYPE_NUMBER;
        if (family(now) != family(type))
            line.replace(at, end - at, typeWord(type));
        return line;
    }

    void object(std::string& out, const std::string& line)
    {
        long x = 0, id = 0;
        const bool placed = attrAt(line, "band") != std::string::npos && attrNumber(line, "x", &x);
        const int last_value = w_.row_keys + w_.value_count;
        const bool is_column = startsWith(line, "column(");
        if (is_column && attrNumber(line, "id", &id) && id > last_value) {
            /* a template column after the value columns moves behind all groups */
            std::string moved = line;
            setAttr(moved, "id", std::to_string(id + (groups_ - 1) * w_.value_count));
            out += shifted(moved, x) + "\r\n";
            return;
        }
        const bool value_column = is_column && id > w_.row_keys && id <= last_value;
        const bool in_strip = placed && strip_.width > 0 && x >= strip_.left && x < strip_.left + strip_.width;
        if (!value_column && !in_strip && placed)
            if (const Subtotal* t = subtotalAt(x)) {
                subtotalCopies(out, line, *t, x);
                return;
            }
        if (!value_column && !in_strip) {
            out += (placed ? shifted(line, x) : line) + "\r\n";
            return;
        }
        const int v = value_column ? static_cast<int>(id) - w_.row_keys - 1 : 0;
        const std::string name = attrText(line, "name");
        const std::string band = attrText(line, "band");
        const int level = headerLevel(band);
        const bool spans = !value_column && level >= 1 && level < w_.columns->count;
        for (int k = 0; k < groups_; ++k) {
            std::string copy = line;
            const CrosstabDesc& d = w_.descs[static_cast<size_t>(w_.row_keys + k * w_.value_count + v)];
            int run = 1;
            if (spans) {
                /* a header of an upper level stands once over all strips of its key */
                if (k > 0 && sameKeyTo(k - 1, k, level))
                    continue;
                while (k + run < groups_ && sameKeyTo(k, k + run, level))
                    run++;
                long width = 0;
                if (run > 1 && attrNumber(copy, "width", &width))
                    setAttr(copy, "width", quoted(width + (run - 1) * strip_.width + pixel_));
            }
            if (value_column)
                setAttr(copy, "id", std::to_string(w_.row_keys + k * w_.value_count + v + 1));
            if (k > 0) {
                if (!name.empty())
                    setAttr(copy, "name", copyName(name, k));
                if (startsWith(copy, "compute(") || value_column)
                    copy = renamedReferences(copy, k);
            }
            if (placed)
                setAttr(copy, "x", quoted(x + k * strip_.width + offsets_[static_cast<size_t>(k)]));
            replaceKey(copy, keyOfBand(d, band));
            out += copy + "\r\n";
        }
    }

    /* Expressions of group k's copy name that group's value columns. */
    std::string renamedReferences(const std::string& line, int k)
    {
        std::string out = line;
        for (int v = 0; v < w_.value_count; ++v) {
            const int column = w_.row_keys + v + 1;
            const char* name = t_->definition->columns[column].name;
            if (!name)
                continue;
            size_t at = attrAt(out, "name");
            std::string head = at == std::string::npos ? out : out.substr(0, at);
            std::string tail = at == std::string::npos ? "" : out.substr(at);
            size_t tail_name_end = at == std::string::npos ? 0 : valueEnd(tail, 0);
            std::string after = tail.substr(tail_name_end);
            out = replaceWord(head, name, columnName(column, k)) + tail.substr(0, tail_name_end) +
                  replaceWord(after, name, columnName(column, k));
        }
        return out;
    }

    /* The level of a header band: header[n] is level n - 1, the first header band level 0. */
    static int headerLevel(const std::string& band)
    {
        int n = 0;
        if (sscanf(band.c_str(), "header[%d]", &n) == 1 && n >= 1)
            return n - 1;
        return 0;
    }

    /* Groups a and b have the same keys of the levels down to the level (1 the outermost). */
    bool sameKeyTo(int a, int b, int level) const
    {
        const CrosstabDesc& x = w_.descs[static_cast<size_t>(w_.row_keys + a * w_.value_count)];
        const CrosstabDesc& y = w_.descs[static_cast<size_t>(w_.row_keys + b * w_.value_count)];
        for (int i = 0; i < level && i < static_cast<int>(x.levels.size()); ++i)
            if (x.levels[static_cast<size_t>(i)] != y.levels[static_cast<size_t>(i)])
                return false;
        return true;
    }

    /* The key a header text of the band shows: a header band of level L (1 or more) the key of
     * level L, counted from the outermost; the first header band the deepest key. */
    std::string keyOfBand(const CrosstabDesc& d, const std::string& band) const
    {
        const int level = headerLevel(band);
        if (level >= 1 && level <= static_cast<int>(d.levels.size()))
            return d.levels[static_cast<size_t>(level - 1)];
        return d.key;
    }

    /* An object right of the strip moves past all groups. */
    std::string shifted(const std::string& line, long x) const
    {
        if (strip_.width <= 0 || x < strip_.left + strip_.width || (groups_ <= 1 && subtotals_.empty()))
            return line;
        long by = (groups_ - 1) * strip_.width + offsets_.back();
        /* the template's own subtotals gave way to their copies */
        if (!subtotals_.empty() && x >= sub_right_)
            by -= sub_right_ - sub_left_;
        std::string moved = line;
        setAttr(moved, "x", quoted(x + by));
        return moved;
    }

    RF_INSTANCE* t_;
    const CrosstabWork& w_;
    int groups_ = 0;
    Strip strip_;
    long pixel_ = 1;
    std::vector<std::string> table_; /* the template's column lines */
    std::set<std::string> names_;
    std::vector<Subtotal> subtotals_;
    long sub_left_ = 0, sub_right_ = 0;
    std::vector<long> offsets_; /* per group: the room the subtotals before it take */
    std::map<std::pair<std::string, int>, std::string> total_names_;
};

/* The cell as an item of the column, in the grid's storage; null for a null cell or marker. */
void* itemOf(RF_INSTANCE* grid, int column, const CrosstabCell& cell, uint8_t coltype)
{
    if (cell.null)
        return nullptr;
    switch (family(coltype)) {
    case RF_COLTYPE_NUMBER: {
        if (cell.number == RF_NULL_NUMBER)
            return nullptr;
        /* the number in the column's own form, as SetItem of a double stores it */
        const double value = cell.number;
        switch (coltype) {
        case RF_COLTYPE_LONG: {
            const int32_t n = static_cast<int32_t>(static_cast<int64_t>(value));
            return rfItemValueCopy(grid, column, &n);
        }
        case RF_COLTYPE_ULONG: {
            const uint32_t n = static_cast<uint32_t>(static_cast<int64_t>(value));
            return rfItemValueCopy(grid, column, &n);
        }
        case RF_COLTYPE_REAL: {
            const float f = static_cast<float>(value);
            return rfItemValueCopy(grid, column, &f);
        }
        case RF_COLTYPE_DECIMAL: {
            PSH_DEC dec{};
            ConvDoubleToDecimal(&dec, &value);
            return rfItemValueCopy(grid, column, &dec);
        }
        default:
            return rfItemValueCopy(grid, column, &value);
        }
    }
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_DATETIME:
        if (cell.time.year == PSH_TIME_NO_DATE)
            return nullptr;
        return rfItemValueCopy(grid, column, &cell.time);
    case RF_COLTYPE_TIME:
        if (cell.time.hour == PSH_TIME_NO_TIME)
            return nullptr;
        return rfItemValueCopy(grid, column, &cell.time);
    default:
        return qwstg_strdup(grid->stg, cell.text.c_str(), grid->stg_pool);
    }
}

/* The cells into the rows, the value numbers and the header texts into the columns. */
void populate(RF_INSTANCE* grid, const CrosstabWork& w)
{
    RF_DEFINITION* def = grid->definition;
    const int columns = std::min(static_cast<int>(w.descs.size()), def->column_limit - 1);
    for (int r = 0; r < w.crosstab_rows; ++r)
        for (int c = 1; c <= columns; ++c) {
            const CrosstabDesc& d = w.descs[static_cast<size_t>(c - 1)];
            if (static_cast<size_t>(r) < d.cells.size())
                rfRowStoreItem(grid, r, c,
                               itemOf(grid, c, d.cells[static_cast<size_t>(r)], def->columns[c].coltype));
        }
    for (int c = 1; c <= columns; ++c) {
        RF_COLUMN& col = def->columns[c];
        if (c <= w.row_keys) {
            col.model_index = 0;
            continue;
        }
        const int v = (c - w.row_keys) % w.value_count;
        col.model_index = static_cast<uint16_t>(v == 0 ? w.value_count : v);
        const CrosstabDesc& d = w.descs[static_cast<size_t>(c - 1)];
        const size_t n = d.levels.size();
        auto* headers = static_cast<RF_CROSSTAB_HEADERS*>(qwstg_alc(
            grid->stg, offsetof(RF_CROSSTAB_HEADERS, texts) + sizeof(char*) * (n ? n : 1), grid->stg_pool));
        if (!headers)
            continue;
        headers->count = static_cast<uint16_t>(n);
        for (size_t i = 0; i < n; ++i)
            headers->texts[i] = qwstg_strdup(grid->stg, d.levels[i].c_str(), grid->stg_pool);
        col.crosstab = headers;
    }
}

}  // namespace

void* crosstabItem(RF_INSTANCE* grid, int column, const CrosstabCell& cell)
{
    return itemOf(grid, column, cell, grid->definition->columns[column].coltype);
}

RF_INSTANCE* crosstabTemplate(RF_INSTANCE* grid)
{
    if (grid->previous_grid && rfIsInstance(grid->previous_grid))
        return grid->previous_grid;
    char* syntax = rfSyntaxWrite(grid);
    if (!syntax)
        syntax = rfSyntaxWriteBody(grid);
    if (!syntax)
        return nullptr;
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* templ = rfCompile(syntax, error, grid->session, 0);
    qwstg_fee(grid->stg, syntax);
    grid->previous_grid = templ;
    return templ;
}

char* crosstabSyntax(RF_INSTANCE* templ, const CrosstabWork& w)
{
    char* text = rfSyntaxWrite(templ);
    if (!text)
        text = rfSyntaxWriteBody(templ);
    if (!text)
        return nullptr;
    std::string built = SyntaxBuilder(templ, w).build(text);
    qwstg_fee(templ->stg, text);
    return qwstg_strdup(templ->stg, built.c_str(), templ->stg_pool);
}

int crosstabBuildDynamic(RF_INSTANCE* grid, const CrosstabWork& w)
{
    RF_INSTANCE* templ = crosstabTemplate(grid);
    if (!templ)
        return 1;
    char* syntax = crosstabSyntax(templ, w);
    if (!syntax)
        return 1;
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* built = rfCompile(syntax, error, grid->session, 0);
    qwstg_fee(templ->stg, syntax);
    if (!built)
        return 1;
    if (!crosstabTakeContents(grid, built))
        return 1;
    rfRaiseErrorString(grid, kMsgPopulating);
    populate(grid, w);
    rfRaiseErrorString(grid, kMsgBuilding);
    return 0;
}

bool identifierChar(unsigned char c) { return isalnum(c) || c == '_' || c == '$' || c >= 128; }

std::string replaceWord(const std::string& text, const std::string& name, const std::string& by)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (_strnicmp(text.c_str() + i, name.c_str(), name.size()) == 0 &&
            (i == 0 || !identifierChar(static_cast<unsigned char>(text[i - 1]))) &&
            (i + name.size() >= text.size() ||
             !identifierChar(static_cast<unsigned char>(text[i + name.size()])))) {
            out += by;
            i += name.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace qw::grid::authoring
