// The orders window's scripts: what its menu items, its status line and its close do with the
// grid control dw_orders (w_orders.control[0]) and the status line st_status (w_orders.control[1]).
// Every script reaches them through the global w_orders, so that a menu item's script (whose
// "this" is the item) and the window's own events share them.
#include "demo/orders_scripts.h"

#include "demo/listing.h"
#include "demo/orders_app.h"

namespace qw::demo {

namespace {

// Routines of the grid control by their vtable rows.
enum : unsigned {
    kAcceptText = 204,
    kDescribe = 210,
    kFindGroupChange = 212,
    kGroupCalc = 223,
    kModify = 226,
    kDeletedCount = 247,
    kDeleteRow = 248,
    kFilter = 249,
    kGetItemNumber = 282,
    kGetColumnName = 265,
    kGetItemString = 286,
    kGetRow = 302,
    kInsertRow = 323,
    kModifiedCount = 325,
    kRowCount = 335,
    kSaveAs = 336,
    kScrollToRow = 346,
    kSetFilter = 356,
    kSetItem = 361,
    kSetColumn = 354,
    kSetSort = 371,
    kSort = 382,
    kUpdate = 383,
};
constexpr unsigned kSetFocus = 46;  // of control objects
constexpr uint16_t kStaticTextText = 24;

// The columns a person edits, in the order of their cells.
constexpr const char* kEditedColumns[] = {"order_id", "order_date", "status", "paid", "quantity", "price", "note"};

constexpr const char* kSaveFailed = "The changes could not be saved:\r\n";
constexpr const char* kSaveAsFailed = "The orders could not be saved in that file.";
constexpr const char* kAskSave = "Save the changes to the orders?";
// MessageBox's icons and buttons.
constexpr int kIconStop = 1, kIconQuestion = 3, kButtonsYesNoCancel = 5;
constexpr int kAnswerNo = 2, kAnswerCancel = 3;

std::string control(unsigned item)
{
    return global(kWindowRef) + field("control", kWindowControls) + " SM_PUSH_CONST_ULONG " + std::to_string(item) +
           " 0\n SM_INDEX\n";
}
std::string transaction() { return global(kTransactionRef); }
// <grid>.<routine>(<arguments pushed by `args`>), its result left on the stack.
std::string on_grid(unsigned row, const char* name, const std::string& args = "", unsigned count = 0)
{
    return grid() + args + call_routine(row, name, count);
}
std::string drop() { return op("SM_POP"); }
std::string jump_if(const std::string& compare, const std::string& label)
{
    return op(compare) + " SM_JUMPTRUE " + label + "\n";
}

// if dw_orders.ModifiedCount() + dw_orders.DeletedCount() > 0 goto <label>
std::string if_unsaved(const std::string& label)
{
    return on_grid(kModifiedCount, "modifiedcount") + on_grid(kDeletedCount, "deletedcount") + op("SM_ADD_LONG") +
           push_long(0) + jump_if("SM_GT_LONG", label);
}

}  // namespace

std::string grid() { return control(0); }

std::string show_status(const std::string& prefix)
{
    // st_status.text = String(dw_orders.RowCount()) + " orders" [+ ", unsaved changes"]
    const auto assign = [&](const char* tail) {
        return control(1) + field_lv("text", kStaticTextText, 2) + on_grid(kRowCount, "rowcount") +
               call_system(kRowString, 1) + push_text(tail) + op("SM_CAT_STRING") + op("SM_POP_FREE") +
               op("SM_ASSIGN_STRING", 2);
    };
    return if_unsaved(prefix + "_unsaved") + assign(" orders") + " SM_JUMP " + prefix + "_shown\n" + prefix +
           "_unsaved:\n" + assign(" orders, unsaved changes") + prefix + "_shown:\n";
}

std::string save(const std::string& prefix, const std::string& failed)
{
    // if dw_orders.AcceptText() <> 1 goto failed (the cell's validation said why)
    // if dw_orders.Update() <> 1: rollback; goto failed (the grid showed the database's message)
    // commit; if it failed: MessageBox(...); rollback; goto failed
    return on_grid(kAcceptText, "accepttext") + push_int(1) + jump_if("SM_NE_INT", failed) +
           on_grid(kUpdate, "update") + push_int(1) + jump_if("SM_NE_INT", prefix + "_not_updated") + transaction() +
           op("SM_DBCOMMIT") + transaction() + field("sqlcode", kTransactionSqlCode) + push_long(0) +
           jump_if("SM_NE_LONG", prefix + "_not_committed") + " SM_JUMP " + prefix + "_saved\n" + prefix +
           "_not_committed:\n" + push_text(kTitle) + push_text(kSaveFailed) + transaction() +
           field("sqlerrtext", kTransactionErrorText) + op("SM_CAT_STRING") + op("SM_POP_POP") + push_int(kIconStop) +
           push_int(1) + call_system(kRowMessageBox, 4) + drop() + prefix + "_not_updated:\n" + transaction() +
           op("SM_DBROLLBACK") + " SM_JUMP " + failed + "\n" + prefix + "_saved:\n";
}

// The item's locals (kItemRow, kItemColumn).
std::string item_local(unsigned k) { return op("SM_PUSH_LOCAL_VAR", k); }
std::string set_item_local(unsigned k, const std::string& value, const char* assign)
{
    return op("SM_PUSH_LOCAL_VAR_LV", k) + value + op(assign, 0);
}

// The groups, their sums, the grand total and the graph made anew from the rows as they are now
// (GroupCalc, which puts the current cell back at the top), and the current cell put back:
//     row = dw_orders.GetRow(); column = dw_orders.GetColumnName(); dw_orders.GroupCalc()
//     dw_orders.ScrollToRow(min(row, dw_orders.RowCount())); dw_orders.SetColumn(column)
std::string regroup(const std::string& prefix)
{
    return set_item_local(kItemRow, on_grid(kGetRow, "getrow"), "SM_ASSIGN_LONG") +
           set_item_local(kItemColumn, on_grid(kGetColumnName, "getcolumnname"), "SM_ASSIGN_STRING") +
           on_grid(kGroupCalc, "groupcalc") + drop() + item_local(kItemRow) + on_grid(kRowCount, "rowcount") +
           jump_if("SM_LE_LONG", prefix + "_row_there") +
           set_item_local(kItemRow, on_grid(kRowCount, "rowcount"), "SM_ASSIGN_LONG") + prefix + "_row_there:\n" +
           on_grid(kScrollToRow, "scrolltorow", item_local(kItemRow), 1) + drop() +
           on_grid(kSetColumn, "setcolumn", item_local(kItemColumn), 1) + drop();
}

std::string save_item()
{
    // A save that failed gives the focus back to the grid's current cell, for the correction (the
    // cell the database refused, when its message named the column: dberror()).
    return save("save", "save_failed") + regroup("save") + " SM_JUMP save_done\nsave_failed:\n" +
           on_grid(kSetFocus, "setfocus") + drop() + "save_done:\n" + show_status("status");
}

std::string insert_row_item()
{
    // row = dw_orders.InsertRow(dw_orders.FindGroupChange(dw_orders.GetRow() + 1, 1)): a new row
    // below the current customer's last (before the next customer's first row, or the last row),
    // for the customer of the current row, with the next order number (the grid's computed field
    // next_order_id); the other columns take their initial values. GroupCalc takes it into its
    // customer's group; the cell of its number takes the focus, ready for another number.
    const std::string row = item_local(kItemRow);
    const std::string current = on_grid(kGetRow, "getrow");
    const std::string next_group = on_grid(kFindGroupChange, "findgroupchange",
                                           current + push_long(1) + op("SM_ADD_LONG") + push_int(1), 2);
    return set_item_local(kItemRow, on_grid(kInsertRow, "insertrow", next_group, 1), "SM_ASSIGN_LONG") +
           on_grid(kSetItem, "setitem",
                   row + push_int(1) + grid() + push_long(1) + push_text("next_order_id") +
                       call_double_routine(kGetItemNumber, "getitemnumber", 2) + " SM_CNV_DOUBLE_TO_LONG 1\n",
                   3) +
           drop() +
           on_grid(kSetItem, "setitem",
                   row + push_int(2) + grid() + current + push_int(2) +
                       call_double_routine(kGetItemNumber, "getitemnumber", 2) + " SM_CNV_DOUBLE_TO_LONG 1\n",
                   3) +
           drop() +
           on_grid(kSetItem, "setitem",
                   row + push_int(3) + on_grid(kGetItemString, "getitemstring", current + push_int(3), 2), 3) +
           drop() + on_grid(kGroupCalc, "groupcalc") + drop() + on_grid(kScrollToRow, "scrolltorow", row, 1) +
           drop() + on_grid(kSetColumn, "setcolumn", push_text("order_id"), 1) + drop() +
           on_grid(kSetFocus, "setfocus") + drop() + show_status("status");
}

std::string delete_row_item()
{
    return on_grid(kDeleteRow, "deleterow", push_long(0), 1) + drop() + regroup("delete") + show_status("status");
}

std::string database_error()
{
    // The database refused a row of the primary buffer (the event's buffer, argument 3; its row,
    // argument 4): that row becomes the current row and, when the database's text (argument 1)
    // names one of the columns a person edits, that column the current one, where the save gives
    // the focus back once the grid has shown the message (the event's answer 0).
    //     if buffer = primary!: this.ScrollToRow(row)
    //         if Pos(sqlerrtext, "<column>") > 0: this.SetColumn("<column>") ... (the first column named)
    enum : unsigned { kText = 1, kBuffer = 3, kRow = 4 };
    constexpr int kPrimary = 0;
    std::string code = op("SM_PUSH_LOCAL_VAR", kBuffer) + push_int(kPrimary) +
                       jump_if("SM_NE_INT", "dberror_done") + op("SM_PUSH_THIS") + op("SM_PUSH_LOCAL_VAR", kRow) +
                       call_routine(kScrollToRow, "scrolltorow", 1) + drop();
    int k = 0;
    for (const char* column : kEditedColumns) {
        const std::string next = "dberror_not_" + std::to_string(k++);
        code += op("SM_PUSH_LOCAL_VAR", kText) + push_text(column) + call_system(kRowPos, 2) + push_long(0) +
                jump_if("SM_LE_LONG", next) + op("SM_PUSH_THIS") + push_text(column) +
                call_routine(kSetColumn, "setcolumn", 1) + drop() + " SM_JUMP dberror_done\n" + next + ":\n";
    }
    return code + "dberror_done:\n SM_PUSH_CONST_LONG 0L\n SM_RETURN 1 0\n";
}

std::string sort_item(const std::string& order)
{
    return on_grid(kSetSort, "setsort", push_text(order), 1) + drop() + on_grid(kSort, "sort") + drop() +
           on_grid(kGroupCalc, "groupcalc") + drop() + on_grid(kScrollToRow, "scrolltorow", push_long(1), 1) + drop();
}

std::string filter_item(const std::string& condition)
{
    return on_grid(kSetFilter, "setfilter", push_text(condition), 1) + drop() + on_grid(kFilter, "filter") + drop() +
           on_grid(kGroupCalc, "groupcalc") + drop() + show_status("status");
}

std::string save_as_item(int type)
{
    // if dw_orders.SaveAs("", type, true) = -1: MessageBox(title, <why>, StopSign!)
    // (the save dialog asks for the file; its Cancel answers otherwise and is not reported)
    return on_grid(kSaveAs, "saveas", push_text("") + push_int(type) + " SM_PUSH_CONST_BOOL 1\n", 3) +
           push_int(-1) + jump_if("SM_EQ_INT", "saveas_failed") + " SM_JUMP saveas_done\nsaveas_failed:\n" +
           push_text(kTitle) + push_text(kSaveAsFailed) + push_int(kIconStop) + push_int(1) +
           call_system(kRowMessageBox, 4) + drop() + "saveas_done:\n";
}

std::string print_preview_item()
{
    // the preview on, or off again when it is on
    const std::string on = "rowframe.print.preview=yes", off = "rowframe.print.preview=no";
    return on_grid(kDescribe, "describe", push_text("rowframe.print.preview"), 1) + push_text("yes") +
           " SM_EQ_STRING 0 0\n SM_JUMPTRUE preview_on\n" + on_grid(kModify, "modify", push_text(on), 1) + drop() +
           " SM_JUMP preview_done\npreview_on:\n" + on_grid(kModify, "modify", push_text(off), 1) + drop() +
           "preview_done:\n";
}

std::string close_query()
{
    // Unsaved changes: Save / Discard / Cancel. The event's answer 1 keeps the window open.
    const unsigned answer = 0;  // the event's one local
    const std::string keep_open = " SM_PUSH_CONST_LONG 1L\n SM_RETURN 1 0\n";
    const std::string may_close = " SM_PUSH_CONST_LONG 0L\n SM_RETURN 1 0\n";
    return on_grid(kAcceptText, "accepttext") + drop() + if_unsaved("ask") + may_close + "ask:\n" +
           op("SM_PUSH_LOCAL_VAR_LV", answer) + push_text(kTitle) + push_text(kAskSave) + push_int(kIconQuestion) +
           push_int(kButtonsYesNoCancel) + call_system(kRowMessageBox, 4) + op("SM_ASSIGN_INT", 0) +
           op("SM_PUSH_LOCAL_VAR", answer) + push_int(kAnswerCancel) + jump_if("SM_EQ_INT", "cancel") +
           op("SM_PUSH_LOCAL_VAR", answer) + push_int(kAnswerNo) + jump_if("SM_EQ_INT", "discard") +
           save("close", "cancel") + "discard:\n" + may_close + "cancel:\n" + show_status("status") + keep_open;
}

}  // namespace qw::demo
