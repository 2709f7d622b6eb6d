// What the component library's natives share: reading the routine's arguments, setting its
// result, calling the routines of a data store by their rows of the system data store class,
// the text conversions of the grid's enumerations and of dates and times, and the process's
// context services (trace and transaction votes).
#ifndef QW_WEBGRID_SCRIPT_STORE_CALLS_H
#define QW_WEBGRID_SCRIPT_STORE_CALLS_H

#include <string>
#include <string_view>
#include <vector>

#include "interpreter/interpreter.h"

namespace qw::webgrid::script {

// Routine rows of the system data store class (the first row of each routine's overloads: one
// engine entry serves them all and reads the arguments it was given).
enum StoreRow : unsigned short {
    kClearValues = 88,
    kCreate = 90,
    kDeletedCount = 94,
    kDeleteRow = 95,
    kDescribe = 96,
    kFilter = 97,
    kFilteredCount = 98,
    kFind = 99,
    kFindGroupChange = 100,
    kGetColumn = 118,
    kGetColumnName = 119,
    kGetFormat = 120,
    kGetItemDate = 124,
    kGetItemDateTime = 128,
    kGetItemNumber = 136,
    kGetItemStatus = 140,
    kGetItemString = 142,
    kGetItemFormattedString = 146,
    kGetItemUnformattedString = 150,
    kGetItemTime = 154,
    kGetRow = 159,
    kGetValidate = 169,
    kGetValue = 171,
    kGroupCalc = 173,
    kImportString = 179,
    kInsertRow = 181,
    kModifiedCount = 183,
    kModify = 184,
    kReselectRow = 188,
    kReset = 189,
    kResetUpdate = 191,
    kRetrieve = 192,
    kRowCount = 195,
    kRowsDiscard = 199,
    kSaveAs = 203,
    kSetColumn = 216,
    kSetDetailHeight = 218,
    kSetFilter = 219,
    kSetFormat = 220,
    kSetHTMLAction = 224,
    kSetItem = 225,
    kSetItemStatus = 228,
    kSetPosition = 230,
    kSetRow = 231,
    kSetSort = 232,
    kSetSQLSelect = 234,
    kSetTrans = 236,
    kSetValidate = 238,
    kSetValue = 240,
    kSort = 246,
    kUpdate = 247,
};

// System codes the natives use.
constexpr unsigned short kTransactionClass = 16501;
constexpr unsigned short kBufferEnum = 16560;
constexpr unsigned short kItemStatusEnum = 16401;
constexpr unsigned short kSaveAsEnum = 16458;
// The data store's field that names its grid definition.
constexpr unsigned long kDefinitionField = 1;

// One argument as the routine received it.
struct Value {
    bool null = true;
    unsigned short type = 0;
    std::string text;  // a string
    long number = 0;   // an integer, long or boolean
    double real = 0;   // a double
};
std::vector<Value> read_args(obthis* s, unsigned long count);

// Results: each sets the routine's result and answers 1.
long return_text(obthis* s, const std::string& text, bool null = false);
long return_int(obthis* s, long value, bool null = false);
long return_long(obthis* s, long value, bool null = false);
long return_double(obthis* s, double value, bool null = false);
long return_none(obthis* s);

// An argument node for a data store routine; texts and records are borrowed from the caller.
class Args {
public:
    Args& text(const std::string& t);
    Args& text_or_null(const Value& v);
    Args& number(long v);
    Args& integer(long v);
    Args& flag(long v, bool null = false);
    Args& real(double v);
    Args& enumeration(long v, unsigned short type, bool null);
    Args& time(const PSH_TIME* record, unsigned short type);
    Args& object(OB_RTINST* o, unsigned short type);
    Args& reference(OT_REFPAK* pack, unsigned short type);
    // The routine's own argument again, with its type.
    Args& same(const Value& v);
    std::vector<OT_DATA_NODE>& nodes() { return nodes_; }

private:
    std::vector<OT_DATA_NODE> nodes_;
    std::vector<std::string> texts_;
    std::vector<double> reals_;
};

// The result of a data store routine, read in the form the caller needs.
struct Result {
    OT_DATA_NODE node = {};
    bool ok = false;
    bool null() const { return !ok || ot_node_is_null(&node); }
    long number() const;
    double real() const;
    std::string text() const;
    const PSH_TIME* record() const;
};
Result call(obthis* s, OB_RTINST* store, StoreRow row, Args& args);
Result call(obthis* s, OB_RTINST* store, StoreRow row);
// Frees what a result holds (its text or record).
void drop(obthis* s, Result& r);

// The grid's enumerations by their texts (a null value for any other text).
bool buffer_of(const std::string& text, long* value);
bool item_status_of(const std::string& text, long* value);
bool saveas_of(const std::string& text, long* value);
// The text of an item status, empty (and false) for another value.
bool item_status_text(long value, std::string* text);

// Dates and times: from text as the built-in Date, Time and DateTime read them (false when the
// text does not convert), and to text with a display mask.
bool parse_date(const std::string& text, PSH_TIME* record);
bool parse_time(const std::string& text, PSH_TIME* record);
// A date part and a time part found in one text; a text holding only a date gives that date at
// 12:00 AM; false when neither.
bool parse_datetime(const std::string& text, PSH_TIME* record);
std::string format_time(const PSH_TIME* record, const char* mask);

constexpr const char* kDateMask = "MMMM D, YYYY";
constexpr const char* kDateTimeMask = "MMMM D, YYYY HH:MM:SS";
constexpr const char* kTimeMask = "HH:MM:SS";

// Lower and upper case of 8-bit text, and trimming of blanks.
std::string upper(std::string t);
std::string trim(const std::string& t);

}  // namespace qw::webgrid::script

#endif
