// Regular expressions: the compiler that writes a pattern's atoms into the caller's buffer and the
// iterative backtracking matcher, both written once over the character unit (8-bit or 16-bit).
// Relies on the process heap for the matcher's backtrack stack and its table of failed states.
#include "foundation/foundation.h"
#include "foundation/services.h"

#include <cstdint>
#include <cstring>

namespace {

// Compiled image, all numbers little-endian:
//   header: 'R' 'X', unit width (1 or 2), flags, atom count (u32), image length (u32)
//   atoms:  kind (u8), minimum (u8), maximum (u8, kUnbounded for no limit), then
//           kLiteral: one unit; kAny: nothing; kSet/kNotSet: range count (u16), then ranges {lo, hi}
constexpr unsigned char kMagic0 = 'R', kMagic1 = 'X';
constexpr size_t kHeaderSize = 12;
constexpr unsigned char kAnchorStart = 1, kAnchorEnd = 2;
constexpr unsigned char kUnbounded = 0xFF;

enum AtomKind : unsigned char { kLiteral = 1, kAny = 2, kSet = 3, kNotSet = 4 };

struct Quantifier {
    char c;
    unsigned char min, max;
};
constexpr Quantifier kQuantifiers[] = {{'*', 0, kUnbounded}, {'+', 1, kUnbounded}, {'?', 0, 1}};

const Quantifier* quantifier_of(unsigned c)
{
    for (const Quantifier& q : kQuantifiers) {
        if (c == (unsigned char)q.c)
            return &q;
    }
    return nullptr;
}

template <typename Unit>
size_t unit_length(const Unit* s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

// Writes the image, or only measures it when out is null. Answers the image length, or 0 for a
// bad pattern.
template <typename Unit>
size_t compile(const Unit* pat, unsigned char* out)
{
    size_t n = unit_length(pat);
    size_t at = kHeaderSize;
    uint32_t atoms = 0;
    unsigned char flags = 0;
    auto put8 = [&](unsigned v) {
        if (out)
            out[at] = (unsigned char)v;
        ++at;
    };
    auto put_unit = [&](unsigned v) {
        put8(v & 0xFF);
        if (sizeof(Unit) == 2)
            put8((v >> 8) & 0xFF);
    };
    size_t i = 0;
    if (n > 0 && pat[0] == '^') {
        flags |= kAnchorStart;
        i = 1;
    }
    size_t end = n;
    // A final "$" anchors unless it is escaped (an odd run of backslashes before it).
    if (end > i && pat[end - 1] == '$') {
        size_t slashes = 0;
        while (end - 1 - slashes > i && pat[end - 2 - slashes] == '\\')
            ++slashes;
        if (slashes % 2 == 0) {
            flags |= kAnchorEnd;
            --end;
        }
    }
    bool can_repeat = false;  // an atom stands before, without a quantifier yet
    size_t last_atom = 0;     // where the last atom's bytes start
    while (i < end) {
        unsigned c = pat[i];
        if (const Quantifier* q = quantifier_of(c)) {
            if (!can_repeat)
                return 0;
            if (out) {
                out[last_atom + 1] = q->min;
                out[last_atom + 2] = q->max;
            }
            can_repeat = false;
            ++i;
            continue;
        }
        last_atom = at;
        ++atoms;
        if (c == '.') {
            put8(kAny), put8(1), put8(1);
            ++i;
        } else if (c == '\\') {
            if (i + 1 >= end)
                return 0;
            put8(kLiteral), put8(1), put8(1), put_unit(pat[i + 1]);
            i += 2;
        } else if (c == '[') {
            size_t j = i + 1;
            bool negate = j < end && pat[j] == '^';
            if (negate)
                ++j;
            put8(negate ? kNotSet : kSet), put8(1), put8(1);
            size_t count_at = at;
            put8(0), put8(0);
            unsigned ranges = 0;
            bool first = true;
            for (;;) {
                if (j >= end)
                    return 0;  // unclosed set
                unsigned lo = pat[j];
                if (lo == ']' && !first)
                    break;
                first = false;
                if (lo == '\\') {
                    if (j + 1 >= end)
                        return 0;
                    lo = pat[++j];
                }
                ++j;
                unsigned hi = lo;
                if (j + 1 < end && pat[j] == '-' && pat[j + 1] != ']') {
                    hi = pat[j + 1];
                    j += 2;
                    if (hi == '\\') {
                        if (j >= end)
                            return 0;
                        hi = pat[j++];
                    }
                    if (hi < lo)
                        return 0;
                }
                if (ranges == 0xFFFF)
                    return 0;
                put_unit(lo), put_unit(hi);
                ++ranges;
            }
            if (out) {
                out[count_at] = (unsigned char)(ranges & 0xFF);
                out[count_at + 1] = (unsigned char)(ranges >> 8);
            }
            i = j + 1;
        } else {
            put8(kLiteral), put8(1), put8(1), put_unit(c);
            ++i;
        }
        can_repeat = true;
    }
    if (out) {
        out[0] = kMagic0;
        out[1] = kMagic1;
        out[2] = (unsigned char)sizeof(Unit);
        out[3] = flags;
        memcpy(out + 4, &atoms, 4);
        uint32_t length = (uint32_t)at;
        memcpy(out + 8, &length, 4);
    }
    return at;
}

template <typename Unit>
int compile_into(void* buffer, const Unit* pattern, long length)
{
    if (!buffer || !pattern)
        return SHREGEXPR_BAD_ARGUMENT;
    size_t need = compile(pattern, static_cast<unsigned char*>(nullptr));
    if (need == 0)
        return SHREGEXPR_BAD_PATTERN;
    if (length < 0 || (size_t)length < need)
        return SHREGEXPR_TOO_SMALL;
    compile(pattern, static_cast<unsigned char*>(buffer));
    return SHREGEXPR_OK;
}

// One atom as the matcher sees it.
struct Atom {
    unsigned char kind, min, max;
    unsigned literal;
    const unsigned char* ranges;  // count pairs of units
    unsigned count;
    bool measured;                // the matcher's last measured run (see Matcher::run_length)
    size_t run_from, run_to;
};

template <typename Unit>
unsigned read_unit(const unsigned char* p)
{
    return sizeof(Unit) == 2 ? (unsigned)(p[0] | (p[1] << 8)) : p[0];
}

template <typename Unit>
bool atom_accepts(const Atom& a, unsigned c)
{
    switch (a.kind) {
    case kLiteral:
        return c == a.literal;
    case kAny:
        return true;
    default: {
        bool in = false;
        for (unsigned r = 0; r < a.count && !in; ++r) {
            const unsigned char* p = a.ranges + r * 2 * sizeof(Unit);
            in = c >= read_unit<Unit>(p) && c <= read_unit<Unit>(p + sizeof(Unit));
        }
        return a.kind == kSet ? in : !in;
    }
    }
}

template <typename Unit>
class Matcher {
public:
    Matcher(const Unit* text, const unsigned char* image) : text_(text), image_(image) {}
    ~Matcher()
    {
        QwHeap_free(atoms_);
        QwHeap_free(frames_);
        QwHeap_free(failed_);
    }

    // The number of matches, following the rules of the header.
    int count()
    {
        if (!load())
            return 0;
        int found = 0;
        size_t previous_end = (size_t)-1;
        size_t start = 0;
        while (start <= length_) {
            size_t end;
            if (!match_at(start, &end))
                break;  // no further match, or the step limit was reached
            if (end == (size_t)-1) {
                if (anchored_start_)
                    break;
                ++start;
                continue;
            }
            if (!(end == start && start == previous_end))
                ++found;
            previous_end = end;
            if (anchored_start_)
                break;
            start = end > start ? end : start + 1;
        }
        return found;
    }

private:
    struct Frame {
        size_t atom, from, taken;
    };

    bool load()
    {
        if (image_[0] != kMagic0 || image_[1] != kMagic1 || image_[2] != sizeof(Unit))
            return false;
        anchored_start_ = (image_[3] & kAnchorStart) != 0;
        anchored_end_ = (image_[3] & kAnchorEnd) != 0;
        uint32_t atoms;
        memcpy(&atoms, image_ + 4, 4);
        natoms_ = atoms;
        length_ = unit_length(text_);
        atoms_ = static_cast<Atom*>(QwHeap_malloc((natoms_ + 1) * sizeof(Atom)));
        frames_ = static_cast<Frame*>(QwHeap_malloc((natoms_ + 1) * sizeof(Frame)));
        if (!atoms_ || !frames_)
            return false;
        const unsigned char* p = image_ + kHeaderSize;
        for (size_t i = 0; i < natoms_; ++i) {
            Atom& a = atoms_[i];
            a.kind = p[0];
            a.min = p[1];
            a.max = p[2];
            p += 3;
            a.literal = 0;
            a.ranges = nullptr;
            a.count = 0;
            a.measured = false;
            a.run_from = a.run_to = 0;
            if (a.kind == kLiteral) {
                a.literal = read_unit<Unit>(p);
                p += sizeof(Unit);
            } else if (a.kind == kSet || a.kind == kNotSet) {
                a.count = p[0] | (p[1] << 8);
                a.ranges = p + 2;
                p += 2 + a.count * 2 * sizeof(Unit);
            }
        }
        // The table of (atom, position) states known to fail; without room for it the step limit
        // alone bounds the work.
        constexpr size_t kMaxFailedBits = (size_t)32 << 20;
        size_t rows = natoms_ + 1, cols = length_ + 1;
        if (cols <= kMaxFailedBits / rows) {
            failed_ = static_cast<unsigned char*>(QwHeap_calloc((rows * cols + 7) / 8, 1));
            columns_ = cols;
        }
        return true;
    }

    // How many units from pos the atom accepts one after another. Each atom keeps the last run it
    // measured, [run_from, run_to) with run_to not accepted (or the end), so that the positions
    // visited while backtracking cost only the units not measured before.
    size_t run_length(size_t atom, size_t pos)
    {
        Atom& a = atoms_[atom];
        if (a.measured && pos >= a.run_from && pos <= a.run_to)
            return a.run_to - pos;
        size_t q = pos;
        size_t stop = a.measured && pos < a.run_from ? a.run_from : length_;
        while (q < stop && atom_accepts<Unit>(a, text_[q]))
            ++q;
        steps_ += (long)(q - pos);
        if (!(q == stop && stop == a.run_from && a.measured))
            a.run_to = q;  // a new run; else the known run is only extended to the left
        a.run_from = pos;
        a.measured = true;
        return a.run_to - pos;
    }

    bool known_failed(size_t atom, size_t pos) const
    {
        if (!failed_)
            return false;
        size_t bit = atom * columns_ + pos;
        return (failed_[bit / 8] >> (bit % 8)) & 1;
    }

    void mark_failed(size_t atom, size_t pos)
    {
        if (!failed_)
            return;
        size_t bit = atom * columns_ + pos;
        failed_[bit / 8] |= (unsigned char)(1 << (bit % 8));
    }

    // Tries a match starting at start. False when the step limit stops the search; otherwise
    // *end is the end of the match, or (size_t)-1 when there is none at this start.
    bool match_at(size_t start, size_t* end)
    {
        size_t depth = 0;
        size_t atom = 0, pos = start;
        for (;;) {
            if (++steps_ > SHREGEXPR_STEP_LIMIT)
                return false;
            bool forward = false;
            if (atom == natoms_) {
                if (!anchored_end_ || pos == length_) {
                    *end = pos;
                    return true;
                }
            } else if (!known_failed(atom, pos)) {
                const Atom& a = atoms_[atom];
                size_t taken = run_length(atom, pos);
                if (a.max != kUnbounded && taken > a.max)
                    taken = a.max;
                if (taken >= a.min) {
                    frames_[depth++] = Frame{atom, pos, taken};
                    atom += 1;
                    pos += taken;
                    forward = true;
                } else {
                    mark_failed(atom, pos);
                }
            }
            if (forward)
                continue;
            // Backtrack: give the innermost repetition one unit less, or drop it.
            for (;;) {
                if (depth == 0) {
                    *end = (size_t)-1;
                    return true;
                }
                Frame& f = frames_[depth - 1];
                if (f.taken > atoms_[f.atom].min) {
                    --f.taken;
                    atom = f.atom + 1;
                    pos = f.from + f.taken;
                    break;
                }
                mark_failed(f.atom, f.from);
                --depth;
            }
        }
    }

    const Unit* text_;
    const unsigned char* image_;
    bool anchored_start_ = false, anchored_end_ = false;
    size_t natoms_ = 0, length_ = 0, columns_ = 0;
    long steps_ = 0;
    Atom* atoms_ = nullptr;
    Frame* frames_ = nullptr;
    unsigned char* failed_ = nullptr;
};

template <typename Unit>
int match(const Unit* text, const void* compiled)
{
    if (!text || !compiled)
        return 0;
    Matcher<Unit> m(text, static_cast<const unsigned char*>(compiled));
    return m.count();
}

}  // namespace

QW_EXTERN_C int QWAPI shregExprCmpl(void* buffer, const char* pattern, long length)
{
    try {
        return compile_into(buffer, reinterpret_cast<const unsigned char*>(pattern), length);
    } catch (...) {
        return SHREGEXPR_BAD_ARGUMENT;
    }
}

QW_EXTERN_C int QWAPI shregExprMatch(const char* text, const void* compiled)
{
    try {
        return match(reinterpret_cast<const unsigned char*>(text), compiled);
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C int QWAPI shregExprCmplW(void* buffer, const unsigned short* pattern, long length)
{
    try {
        return compile_into(buffer, pattern, length);
    } catch (...) {
        return SHREGEXPR_BAD_ARGUMENT;
    }
}

QW_EXTERN_C int QWAPI shregExprMatchW(const unsigned short* text, const void* compiled)
{
    try {
        return match(text, compiled);
    } catch (...) {
        return 0;
    }
}
