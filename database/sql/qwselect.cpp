/* The structured select descriptor QWSELECT(...) to SQL text for the session's DBMS, and its
 * retrieval-argument declarations. The descriptor is read with the runtime's tokenizer; the
 * driver says how identifiers are delimited (172, 19), whether tables are qualified (239), and
 * how outer joins are written (207 ANSI joins in the FROM clause, 272 the OUTER keyword, 84 the
 * join text). Any descriptor error gives back a copy of the text with status 140. */
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "database/dbi/messages.h"
#include "database/sql/sql.h"
#include "foundation/services.h"

namespace {

/* The keyword tables, each sorted, with the codes as stored. */
struct Keyword {
    // Keyword text, compared without regard to case. Entries must stay in case-insensitive
    // alphabetical order, because lookup() halves the table and would miss a misplaced word.
    const char* name;
    // The value callers switch on or use as an array index. It is independent of the entry's place
    // in the table.
    int code;
};
// The codes select the case in Converter::body(). VERSION stands before WHERE because the order
// follows the names, although its code 8 is larger than 7.
constexpr Keyword kBody[] = {{"COLUMN", 0}, {"COMPUTE", 1}, {"DISTINCT", 2}, {"GROUP", 3}, {"HAVING", 4},
                             {"JOIN", 5},   {"TABLE", 6},   {"VERSION", 8},  {"WHERE", 7}};
constexpr Keyword kTail[] = {{"ARG", 0}, {"ORDER", 1}, {"UNION", 2}};
constexpr Keyword kTableKeys[] = {{"ALIAS", 1}, {"HOLDLOCK", 2}, {"NAME", 0}};
constexpr Keyword kNameKeys[] = {{"NAME", 0}};
constexpr Keyword kGroupKeys[] = {{"ALL", 0}, {"NAME", 1}};
// These codes index the four-element arrays v and has in having(), so a new key needs larger
// arrays there.
constexpr Keyword kHavingKeys[] = {{"EXP1", 0}, {"EXP2", 1}, {"LOGIC", 2}, {"OP", 3}};
// These codes index has[5] in join() and pick the string that receives the value.
constexpr Keyword kJoinKeys[] = {{"LEFT", 0}, {"OP", 2}, {"OUTER1", 3}, {"OUTER2", 4}, {"RIGHT", 1}};
constexpr Keyword kOrderKeys[] = {{"ASC", 1}, {"NAME", 0}};
constexpr Keyword kWhereKeys[] = {{"EXP1", 0}, {"EXP2", 1}, {"LOGIC", 3}, {"NEST", 4}, {"OP", 2}};
constexpr Keyword kArgKeys[] = {{"NAME", 0}, {"TYPE", 1}};
constexpr Keyword kFlags[] = {{"FALSE", 0}, {"NO", 0}, {"TRUE", 1}, {"YES", 1}};
// The code found here is stored as the last byte of an argument entry by DBI_QWToArgs.
constexpr Keyword kArgTypes[] = {{"date", 7},       {"datelist", 8},   {"datetime", 5}, {"datetimelist", 6},
                                 {"number", 1},     {"numberlist", 2}, {"string", 3},   {"stringlist", 4},
                                 {"time", 9},       {"timelist", 10}};

// Binary search over the half-open range [low, high). For "union" in kTail, low 0 and high 3 give
// mid 1, "ORDER", which sorts lower; low becomes 2 and the next probe returns code 2. A word that
// is not in the table gives -1.
template <size_t N>
int lookup(const Keyword (&table)[N], const char* word)
{
    size_t low = 0, high = N;
    while (low < high) {
        size_t mid = (low + high) / 2;
        int order = _stricmp(word, table[mid].name);
        if (order == 0)
            return table[mid].code;
        if (order < 0)
            high = mid;
        else
            low = mid + 1;
    }
    return -1;
}

// Message numbers passed to DBI_LoadString. Being a separate type, they select the emit() overload
// that loads the text.
enum Text { kDot = 141, kComma = 142, kGap = 143, kGroupBy = 144, kAll = 145, kAsc = 146, kWhere = 147,
            kOrderBy = 148, kDesc = 149, kDistinct = 150, kUnion = 151, kSelect = 152, kFrom = 153,
            kOpen = 155, kClose = 156, kAnd = 157, kHaving = 159, kHoldlock = 160 };

// Thrown on a descriptor error from any nesting depth and caught in DBI_QWToSQL, which then
// discards the partial output.
struct Failure {};

struct TableRecord {
    std::string name, alias;
    // joined is set when an ANSI join names the table, so that write_back_from() does not list it
    // a second time after the commas.
    bool joined = false, holdlock = false;
};

// Marks seven blanks reserved in front of a table in the FROM clause, where join() can later write
// OUTER. It is used just for drivers with the OUTER keyword.
struct Placeholder {
    // The alias if the table has one, otherwise its name: the prefix its columns are expected to
    // carry in a JOIN entry.
    std::string table;
    // Offset from the start of the FROM clause, not of the whole text, so it also fits kept_from_
    // once the clause has been cut out.
    size_t position;
};

/* The output text shared by the nested levels. */
struct Output {
    std::string text;
    // Number of blanks added after a line break. It belongs to the output because nested
    // converters write to the same text.
    size_t indent = 0;
};

// Converts one SELECT. Nested and UNION selects get a converter of their own, sharing the
// tokenizer and output but starting with fresh first_ flags, tables and joins. Text is written
// while tokens are read, so entry order matters; the FROM clause is the one part that can be cut
// out and put back later.
class Converter {
public:
    Converter(DBI_SESSION* s, shtokenizer* tokens, Output& out, bool qualify, bool ansi, bool outer_keyword)
        : s_(s), tokens_(tokens), out_(out), qualify_(qualify), ansi_(ansi), outer_keyword_(outer_keyword)
    {
    }
    // Joins still listed at this point, for instance after a Failure, go back to storage here.
    ~Converter() { free_joins(); }

    /* QWSELECT ( body ) */
    void descriptor()
    {
        word_is("QWSELECT");
        expect(SHTOKEN_LPAREN);
        body();
        expect(SHTOKEN_RPAREN);
        write_back_from();
    }
    /* The tail entries after the body. */
    void tail()
    {
        for (;;) {
            SH_TOKEN* t = shtoken(tokens_, SHTOKEN_NAME);
            if (t == nullptr)
                return;
            int code = lookup(kTail, t->text);
            // The token is released as soon as its code is known, so the throw below cannot leave
            // it behind.
            release(t);
            if (code < 0)
                throw Failure();
            // Reading stops at the first ARG, so ORDER or UNION entries placed after it are not
            // converted.
            if (code == 0)
                return;  // ARG: read by DBI_QWToArgs
            expect(SHTOKEN_LPAREN);
            if (code == 1)
                order();
            else
                union_entry();
            expect(SHTOKEN_RPAREN);
        }
    }
    void finish()
    {
        emit("", 1, true);
    }

private:
    void release(SH_TOKEN* t) { shtoken_release(s_->storage, t); }

    // Requires a token of the given kind next. The callers go on reading after it, so they rely on
    // a successful check consuming the token.
    void expect(int kind)
    {
        if (!shtokenCheck(tokens_, kind))
            throw Failure();
    }
    void word_is(const char* word)
    {
        SH_TOKEN* t = shtoken(tokens_, SHTOKEN_NAME);
        if (t == nullptr)
            throw Failure();
        // The comparison comes before the release because the text belongs to the token.
        bool same = _stricmp(t->text, word) == 0;
        release(t);
        if (!same)
            throw Failure();
    }
    // Reads = and a quoted string. The text is copied into a std::string first, so it outlives the
    // released token.
    std::string text_value()
    {
        expect_equals();
        SH_TOKEN* t = shtoken(tokens_, SHTOKEN_STRING);
        if (t == nullptr)
            throw Failure();
        std::string value = t->text;
        release(t);
        return value;
    }
    // Reads = and an unquoted word: TRUE or YES gives true, FALSE or NO gives false, and another
    // word is a Failure.
    bool flag_value()
    {
        expect_equals();
        SH_TOKEN* t = shtoken(tokens_, SHTOKEN_NAME);
        if (t == nullptr)
            throw Failure();
        int code = lookup(kFlags, t->text);
        release(t);
        if (code < 0)
            throw Failure();
        return code == 1;
    }
    void expect_equals()
    {
        SH_TOKEN* t = shtoken(tokens_, SHTOKEN_OPERATOR);
        if (t == nullptr)
            throw Failure();
        bool equals = strcmp(t->text, "=") == 0;
        release(t);
        if (!equals)
            throw Failure();
    }
    /* The next key of an entry, -1 at its ")". */
    template <size_t N>
    int key(const Keyword (&table)[N])
    {
        // Two endings must be told apart: no name token means the entry is finished and gives -1,
        // while a name missing from the table is an error. The closing parenthesis is left for
        // body() or tail() to check.
        SH_TOKEN* t = shtoken(tokens_, SHTOKEN_NAME);
        if (t == nullptr)
            return -1;
        int code = lookup(table, t->text);
        release(t);
        if (code < 0)
            throw Failure();
        return code;
    }

    /* One emitter step: a text, blanks, and a line break (a blank and the indentation). */
    void emit(const std::string& text, size_t blanks = 0, bool line_break = false)
    {
        out_.text += text;
        out_.text.append(blanks, ' ');
        // The break is made of blanks, not a newline: with indent 0, emit("x", 1, true) appends x
        // and two blanks.
        if (line_break) {
            out_.text += ' ';
            out_.text.append(out_.indent, ' ');
        }
    }
    void emit(Text id, size_t blanks = 0, bool line_break = false)
    {
        char buffer[33];
        // At most 32 characters of the loaded text are used; strncpy may leave the buffer
        // unterminated, so the last byte is set by hand.
        strncpy(buffer, DBI_LoadString(id), sizeof buffer - 1);
        buffer[sizeof buffer - 1] = 0;
        emit(std::string(buffer), blanks, line_break);
    }

    std::string delimit(const std::string& word)
    {
        // Room for doubling each character, two delimiters and the terminator: a five-letter word
        // gets 2 * 5 + 3 = 13 bytes. An empty result means the word is used as it stands.
        std::vector<char> buffer(2 * word.size() + 3, 0);
        DBI_DelimitReservedWord(s_, word.c_str(), buffer.data());
        buffer.back() = 0;
        return buffer[0] != 0 ? std::string(buffer.data()) : word;
    }
    // Splits at dots and keeps empty pieces: "a..b" gives "a", "" and "b". Even an empty name
    // gives one empty part, so the result has at least one element.
    std::vector<std::string> parts(const std::string& name)
    {
        std::vector<std::string> out;
        size_t start = 0;
        for (;;) {
            size_t dot = name.find('.', start);
            out.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
            if (dot == std::string::npos)
                return out;
            start = dot + 1;
        }
    }
    /* A dotted name whose first three parts are plain identifiers for the driver. */
    bool is_expression(const std::string& name)
    {
        // Gives true as soon as one of the first three parts is empty or makes the driver set a
        // status. Callers then copy the name unchanged, since delimiting a function call or a
        // calculation would spoil it.
        std::vector<std::string> p = parts(name);
        for (size_t i = 0; i < p.size() && i < 3; ++i) {
            s_->status = 0;
            s_->arg_ptr = reinterpret_cast<uintptr_t>(p[i].c_str());
            s_->request = DBIREQ_19;
            if (s_->entry != nullptr)
                reinterpret_cast<DBI_ENTRY>(s_->entry)(s_);
            bool refused = s_->status != 0;
            // The refusal is an answer, not an error of the session, so the status is cleared
            // before going on.
            s_->status = 0;
            if (refused || p[i].empty())
                return true;
        }
        return false;
    }
    std::string joined_name(const std::string& name)
    {
        if (is_expression(name))
            return name;
        std::vector<std::string> p = parts(name);
        std::string out;
        for (size_t i = 0; i < p.size() && i < 3; ++i) {
            if (i) out += '.';
            out += delimit(p[i]);
        }
        return out;
    }
    // Writes a column for the select list, GROUP BY or ORDER BY. An expression is copied without a
    // trailing blank; a delimited name gets one.
    void write_column(const std::string& name)
    {
        if (is_expression(name)) {
            emit(name);
            return;
        }
        std::vector<std::string> p = parts(name);
        // With qualify_ set, a three-part name loses its first part: "owner.emp.name" is written
        // as emp and name. Names with another number of parts are written whole.
        size_t first = (p.size() == 3 && qualify_) ? 1 : 0;
        for (size_t i = first; i < p.size(); ++i) {
            if (i > first) emit(kDot);
            emit(delimit(p[i]));
        }
        emit("", 1);
    }
    void write_table(const TableRecord& t)
    {
        // The split is at the first dot, so anything after it, further dots included, is delimited
        // as one word.
        size_t dot = t.name.find('.');
        if (dot != std::string::npos) {
            emit(delimit(t.name.substr(0, dot)));
            emit(kDot);
            emit(delimit(t.name.substr(dot + 1)), 1);
        } else {
            // An undotted name takes its qualifier from the session's connect_b, provided the
            // driver wants one and the value is set.
            if (qualify_ && s_->connect_b != nullptr) {
                emit(delimit(s_->connect_b));
                emit(kDot);
            }
            emit(delimit(t.name), 1);
        }
        if (!t.alias.empty()) emit(delimit(t.alias), 1);
        if (t.holdlock) emit(kHoldlock);
    }

    void body()
    {
        emit(kSelect);
        for (;;) {
            SH_TOKEN* t = shtoken(tokens_, SHTOKEN_NAME);
            if (t == nullptr)
                break;
            int code = lookup(kBody, t->text);
            release(t);
            if (code < 0)
                throw Failure();
            expect(SHTOKEN_LPAREN);
            // Conditions and grouping must follow the FROM clause, so a clause that was cut out is
            // put back first. An ANSI JOIN is the exception: it changes the kept clause, which has
            // to stay out until the joins are collected.
            if (code == 3 || code == 4 || code == 7 || (code == 5 && !ansi_))
                write_back_from();
            // where() may have opened a parenthesis around the WHERE conditions as a group; it
            // must be closed before GROUP BY or HAVING begins. Without either entry, the end of
            // this method closes it.
            if ((code == 3 || code == 4) && where_group_open_) {
                emit(kClose);
                where_group_open_ = false;
            }
            switch (code) {
            case 0: case 1: column(); break;
            case 2: emit(kDistinct); break;
            case 3: group(); break;
            case 4: having(); break;
            case 5: join(); break;
            case 6: table(); break;
            case 7: where(); break;
            case 8: version(); break;
            }
            expect(SHTOKEN_RPAREN);
        }
        write_back_from();
        if (where_group_open_) {
            emit(kClose);
            where_group_open_ = false;
        }
    }

    void table()
    {
        TableRecord t;
        bool has_name = false;
        for (int k; (k = key(kTableKeys)) >= 0;) {
            if (k == 0) { t.name = text_value(); has_name = true; }
            else if (k == 1) t.alias = text_value();
            else t.holdlock = flag_value();
        }
        // The record is kept for join() and write_back_from(), which need the undelimited name and
        // alias.
        tables_.push_back(t);
        if (!has_name)
            throw Failure();
        if (first_table_) {
            emit("", 0, true);
            // The start is noted after the separating blank, so cutting the clause at this
            // position leaves that blank in the output.
            from_start_ = out_.text.size();
            emit(kFrom);
            first_table_ = false;
        } else {
            emit(kComma, 0, true);
            emit(kGap);
        }
        if (outer_keyword_) {
            // The position is taken before the blanks are written and so points at the first of
            // the seven.
            placeholders_.push_back({t.alias.empty() ? t.name : t.alias, out_.text.size() - from_start_});
            emit("       ");
        }
        write_table(t);
    }

    // Takes the FROM clause off the end of the output when a column arrives after a table, since
    // SQL wants the column list first. If the output is 30 characters long and from_start_ is 12,
    // the last 18 move to kept_from_ and the column is written at 12. It does nothing before the
    // first table or when the clause is already out.
    void keep_from()
    {
        if (from_kept_ || first_table_)
            return;
        kept_from_ = out_.text.substr(from_start_);
        out_.text.resize(from_start_);
        from_kept_ = true;
    }
    // Counterpart of keep_from(). It can be called before each clause that must follow FROM,
    // because it returns at once unless a clause is being kept.
    void write_back_from()
    {
        if (!from_kept_)
            return;
        from_kept_ = false;
        // The driver receives the whole list of collected joins in one request and returns their
        // text. join() has already reduced the kept clause to the FROM keyword, so that text can
        // simply be appended.
        if (ansi_pending_) {
            s_->arg_text = reinterpret_cast<char*>(joins_);
            // Cleared first, so a non-zero value afterwards can be taken as the driver's join
            // text.
            s_->answer = 0;
            s_->request = DBIREQ_OUTER_JOIN;
            if (s_->entry != nullptr)
                reinterpret_cast<DBI_ENTRY>(s_->entry)(s_);
            if (s_->answer != 0)
                kept_from_ += reinterpret_cast<const char*>(s_->answer);
            free_joins();
            ansi_pending_ = false;
        }
        emit(kept_from_, 1);
        // Resetting the clause in join() also dropped the tables without a join; they are listed
        // again here, separated by commas.
        if (ansi_used_)
            for (const TableRecord& t : tables_)
                if (!t.joined) {
                    emit(kComma, 0, true);
                    emit(kGap);
                    write_table(t);
                }
    }

    void column()
    {
        std::string name;
        bool has_name = false;
        for (int k; (k = key(kNameKeys)) >= 0;) {
            name = text_value();
            has_name = true;
        }
        if (!has_name)
            throw Failure();
        // This must run before the comma and the name are written; otherwise they would land
        // behind the FROM clause.
        keep_from();
        if (!first_column_) {
            emit(kComma, 0, true);
            emit(kGap);
        }
        first_column_ = false;
        write_column(name);
    }

    // Starts a join condition. where() tests the same first_where_ flag, so the keyword is written
    // once, whichever kind of condition comes first, and later join conditions are linked with
    // AND.
    void where_lead_in()
    {
        if (first_where_) {
            emit("", 0, true);
            emit(kWhere);
            first_where_ = false;
        } else {
            emit(kAnd, 0, true);
            emit(kGap);
        }
    }

    // Gives the table part of a column: "emp.id" gives "emp" and "owner.emp.id" gives "owner.emp".
    // A column without a dot cannot be assigned to a table and is a Failure.
    std::string table_of(const std::string& column)
    {
        size_t first = column.find('.');
        if (first == std::string::npos)
            throw Failure();
        size_t second = column.find('.', first + 1);
        return column.substr(0, second != std::string::npos ? second : first);
    }

    // Handles three forms: a plain join becomes a WHERE condition, an ANSI outer join is collected
    // for the FROM clause, and another outer join is turned by the driver into condition text.
    // LEFT, RIGHT and OP are required in all three.
    void join()
    {
        std::string left, right, op, outer1, outer2;
        bool has[5] = {};
        for (int k; (k = key(kJoinKeys)) >= 0;) {
            std::string v = text_value();
            has[k] = true;
            (k == 0 ? left : k == 1 ? right : k == 2 ? op : k == 3 ? outer1 : outer2) = v;
        }
        if (!has[0] || !has[1] || !has[2])
            throw Failure();
        bool wrote_condition = false;
        if (!has[3] && !has[4]) {
            write_back_from();
            where_lead_in();
            emit(kOpen, 1);
            emit(joined_name(left), 1);
            emit(op, 1);
            emit(joined_name(right), 1);
            emit(kClose, 1);
            wrote_condition = true;
        } else {
            auto* j = static_cast<DBI_JOIN*>(qwstg_alc(s_->storage, sizeof(DBI_JOIN), s_->subpool));
            if (j == nullptr)
                throw Failure();
            // Zeroed because free_join() and the ANSI branch recognise unset texts by null
            // pointers.
            memset(j, 0, sizeof *j);
            auto text = [&](const std::string& v) { return qwstg_strdup(s_->storage, v.c_str(), s_->subpool); };
            j->left_column = text(joined_name(left));
            j->right_column = text(joined_name(right));
            j->op = text(op);
            // When both OUTER1 and OUTER2 are given, OUTER1 wins, here and in the choice of the
            // optional table below.
            j->outer_column = text(joined_name(has[3] ? outer1 : outer2));
            // Working room for the condition text. For "emp.id", "dept.id" and "=" this is 3 * (6
            // + 7 + 1) + 100 = 142 bytes.
            size_t room = 3 * (left.size() + right.size() + op.size()) + 100;
            j->generated = static_cast<char*>(qwstg_alc(s_->storage, room, s_->subpool));
            // Starts as an empty string, so it reads as empty text if the driver writes nothing
            // into it.
            if (j->generated) j->generated[0] = 0;
            // Holds the value of a VERSION entry already read, or 0; a VERSION placed after this
            // JOIN does not reach it.
            j->version = version_;
            if (outer_keyword_) {
                // OUTER goes in front of the table on the other side: with OUTER1 given and RIGHT
                // "dept.id", the table looked up is dept, the part before the last dot.
                const std::string& other = has[3] ? right : left;
                size_t dot = other.rfind('.');
                std::string optional = dot == std::string::npos ? std::string() : other.substr(0, dot);
                for (const Placeholder& p : placeholders_)
                    if (p.table == optional) {
                        std::string& from = from_kept_ ? kept_from_ : out_.text;
                        size_t at = from_kept_ ? p.position : from_start_ + p.position;
                        // The seven blanks must still be there, or other text would be
                        // overwritten. A table already marked no longer has them, so marking it
                        // twice ends in a Failure.
                        if (at + 7 > from.size() || from.compare(at, 7, "       ") != 0)
                            throw Failure();
                        from.replace(at + 2, 5, "OUTER");
                    }
            }
            if (ansi_) {
                std::string left_table = table_of(j->left_column), right_table = table_of(j->right_column);
                for (TableRecord& t : tables_) {
                    // A column prefix may be an alias. For a table emp with alias e and a left
                    // prefix "e", left_table becomes emp and left_correlation becomes e, so the
                    // driver gets both names.
                    if (!t.alias.empty() && t.alias == left_table) {
                        j->left_table = text(t.name);
                        j->left_correlation = text(t.alias);
                        t.joined = true;
                    } else if (!t.alias.empty() && t.alias == right_table) {
                        j->right_table = text(t.name);
                        j->right_correlation = text(t.alias);
                        t.joined = true;
                    }
                    if (t.name == left_table || t.name == right_table)
                        t.joined = true;
                }
                // If no alias matched, the prefix itself is taken as the table name.
                if (!j->left_table) j->left_table = text(left_table);
                if (!j->right_table) j->right_table = text(right_table);
                if (joins_ == nullptr) {
                    joins_ = shlist_new(s_->storage, s_->subpool);
                    // On the first join the kept clause shrinks to the keyword, since the joined
                    // tables come back inside the driver's text.
                    if (from_kept_) kept_from_ = " FROM ";
                }
                shlist_insert(joins_, j);
                ansi_pending_ = ansi_used_ = true;
            } else {
                s_->arg_text = reinterpret_cast<char*>(j);
                s_->request = DBIREQ_OUTER_JOIN;
                if (s_->entry != nullptr)
                    reinterpret_cast<DBI_ENTRY>(s_->entry)(s_);
                write_back_from();
                where_lead_in();
                emit(j->generated ? j->generated : "");
                emit(kClose, 1);
                // This join never entered joins_, so it is freed here and not by free_joins().
                free_join(j);
                wrote_condition = true;
            }
        }
        // Tells the next where() that it has to link its conditions to the join conditions.
        if (wrote_condition && !first_where_)
            join_condition_written_ = true;
    }

    void where()
    {
        bool grouping = false;
        if (first_where_) {
            emit("", 0, true);
            emit(kWhere);
            first_where_ = false;
        } else if (join_condition_written_) {
            emit(kAnd, 0, true);
            emit(kGap);
            join_condition_written_ = false;
            // The WHERE conditions are put in one extra pair of parentheses after a join
            // condition. Without it, an OR between them would bind looser than the AND and let
            // rows past the join: the aim is j AND ((x = 1) or (y = 2)), not j AND (x = 1) or (y =
            // 2).
            grouping = true;
        }
        int balance = 0;
        bool wrapped = false, has_exp2 = false;
        std::string op;
        for (int k; (k = key(kWhereKeys)) >= 0;) {
            if (k == 4) {
                expect_equals();
                nest();
                // The nested select stands in for EXP2, so the parenthesis opened at EXP1 is
                // closed after it.
                if (wrapped) { emit(kClose, 1); wrapped = false; }
                continue;
            }
            std::string v = text_value();
            if (k == 0) {
                // Counts the parentheses in EXP1. "(a" leaves 1, so the expression brings grouping
                // that is closed elsewhere and gets no pair of its own; "f(a)" leaves 0 and is
                // wrapped.
                for (char c : v) balance += c == '(' ? 1 : c == ')' ? -1 : 0;
                if (balance == 0) {
                    if (grouping && !where_group_open_) {
                        emit(kOpen, 1);
                        where_group_open_ = true;
                    }
                    emit(kOpen, 1);
                    wrapped = true;
                }
                const char quote = s_->quote_char ? s_->quote_char : '"';
                size_t first = v.find_first_not_of(' ');
                // For sessions without delimiters, an expression that starts with the quote
                // character loses every such character: "emp"."id" becomes emp.id.
                if (s_->no_delimit && first != std::string::npos && v[first] == quote)
                    v.erase(std::remove(v.begin(), v.end(), quote), v.end());
                emit(v, 1);
                has_exp2 = false;
            } else if (k == 2) {
                op = v;
                emit(v, 1);
            } else if (k == 1) {
                std::string lower = op;
                for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
                // An operator containing "in", in either case, gets its value list in parentheses
                // unless the value already has one: OP "not in" with EXP2 "1, 2" gives ( 1, 2 ).
                // The test uses the operator read so far, so OP has to precede EXP2.
                bool list = !op.empty() && v.find('(') == std::string::npos && lower.find("in") != std::string::npos;
                if (list) emit(kOpen, 1);
                emit(v, 1);
                if (list) emit(kClose, 1);
                if (wrapped) { emit(kClose, 1); wrapped = false; }
                has_exp2 = true;
            } else {
                emit(v, 0, true);
                emit(kGap);
            }
        }
        // A condition made of EXP1 without a right side still needs its parenthesis closed.
        if (wrapped && !has_exp2)
            emit(kClose);
    }

    void nest()
    {
        emit(kOpen);
        size_t line = out_.text.rfind('\n');
        const size_t saved = out_.indent;
        out_.indent = out_.text.size() - (line == std::string::npos ? 0 : line + 1);
        {
            // The inner converter reads on from the same tokens and appends to the same text, but
            // its clause flags and tables are its own, so the outer select's state is untouched.
            // Only descriptor() is run, so the nested select has no ORDER or UNION entries.
            Converter inner(s_, tokens_, out_, qualify_, ansi_, outer_keyword_);
            const size_t inner_indent = out_.indent;
            out_.indent = 0;
            inner.descriptor();
            out_.indent = inner_indent;
        }
        out_.indent = saved;
        emit("", 1);
        emit(kClose);
    }

    void group()
    {
        std::string name;
        bool all = false, has_name = false;
        for (int k; (k = key(kGroupKeys)) >= 0;) {
            if (k == 0) all = flag_value();
            else { name = text_value(); has_name = true; }
        }
        if (!all && !has_name)
            throw Failure();
        // ALL takes precedence: a NAME in the same entry is ignored. group_all_ then keeps the
        // comma away from the next name, so ALL, a, b come out as ALL a, b.
        if (all) {
            if (first_group_) { emit("", 0, true); emit(kGroupBy); first_group_ = false; }
            emit(kAll, 0, true);
            emit(kGap);
            group_all_ = true;
            return;
        }
        if (first_group_) {
            emit("", 0, true);
            emit(kGroupBy);
            first_group_ = false;
        } else if (!group_all_) {
            emit(kComma, 0, true);
            emit(kGap);
        }
        group_all_ = false;
        write_column(name);
    }

    void having()
    {
        std::string v[4];
        bool has[4] = {};
        for (int k; (k = key(kHavingKeys)) >= 0;) {
            v[k] = text_value();
            has[k] = true;
        }
        // EXP1, EXP2 and OP are required; LOGIC is optional and links this condition to the next
        // HAVING entry.
        if (!has[0] || !has[1] || !has[3])
            throw Failure();
        if (first_having_) {
            emit("", 0, true);
            emit(kHaving);
            first_having_ = false;
        }
        size_t first = v[0].find_first_not_of(' ');
        // An EXP1 that opens its own parenthesis is not wrapped again. The npos test comes first
        // so that a blank expression is not indexed.
        bool wrap = first == std::string::npos || v[0][first] != '(';
        if (wrap) emit(kOpen, 1);
        emit(v[0], 1);
        emit(v[3], 1);
        // A subselect as the right side needs parentheses. For an all-blank text the search gives
        // npos, which min() cuts to the length, so the comparison starts at the terminator.
        if (_strnicmp(v[1].c_str() + std::min(v[1].find_first_not_of(' '), v[1].size()), "select", 6) == 0) {
            emit(kOpen, 1);
            emit(v[1], 1);
            emit(kClose, 1);
        } else {
            emit(v[1], 1);
        }
        if (wrap) emit(kClose, 1);
        if (has[2]) {
            emit(v[2], 0, true);
            emit(kGap);
        }
    }

    void version()
    {
        SH_TOKEN* t = shtoken(tokens_, SHTOKEN_INTEGER);
        // The number may be written as an integer or a real; atoi() stops at the point, so 12.5 is
        // kept as 12.
        if (t == nullptr) t = shtoken(tokens_, SHTOKEN_REAL);
        if (t == nullptr)
            throw Failure();
        char text[129];
        strncpy(text, t->text, sizeof text - 1);
        text[sizeof text - 1] = 0;
        version_ = atoi(text);
        release(t);
    }

    void order()
    {
        write_back_from();
        std::string name;
        bool ascending = false, has_name = false;
        for (int k; (k = key(kOrderKeys)) >= 0;) {
            if (k == 0) { name = text_value(); has_name = true; }
            else ascending = flag_value();
        }
        if (!has_name)
            throw Failure();
        if (first_order_) {
            emit("", 0, true);
            emit(kOrderBy);
            first_order_ = false;
        } else {
            emit(kComma, 0, true);
            emit(kGap);
        }
        write_column(name);
        emit(kGap);
        // Without an ASC key the flag stays false and the descending text is written.
        emit(ascending ? kAsc : kDesc);
    }

    void union_entry()
    {
        emit("", 0, true);
        emit(kUnion, 0, true);
        Converter inner(s_, tokens_, out_, qualify_, ansi_, outer_keyword_);
        // tail() is not run on the inner converter, so ORDER entries after the UNION are read by
        // this one and apply behind the combined select.
        inner.descriptor();
    }

    void free_join(DBI_JOIN* j)
    {
        // A text field added to DBI_JOIN must be added to this list as well, or it is not given
        // back to storage.
        char** texts[] = {&j->left_column, &j->right_column, &j->op, &j->outer_column, &j->generated,
                          &j->left_table, &j->right_table, &j->left_correlation, &j->right_correlation};
        for (char** t : texts)
            if (*t) qwstg_fee(s_->storage, *t);
        qwstg_fee(s_->storage, j);
    }
    void free_joins()
    {
        if (joins_ == nullptr)
            return;
        // The joins go first, since the nodes that lead to them disappear with the list.
        for (shlist_node* n = joins_->first; n; n = n->next)
            free_join(static_cast<DBI_JOIN*>(n->data));
        shlist_delete(joins_);
        // Lets the destructor run after write_back_from() without freeing twice, and lets join()
        // start a new list.
        joins_ = nullptr;
    }

    DBI_SESSION* s_;
    shtokenizer* tokens_;
    Output& out_;
    bool qualify_, ansi_, outer_keyword_;
    bool first_column_ = true, first_table_ = true, first_group_ = true, first_having_ = true,
         first_order_ = true, first_where_ = true;
    bool group_all_ = false, join_condition_written_ = false, ansi_pending_ = false, ansi_used_ = false,
         where_group_open_ = false, from_kept_ = false;
    std::string kept_from_;
    size_t from_start_ = 0;
    std::vector<TableRecord> tables_;
    std::vector<Placeholder> placeholders_;
    shlist* joins_ = nullptr;
    int version_ = 0;
};

// Asks the driver for a capability. The answer is zeroed beforehand, so a driver that does not set
// it, or a missing entry point, counts as no; the status is cleared so that an unknown request
// does not look like an error.
uintptr_t ask(DBI_SESSION* s, long request)
{
    s->answer = 0;
    s->request = request;
    if (s->entry != nullptr)
        reinterpret_cast<DBI_ENTRY>(s->entry)(s);
    s->status = 0;
    return s->answer;
}

} // namespace

// Returns 0 on every path; a failed conversion shows in the session's status and message. The
// result is allocated from the caller's storage, while tokens and joins use the session's own.
long QWAPI DBI_QWToSQL(const char* text, qwstg_context* storage, qwstg_subpool* pool, DBI_SESSION* s, char** result)
{
    if (result == nullptr)
        return 0;
    *result = nullptr;
    if (text == nullptr || storage == nullptr)
        return 0;
    // Ordinary SQL needs no conversion, and without a session there is no driver to ask; both get
    // a plain copy.
    if (DBI_DoCompareFirst(text, "select") || s == nullptr) {
        *result = qwstg_strdup(storage, text, pool);
        return 0;
    }
    shtokenizer* tokens = shtokenInit(s->storage, s->subpool, text);
    bool failed = tokens == nullptr;
    Output out;
    if (!failed) {
        try {
            // Only the low 16 bits of this answer count, unlike the two answers after it.
            const bool qualify = (ask(s, DBIREQ_239) & 0xFFFF) != 0;
            const bool ansi = ask(s, DBIREQ_207) != 0;
            const bool outer_keyword = ask(s, DBIREQ_272) != 0;
            Converter converter(s, tokens, out, qualify, ansi, outer_keyword);
            converter.descriptor();
            converter.tail();
            converter.finish();
        } catch (...) {
            failed = true;
        }
        // Runs on both paths, after the converter that holds this pointer has been destroyed at
        // the end of the try block.
        shtokenEnd(tokens);
    }
    if (failed) {
        strncpy(s->message, DBI_LoadString(DBI_MSG_CONVERSION), sizeof s->message - 1);
        s->message[sizeof s->message - 1] = 0;
        s->status = DBI_STATUS_CONVERSION;
        *result = qwstg_strdup(storage, text, pool);
        return 0;
    }
    *result = qwstg_strdup(storage, out.text.c_str(), pool);
    return 0;
}

// Builds an array of argument declarations, or leaves *result null if there are none or one is
// malformed. It starts with two 16-bit numbers, capacity and count, followed by 42-byte entries:
// the name in bytes 0 to 40 with its terminator, the type code in byte 41.
long QWAPI DBI_QWToArgs(char* text, qwstg_context* storage, qwstg_subpool* pool, void** result)
{
    if (result == nullptr)
        return 0;
    *result = nullptr;
    if (text == nullptr || storage == nullptr)
        return 0;
    const char* start = nullptr;
    if (strncmp(text, "QWSELECT", 8) == 0) {
        for (const char* p = text; *p; ++p)
            if (_strnicmp(p, "ARG(", 4) == 0) {
                start = p;
                break;
            }
    } else if (char* mark = strchr(text, 1)) {
        *mark = 0;
        // In other text the declarations follow a character with code 1. That character is
        // overwritten with a terminator, so the caller's text is changed and afterwards ends
        // before the declarations.
        start = mark + 1;
    }
    if (start == nullptr)
        return 0;
    // Entry n starts at 4 + n * 42, so the third one is at byte 88. Capacity grows six entries at
    // a time.
    constexpr size_t kEntry = 42, kHead = 4, kStep = 6;
    unsigned char* array = nullptr;
    uint16_t capacity = 0, count = 0;
    shtokenizer* tokens = shtokenInit(storage, pool, start);
    bool ok = tokens != nullptr;
    while (ok) {
        if (shtokenCheck(tokens, SHTOKEN_END))
            break;
        SH_TOKEN* t = shtoken(tokens, SHTOKEN_NAME);
        ok = t != nullptr && _stricmp(t->text, "ARG") == 0;
        if (t) shtoken_release(storage, t);
        if (!ok || !shtokenCheck(tokens, SHTOKEN_LPAREN)) {
            ok = false;
            break;
        }
        std::string name;
        int type = -1;
        while (ok) {
            SH_TOKEN* k = shtoken(tokens, SHTOKEN_NAME);
            if (k == nullptr)
                break;
            int code = lookup(kArgKeys, k->text);
            shtoken_release(storage, k);
            // The operator is read before the key's code is judged, so both tokens have been
            // released when an unknown key ends the loop.
            SH_TOKEN* eq = shtoken(tokens, SHTOKEN_OPERATOR);
            ok = code >= 0 && eq != nullptr && strcmp(eq->text, "=") == 0;
            if (eq) shtoken_release(storage, eq);
            if (!ok) break;
            if (code == 0) {
                SH_TOKEN* v = shtoken(tokens, SHTOKEN_STRING);
                ok = v != nullptr;
                if (v) { name = v->text; shtoken_release(storage, v); }
            } else {
                SH_TOKEN* v = shtoken(tokens, SHTOKEN_NAME);
                ok = v != nullptr && (type = lookup(kArgTypes, v->text)) >= 0;
                if (v) shtoken_release(storage, v);
            }
        }
        // NAME and TYPE are both required, in either order.
        if (!ok || name.empty() || type < 0 || !shtokenCheck(tokens, SHTOKEN_RPAREN)) {
            ok = false;
            break;
        }
        if (count == capacity) {
            const uint16_t grown = static_cast<uint16_t>(capacity + kStep);
            // The first block takes 4 + 6 * 42 + 4 = 260 bytes. The result goes into a separate
            // pointer, so the old array can still be freed below if this fails.
            auto* bigger = static_cast<unsigned char*>(qwstg_realc(storage, array, kHead + grown * kEntry + 4, pool));
            if (bigger == nullptr) { ok = false; break; }
            array = bigger;
            capacity = grown;
        }
        unsigned char* entry = array + kHead + count * kEntry;
        memset(entry, 0, kEntry);
        // Names are cut to 40 characters; the zeroed byte 40 then remains as the terminator.
        memcpy(entry, name.c_str(), std::min<size_t>(name.size(), 40));
        entry[41] = static_cast<unsigned char>(type);
        ++count;
        // The header is rewritten after each entry, so it matches the contents whenever the loop
        // ends.
        memcpy(array, &capacity, 2);
        memcpy(array + 2, &count, 2);
    }
    if (tokens) shtokenEnd(tokens);
    // One bad declaration discards the whole array, including entries already read, so a caller
    // does not get a partial list.
    if (!ok || count == 0) {
        if (array) qwstg_fee(storage, array);
        return 0;
    }
    *result = array;
    return 0;
}
