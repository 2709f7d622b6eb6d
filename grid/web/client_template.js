// Client script template of the grid's web generation: named sections, with parts switched on the
// generation's flags and placeholders for the renderer's values (the directives are described with
// the template expander). Placeholders: N client object, R row (0-based), C column (1-based),
// G object name, A action, B body, D and E display and edit formats, S a text, 0 to 4 numbers,
// 5 to 9 truth values.
#s ControlCreation
$N = new HTRF_RowframeClass("$N"#if NOT4GLWEB, document.$N_submitForm, document.$N_submitForm.$N_action, document.$N_submitForm.$N_context#eif);
#ifdef CLIENTSCRIPTABLE
$N.rowCount = $0; $N.deletedCount = $1; $N.filteredCount = $2; $N.modifiedCount = $3;
$N.sortString = "$A"; $N.bStylePositioning = $B;
#endif
$N.b4GLWeb = $D;
#es ControlCreation
#s ControlCompletion
$N.firstRow = $0; $N.lastRow = $1 - 1; $N.bSingleRow = $5; $N.dataForm = document.$N_dataForm;
#es ControlCompletion
#s NSLayerFormCtrl
$N.navLayerForms[$4] = document.layers["$S"].document.forms[0];
#es NSLayerFormCtrl
#s AssignContext
$N.context = "$A";
#es AssignContext
#s RowCreation
$N.rows[$R] = new HTRF_RowClass(#es RowCreation
#s ColumnCreation
$N.cols[$C] = new HTRF_ColumnClass($C,#es ColumnCreation
#s InputEvents
 onFocus="$N.itemGainFocus($R, $C, this, $N.gobs.$G);#if AUTOSELECT $N.selectControlContent(this);#eif" onClick="#if CLIENTEVENTS return $N.itemClicked($R, $C, '$G');#eif" onChange="this.bChanged = true;" onBlur="return $N.itemLoseFocus(this);"#es InputEvents
#s InputEventsEdit
 onFocus="$N.itemGainFocus($R, $C, this, $N.gobs.$G);#if AUTOSELECT $N.selectControlContent(this);#eif" onClick="#if CLIENTEVENTS return $N.itemClicked($R, $C, '$G');#eif" onChange="this.bChanged = true;" onBlur="return $N.itemLoseFocus(this);" onKeyPress="return RF_EditKeyPressed($0);"#es InputEventsEdit
#s InputEventsWithAcceptText
 onFocus="$N.itemGainFocus($R, $C, this, $N.gobs.$G);" onClick="#if CLIENTEVENTS return $N.itemClicked($R, $C, '$G');#eif" onChange="this.bChanged = true; $N.AcceptText();" onBlur="return $N.itemLoseFocus(this);"#es InputEventsWithAcceptText
#s InputEventsRadio
 onFocus="$N.itemGainFocus($R, $C, this, $N.gobs.$G);" onClick="this.bChanged = true; $N.AcceptText();#if CLIENTEVENTS return $N.itemClicked($R, $C, '$G');#eif" onBlur="return $N.itemLoseFocus(this);"#es InputEventsRadio
#s InputEventsCheckbox
 onFocus="$N.itemGainFocus($R, $C, this, $N.gobs.$G);" onClick="$N.setCheckboxValue(this, $S); this.bChanged = true; $N.AcceptText();#if CLIENTEVENTS return $N.itemClicked($R, $C, '$G');#eif" onBlur="return $N.itemLoseFocus(this);"#es InputEventsCheckbox
#s TextEvents
#if CLIENTEVENTS onClick="return $N.itemClicked($R, -1, '$G');"#eif#es TextEvents
#s AnchorEvents
#if CLIENTEVENTS onClick="return $N.itemClicked($R, -1, '$G');"#eif#es AnchorEvents
#s ImgEvents
#if CLIENTEVENTS onClick="return $N.itemClicked($R, -1, '$G');"#eif#es ImgEvents
#s ButtonEvents
 onClick="$N.buttonPress('$A', $R, '$G');#if INPUTFORM $N.restoreFocus();#eif return false;"#es ButtonEvents
#s ImageButtonEvents
 onClick="$N.buttonPress('$A', $R, '$G');#if INPUTFORM $N.restoreFocus(); return false;#eif"#es ImageButtonEvents
#s ComputeEvents
#if CLIENTEVENTS onClick="return $N.itemClicked($R, -1, '$G');"#eif onFocus="this.blur();"#es ComputeEvents
#s RegionEvents
#if CLIENTEVENTS onClick="return $N.itemClicked($R, -1, '$G');"#eif#es RegionEvents
#s DependentCompute
$N.cols[$C].addDepend(new HTRF_DependCompute($N.gobs.$G));
#es DependentCompute
#s DependentColumn
$N.cols[$C].addDepend(new HTRF_DependColumn($N.gobs.$G));
#es DependentColumn
#s DefineColumnGob
$N.gobs.$G = new HTRF_ColumnGob("$G", $C, $0, $1, $5, $6, $7, $S, $D, $E, $N.cols[$C]);
#es DefineColumnGob
#s ColumnClassDisplayAndDataValues
$N.cols[$C].displayValue[$0] = $D; $N.cols[$C].dataValue[$0] = $E;
#es ColumnClassDisplayAndDataValues
#s CodeTableFunctions
$N.gobs.$G.formatFunc = RF_ShowCodeTableDisplayValue; $N.gobs.$G.formatKinds = "CodeTable";
$N.cols[$C].typeValidationFunc = $D;
#es CodeTableFunctions
#s RF_ShowCodeTableDisplayValue
function RF_ShowCodeTableDisplayValue(value, format, column)
{
    if (value == null)
        return "";
    for (var i = 0; i < column.dataValue.length; i++)
        if (column.dataValue[i] == value)
            return column.displayValue[i];
    return value;
}
#es RF_ShowCodeTableDisplayValue
#s DefineComputeGob
$N.gobs.$G = new HTRF_ComputeGob("$G", $1, $B, $S, $D);
#es DefineComputeGob
#s ExprFunction
function $S(exprCtx)
{
    var result;
    $B
    return result;
}
#es ExprFunction
#s IntlDateFormats
var RF_shortDateFormat = "$A";
var RF_longDateFormat = "$B";
var RF_timeFormat = "$D";
#es IntlDateFormats
#s IntlNumberFormats
var RF_posCurrencyFormat = "$A";
var RF_negCurrencyFormat = "$B";
var RF_decimalChar = "$D";
var RF_thousandsChar = "$E";
#es IntlNumberFormats
#s RF_LeftTrim
function RF_LeftTrim(s) { return s == null ? null : String(s).replace(/^\s+/, ""); }
#es RF_LeftTrim
#s RF_RightTrim
function RF_RightTrim(s) { return s == null ? null : String(s).replace(/\s+$$/, ""); }
#es RF_RightTrim
#s RF_Fact
function RF_Fact(n) { var r = 1; for (var i = 2; i <= n; i++) r *= i; return r; }
#es RF_Fact
#s RF_LogTen
function RF_LogTen(n) { return Math.log(n) / Math.LN10; }
#es RF_LogTen
#s RF_Sign
function RF_Sign(n) { return n > 0 ? 1 : n < 0 ? -1 : 0; }
#es RF_Sign
#s RF_Truncate
function RF_Truncate(n, d) { var f = Math.pow(10, d); return (n < 0 ? Math.ceil(n * f) : Math.floor(n * f)) / f; }
#es RF_Truncate
#s RF_Between
function RF_Between(v, a, b) { return v >= a && v <= b; }
#es RF_Between
#s RF_BetweenByFunc
function RF_BetweenByFunc(v, a, b, cmp) { return cmp(v, a) >= 0 && cmp(v, b) <= 0; }
#es RF_BetweenByFunc
#s RF_InByFunc
function RF_InByFunc(v, list, cmp) { for (var i = 0; i < list.length; i++) if (cmp(v, list[i]) == 0) return true; return false; }
#es RF_InByFunc
#s RF_In
function RF_In(v, list) { for (var i = 0; i < list.length; i++) if (v == list[i]) return true; return false; }
#es RF_In
#s RF_Fill
function RF_Fill(s, n) { var r = ""; if (s == null || s == "") return ""; while (r.length < n) r += s; return r.substring(0, n); }
#es RF_Fill
#s RF_Mid
function RF_Mid(s, start, n) { return s == null ? null : (n == null ? String(s).substr(start - 1) : String(s).substr(start - 1, n)); }
#es RF_Mid
#s RF_Replace
function RF_Replace(s, start, n, t) { s = String(s); return s.substring(0, start - 1) + t + s.substring(start - 1 + n); }
#es RF_Replace
#s RF_Right
function RF_Right(s, n) { s = String(s); return n >= s.length ? s : s.substring(s.length - n); }
#es RF_Right
#s RF_Space
function RF_Space(n) { var r = ""; while (r.length < n) r += " "; return r; }
#es RF_Space
#s RF_WordCap
function RF_WordCap(s) { return String(s).toLowerCase().replace(/(^|[^A-Za-z0-9])([a-z])/g, function (m, a, b) { return a + b.toUpperCase(); }); }
#es RF_WordCap
#s DatetimeManagement
var RF_bDateProcessing = true;
var RF_daysInMonth = new Array(31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31);
function RF_IsLeapYear(y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
function RF_DaysIn(y, m) { return m == 1 && RF_IsLeapYear(y) ? 29 : RF_daysInMonth[m]; }
function RF_Pad(n, w) { var s = String(n); while (s.length < w) s = "0" + s; return s; }
// Dates carry the year minus 1900 and the month minus 1, as the server writes them.
function RF_DateClass(year, month, day) { this.year = year; this.month = month; this.day = day; }
RF_DateClass.prototype.toString = function () { return RF_Pad(this.year + 1900, 4) + "-" + RF_Pad(this.month + 1, 2) + "-" + RF_Pad(this.day, 2); };
RF_DateClass.prototype.dayNumber = function () { return Date.UTC(this.year + 1900, this.month, this.day) / 86400000; };
function RF_TimeClass(hour, minute, second, usec) { this.hour = hour; this.minute = minute; this.second = second; this.usec = usec ? usec : 0; }
RF_TimeClass.prototype.toString = function () { return RF_Pad(this.hour, 2) + ":" + RF_Pad(this.minute, 2) + ":" + RF_Pad(this.second, 2); };
RF_TimeClass.prototype.seconds = function () { return this.hour * 3600 + this.minute * 60 + this.second; };
function RF_DatetimeClass(year, month, day, hour, minute, second, usec)
{
    this.date = new RF_DateClass(year, month, day);
    this.time = new RF_TimeClass(hour, minute, second, usec);
}
RF_DatetimeClass.prototype.toString = function () { return this.date.toString() + " " + this.time.toString(); };
function RF_DateParse(text)
{
    var m = /^\s*(\d{4})[-\/.](\d{1,2})[-\/.](\d{1,2})\s*$$/.exec(text);
    if (!m) {
        var n = /^\s*(\d{1,2})[-\/.](\d{1,2})[-\/.](\d{2,4})\s*$$/.exec(text);
        if (!n)
            return null;
        var y = Number(n[3]);
        if (y < 100)
            y += y < 50 ? 2000 : 1900;
        m = new Array("", String(y), n[1], n[2]);
    }
    var year = Number(m[1]), month = Number(m[2]) - 1, day = Number(m[3]);
    if (month < 0 || month > 11 || day < 1 || day > RF_DaysIn(year, month))
        return null;
    return new RF_DateClass(year - 1900, month, day);
}
function RF_TimeParse(text)
{
    var m = /^\s*(\d{1,2}):(\d{2})(?::(\d{2})(?:[.:](\d{1,6}))?)?\s*$$/.exec(text);
    if (!m)
        return null;
    var h = Number(m[1]), mi = Number(m[2]), s = m[3] ? Number(m[3]) : 0;
    if (h > 23 || mi > 59 || s > 59)
        return null;
    return new RF_TimeClass(h, mi, s, m[4] ? Number((m[4] + "00000").substring(0, 6)) : 0);
}
function RF_DatetimeParse(text)
{
    var parts = String(text).replace(/^\s+|\s+$$/g, "").split(/\s+/);
    var d = RF_DateParse(parts[0]);
    if (!d)
        return null;
    var t = parts.length > 1 ? RF_TimeParse(parts[1]) : new RF_TimeClass(0, 0, 0, 0);
    return t ? new RF_DatetimeClass(d.year, d.month, d.day, t.hour, t.minute, t.second, t.usec) : null;
}
function RF_IsDate(text) { return RF_DateParse(text) != null; }
function RF_IsTime(text) { return RF_TimeParse(text) != null; }
function RF_IsDatetime(text) { return RF_DatetimeParse(text) != null; }
function RF_Now() { var n = new Date(); return new RF_TimeClass(n.getHours(), n.getMinutes(), n.getSeconds(), n.getMilliseconds() * 1000); }
function RF_Today() { var n = new Date(); return new RF_DateClass(n.getFullYear() - 1900, n.getMonth(), n.getDate()); }
#es DatetimeManagement
#s RF_DaysAfter
function RF_DaysAfter(a, b) { return b.dayNumber() - a.dayNumber(); }
#es RF_DaysAfter
#s RF_SecondsAfter
function RF_SecondsAfter(a, b) { return b.seconds() - a.seconds(); }
#es RF_SecondsAfter
#s RF_DatetimeToDate
function RF_DatetimeToDate(dt) { return dt.date; }
#es RF_DatetimeToDate
#s RF_DatetimeToTime
function RF_DatetimeToTime(dt) { return dt.time; }
#es RF_DatetimeToTime
#s RF_RelativeDate
function RF_RelativeDate(d, n)
{
    var t = new Date(Date.UTC(d.year + 1900, d.month, d.day) + n * 86400000);
    return new RF_DateClass(t.getUTCFullYear() - 1900, t.getUTCMonth(), t.getUTCDate());
}
#es RF_RelativeDate
#s RF_RelativeTime
function RF_RelativeTime(t, n)
{
    var s = Math.max(0, Math.min(86399, t.seconds() + n));
    return new RF_TimeClass(Math.floor(s / 3600), Math.floor(s / 60) % 60, s % 60, t.usec);
}
#es RF_RelativeTime
#s RF_DateCompare
function RF_DateCompare(a, b) { return RF_Sign(a.dayNumber() - b.dayNumber()); }
#es RF_DateCompare
#s RF_TimeCompare
function RF_TimeCompare(a, b) { return RF_Sign(a.seconds() - b.seconds() + (a.usec - b.usec) / 1000000); }
#es RF_TimeCompare
#s RF_DatetimeCompare
function RF_DatetimeCompare(a, b) { var c = RF_DateCompare(a.date, b.date); return c != 0 ? c : RF_TimeCompare(a.time, b.time); }
#es RF_DatetimeCompare
#s RF_DayNumber
function RF_DayNumber(d) { return new Date(Date.UTC(d.year + 1900, d.month, d.day)).getUTCDay() + 1; }
#es RF_DayNumber
#s RF_DayName
function RF_DayName(d) { return RF_longDayNames[RF_DayNumber(d) - 1]; }
#es RF_DayName
#s NumberManagement
function RF_FloatParse(text) { var s = String(text).replace(/,/g, ""); return RF_IsNumber(s) ? parseFloat(s) : null; }
function RF_IntParse(text) { var s = String(text).replace(/,/g, ""); return /^\s*[-+]?\d+\s*$$/.test(s) ? parseInt(s, 10) : null; }
#es NumberManagement
#s StringManagement
function RF_StringParse(text) { return text == null ? null : String(text); }
function RF_IsString(text) { return true; }
#es StringManagement
#s CommonClassHeader
// Client library of the grid's web pages: the page's grid object, its rows, columns and objects,
// focus and validation of the input controls, and the context text posted back to the server.
#es CommonClassHeader
#s CommonClass
var RF_ITEMSTATUS_NOCHANGE = 0, RF_ITEMSTATUS_MODIFIED = 1, RF_ITEMSTATUS_NEW = 2, RF_ITEMSTATUS_NEW_MODIFIED = 3;
function HTRF_exprContextClass() { this.row = -1; this.currentText = null; }
function HTRF_RowframeClass(name, submitForm, actionField, contextField)
{
    this.name = name;
    this.submitForm = submitForm ? submitForm : null;
    this.actionField = actionField ? actionField : null;
    this.contextField = contextField ? contextField : null;
    this.sortString = null;
    this.action = "";
    this.context = "";
#ifdef INPUTFORM
    this.currRow = -1;
    this.currCol = -1;
    this.currentControl = null;
    this.bSingleRow = false;
    this.gobs = new Object();
    this.rows = new Array();
    this.cols = new Array();
    this.navLayerForms = new Array();
    this.exprCtx = new HTRF_exprContextClass();
    this.modifiedCount = 0;
#endif
}
HTRF_RowframeClass.isNav4 = navigator.appName == "Netscape" && parseInt(navigator.appVersion) >= 4;
HTRF_RowframeClass.isIE4 = navigator.appName.indexOf("Microsoft") != -1 && parseInt(navigator.appVersion) >= 4;
HTRF_RowframeClass.prototype.raise = function (event, args)
{
    var f = this[event];
    if (typeof f != "function") {
        f = window[this.name + "_" + event];
        if (typeof f != "function")
            return 0;
        this[event] = f;
    }
    var r = f.apply(this, args);
    return r == null ? 0 : r;
};
HTRF_RowframeClass.prototype.escapeValue = function (s)
{
    // The server reads these texts with tilde escapes: the tilde itself is escaped as well.
    return String(s).replace(/~/g, "~~").replace(/"/g, "~\"").replace(/'/g, "~'").replace(/\r/g, "~r").replace(/\n/g, "~n");
};
HTRF_RowframeClass.prototype.GetFullContext = function ()
{
    var text = this.context + "(";
#ifdef INPUTFORM
    for (var i = 0; i < this.rows.length; i++) {
        var row = this.rows[i];
        if (!row || (row.status != RF_ITEMSTATUS_MODIFIED && row.status != RF_ITEMSTATUS_NEW_MODIFIED))
            continue;
        // The page knows no key values: an empty key list makes the server take the row by number.
        text += "(ModifyRow " + i + " () (";
        for (var c = 1; c < row.values.length; c++)
            if (row.modified[c])
                text += row.values[c] == null ? "(" + c + " 1)" : "(" + c + " 0 '" + this.escapeValue(row.values[c]) + "')";
        text += "))";
    }
    if (this.currRow >= 0)
        text += "(row " + this.currRow + ")";
#endif
    if (this.sortString != null)
        text += "(sortString '" + this.escapeValue(this.sortString) + "')";
    return text + ")";
};
HTRF_RowframeClass.prototype.performAction = function (action)
{
    this.action = action;
    if (this.b4GLWeb) {
        if (this.pageObject && this.pageObject.submit)
            this.pageObject.submit(this, action);
        return;
    }
#ifdef CLIENTEVENTS
    if (this.raise("OnSubmit", []) == 1)
        return;
    this.actionField.value = action;
    this.contextField.value = this.GetFullContext();
    this.submitForm.submit();
#endif
};
HTRF_RowframeClass.prototype.buttonPress = function (action, row, buttonName)
{
    if (this.raise("Clicked", [row + 1, buttonName]) == 1)
        return;
    if (this.raise("ButtonClicking", [row + 1, buttonName]) != 0)
        return;
    if (this.AcceptText && this.AcceptText() == -1)
        return;
    if (action == "Update" && this.raise("UpdateStart", []) == 1)
        return;
    if (action == "Print")
        window.print();
    else if (action != "")
        this.performAction(action);
    else
        this.raise("ButtonClicked", [row + 1, buttonName]);
};
#ifdef INPUTFORM
function HTRF_RowClass(rowId)
{
    this.rowId = rowId;
    this.status = arguments.length > 1 ? arguments[1] : RF_ITEMSTATUS_NOCHANGE;
    this.values = new Array(null);
    this.modified = new Array(false);
    for (var i = 2; i < arguments.length; i++) {
        this.values[i - 1] = arguments[i];
        this.modified[i - 1] = false;
    }
}
function HTRF_ColumnClass(colId, name, convertFromStringFunc, typeValidationFunc, itemValidateFunc, validationMessageFunc, computeFunc, displayGobName)
{
    this.colId = colId;
    this.name = name;
    this.convertFromString = convertFromStringFunc;
    this.typeValidationFunc = typeValidationFunc;
    this.itemValidateFunc = itemValidateFunc;
    this.validationMessageFunc = validationMessageFunc;
    this.computeFunc = computeFunc;
    this.displayGobName = displayGobName;
    this.depends = new Array();
    this.displayValue = new Array();
    this.dataValue = new Array();
}
HTRF_ColumnClass.prototype.addDepend = function (d) { this.depends[this.depends.length] = d; };
HTRF_ColumnClass.prototype.updateDependents = function (rf, row, except)
{
    for (var i = 0; i < this.depends.length; i++)
        if (this.depends[i].gob != except)
            this.depends[i].update(rf, row);
};
function HTRF_ColumnGob(name, colNum, rowInDetail, region, bRequired, bNilIsNull, bFocusRect, formatFunc, getDisplayFormatFunc, getEditFormatFunc, column)
{
    this.name = name; this.colNum = colNum; this.rowInDetail = rowInDetail; this.region = region;
    this.bRequired = bRequired; this.bNilIsNull = bNilIsNull; this.bFocusRect = bFocusRect;
    this.formatFunc = formatFunc; this.getDisplayFormatFunc = getDisplayFormatFunc;
    this.getEditFormatFunc = getEditFormatFunc; this.column = column;
}
function HTRF_ComputeGob(name, region, computeFunc, formatFunc, getDisplayFormatFunc)
{
    this.name = name; this.region = region; this.computeFunc = computeFunc;
    this.formatFunc = formatFunc; this.getDisplayFormatFunc = getDisplayFormatFunc;
}
function HTRF_DependCompute(gob) { this.gob = gob; }
HTRF_DependCompute.prototype.update = function (rf, row)
{
    var control = rf.findControl(this.gob.name, row, true);
    if (control && this.gob.computeFunc) {
        rf.exprCtx.row = row;
        control.value = this.gob.computeFunc(rf.exprCtx);
    }
};
function HTRF_DependColumn(gob) { this.gob = gob; }
HTRF_DependColumn.prototype.update = function (rf, row)
{
    var control = rf.findControl(this.gob.name, row, true);
    if (control)
        control.value = rf.displayText(this.gob, rf.rows[row].values[this.gob.colNum]);
};
HTRF_RowframeClass.prototype.findControl = function (gobName, row, bInBody)
{
    var name = bInBody ? gobName + "_" + row : gobName;
    if (this.dataForm && this.dataForm.elements[name])
        return this.dataForm.elements[name];
    for (var i = 0; i < this.navLayerForms.length; i++) {
        var form = this.navLayerForms[i];
        if (form && form.elements[0] && form.elements[0].name == name)
            return form.elements[0];
    }
    return null;
};
HTRF_RowframeClass.prototype.displayText = function (gob, value)
{
    if (value == null)
        return "";
    return gob.formatFunc ? gob.formatFunc(value, gob.getDisplayFormatFunc, gob.column) : String(value);
};
HTRF_RowframeClass.prototype.selectControlContent = function (control) { if (control.select) control.select(); };
HTRF_RowframeClass.prototype.restoreFocus = function () { if (this.currentControl && this.currentControl.focus) this.currentControl.focus(); };
HTRF_RowframeClass.prototype.setCheckboxValue = function (control, chkValue, unchkValue) { control.value = control.checked ? chkValue : unchkValue; };
HTRF_RowframeClass.prototype.isTextLike = function (c) { return c.type == "hidden" || c.type == "password" || c.type == "text" || c.type == "textarea"; };
HTRF_RowframeClass.prototype.itemGainFocus = function (newRow, newCol, control, gob)
{
    control.row = newRow; control.col = newCol; control.gob = gob;
    if (this.bRefocusing) {
        if (control == this.currentControl)
            this.bRefocusing = false;
        return;
    }
    if (control.tabIndex < 0) {
        control.blur();
        return;
    }
    if (newRow != this.currRow && this.currRow >= 0 && this.raise("RowFocusChanging", [this.currRow + 1, newRow + 1]) == 1) {
        this.bRefocusing = true;
        this.restoreFocus();
        return;
    }
    var rowChanged = newRow != this.currRow;
    this.currRow = newRow; this.currCol = newCol; this.currentControl = control;
    if (this.isTextLike(control) && gob && this.rows[newRow]) {
        var v = this.rows[newRow].values[newCol];
        control.value = v == null ? "" : String(v);
    }
    if (rowChanged)
        this.raise("RowFocusChanged", [newRow + 1]);
    this.raise("ItemFocusChanged", [newRow + 1, this.cols[newCol] ? this.cols[newCol].name : ""]);
};
HTRF_RowframeClass.prototype.itemLoseFocus = function (control)
{
    if (control.tabIndex < 0 || this.bRefocusing)
        return 2;
    if (control != this.currentControl) {
        alert("Focus problem! Control losing focus is not current control!");
        this.currentControl = control;
    }
    if (this.AcceptText() == 1 && this.isTextLike(control) && control.gob && this.rows[control.row])
        control.value = this.displayText(control.gob, this.rows[control.row].values[control.col]);
    return true;
};
HTRF_RowframeClass.prototype.itemClicked = function (row, col, objName)
{
    if (this.raise("Clicked", [row + 1, objName]) == 1)
        return false;
    this.clickedRow = row; this.clickedCol = col;
    return true;
};
HTRF_RowframeClass.prototype.itemError = function (row, col, exprCtx, bIsRequired)
{
    var column = this.cols[col];
    var name = column ? column.name : "";
    var r = this.raise("ItemError", [row + 1, name, exprCtx.currentText]);
    if (r == 1) return -1;
    if (r == 2) return 1;
    if (r == 3) return 0;
    var message = column && column.validationMessageFunc ? column.validationMessageFunc(exprCtx) : null;
    if (!message)
        message = bIsRequired ? "Value required for item '" + name + "'." : "Item '" + exprCtx.currentText + "' does not pass validation test.";
    alert(message);
    return -1;
};
HTRF_RowframeClass.prototype.AcceptText = function ()
{
    var control = this.currentControl;
    if (!control)
        return 1;
    var row = this.rows[control.row], column = this.cols[control.col], gob = control.gob;
    if (!row || !column)
        return 1;
    var text = control.value;
    this.exprCtx.row = control.row;
    this.exprCtx.currentText = text;
    if (gob && gob.bRequired && ((text == "" && gob.bNilIsNull) || (row.values[control.col] == null && !control.bChanged))) {
        if (this.itemError(control.row, control.col, this.exprCtx, true) != 1) {
            this.bRefocusing = true;
            this.restoreFocus();
            return -1;
        }
    }
    if (!control.bChanged)
        return 1;
    var ok = (!column.typeValidationFunc || column.typeValidationFunc(text, gob ? gob.bNilIsNull : false))
        && (!column.itemValidateFunc || column.itemValidateFunc(this.exprCtx));
    if (ok) {
        // An event that is not implemented answers 0: the value is accepted.
        var r = this.raise("ItemChanged", [control.row + 1, column.name, text]);
        if (r == 1 || r == 2)
            ok = false;
    }
    if (!ok) {
        var answer = this.itemError(control.row, control.col, this.exprCtx, false);
        if (answer == -1) {
            this.bRefocusing = true;
            this.restoreFocus();
            return -1;
        }
        if (answer == 0)
            return 1;
    }
    row.values[control.col] = (text == "" && gob && gob.bNilIsNull) ? null : (column.convertFromString ? column.convertFromString(text) : text);
    if (!row.modified[control.col]) {
        row.modified[control.col] = true;
        if (row.status == RF_ITEMSTATUS_NOCHANGE) { row.status = RF_ITEMSTATUS_MODIFIED; this.modifiedCount++; }
        else if (row.status == RF_ITEMSTATUS_NEW) { row.status = RF_ITEMSTATUS_NEW_MODIFIED; this.modifiedCount++; }
    }
    control.bChanged = false;
    column.updateDependents(this, control.row, control);
    return 1;
};
function RF_Trim(s) { return s == null ? null : String(s).replace(/^\s+|\s+$$/g, ""); }
function RF_Round(n, d) { var f = Math.pow(10, d); return Math.round(n * f) / f; }
function RF_IsNumber(s) { return s != null && String(s) != "" && !isNaN(Number(String(s).replace(/,/g, ""))); }
function RF_IsNonNegativeNumber(s) { return RF_IsNumber(s) && Number(String(s).replace(/,/g, "")) >= 0; }
function RF_IsValidDisplayOrDataValue(column, v)
{
    for (var i = 0; i < column.dataValue.length; i++)
        if (column.dataValue[i] == v || column.displayValue[i] == v)
            return true;
    return false;
}
function RF_EditKeyPressed(nCase)
{
    var e = window.event;
    if (!e || (nCase != 1 && nCase != 2))
        return true;
    var c = String.fromCharCode(e.keyCode);
    e.srcElement.value += nCase == 1 ? c.toUpperCase() : c.toLowerCase();
    return false;
}
var RF_shortDayNames = new Array("Sun", "Mon", "Tues", "Wed", "Thurs", "Fri", "Sat");
var RF_longDayNames = new Array("Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday");
var RF_shortMonthNames = new Array("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec");
var RF_longMonthNames = new Array("January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December");
#endif
#es CommonClass
