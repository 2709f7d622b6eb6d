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
$N.firstRow = $0; $N.lastRow = $1 - 1; $N.bSingleRow = $5; $N.dataForm = document.$N_dataForm; $N.pageComplete();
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
function RF_ShowCodeTableDisplayValue(format, value, column)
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
#s DatetimeManagement
var RF_bDateProcessing = true;
var RF_daysInMonth = new Array(31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31);
function RF_IsLeapYear(y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
function RF_DaysIn(y, m) { return m == 1 && RF_IsLeapYear(y) ? 29 : RF_daysInMonth[m]; }
function RF_Pad(n, w) { var s = String(n); while (s.length < w) s = "0" + s; return s; }
// Dates, times and date-times carry the fields of the server's records: the year minus 1900, the
// month minus 1, day, hour, min, sec and usec. A time has the base date 1900-01-01, a date midnight.
function RF_DateClass(year, month, day)
{
    this.year = year; this.month = month; this.day = day;
    this.hour = 0; this.min = 0; this.sec = 0; this.usec = 0;
}
RF_DateClass.prototype.kind = 1;
RF_DateClass.prototype.toString = function () { return RF_DateText(this); };
function RF_TimeClass(hour, min, sec, usec)
{
    this.year = 0; this.month = 0; this.day = 1;
    this.hour = hour; this.min = min; this.sec = sec; this.usec = usec ? usec : 0;
}
RF_TimeClass.prototype.kind = 2;
RF_TimeClass.prototype.toString = function () { return RF_TimeText(this); };
// Seven numbers, or a date and a time (null for none).
function RF_DatetimeClass(year, month, day, hour, min, sec, usec)
{
    if (arguments.length <= 2) {
        var d = year, t = month;
        year = d ? d.year : 0; month = d ? d.month : 0; day = d ? d.day : 1;
        hour = t ? t.hour : 0; min = t ? t.min : 0; sec = t ? t.sec : 0; usec = t ? t.usec : 0;
    }
    this.year = year; this.month = month; this.day = day;
    this.hour = hour; this.min = min; this.sec = sec; this.usec = usec ? usec : 0;
}
RF_DatetimeClass.prototype.kind = 3;
RF_DatetimeClass.prototype.toString = function () { return RF_DateText(this) + " " + RF_TimeText(this); };
// The texts the server reads back from a context.
function RF_DateText(v) { return RF_Pad(v.year + 1900, 4) + "-" + RF_Pad(v.month + 1, 2) + "-" + RF_Pad(v.day, 2); }
function RF_TimeText(v)
{
    var s = RF_Pad(v.hour, 2) + ":" + RF_Pad(v.min, 2) + ":" + RF_Pad(v.sec, 2);
    return v.usec ? s + "." + RF_Pad(v.usec, 6) : s;
}
function RF_DayCount(v) { return Math.round(Date.UTC(v.year + 1900, v.month, v.day) / 86400000); }
function RF_SecondCount(v) { return v.hour * 3600 + v.min * 60 + v.sec; }
function RF_ValidDate(y, m, d) { return y >= 1 && y <= 9999 && m >= 0 && m <= 11 && d >= 1 && d <= RF_DaysIn(y, m); }
// A mask with its keywords replaced by the locale's formats.
function RF_ExpandKeywords(mask)
{
    return String(mask).replace(/\[(SHORTDATE|GENERAL)\]/gi, RF_shortDateFormat).replace(/\[LONGDATE\]/gi, RF_longDateFormat).replace(/\[TIME\]/gi, RF_timeFormat);
}
// The order of the day, month and year fields of a date mask, and the widths of their runs.
function RF_DateOrder(mask)
{
    var order = new Array(), widths = new Object(), quote = null;
    mask = RF_ExpandKeywords(mask);
    for (var i = 0; i < mask.length; i++) {
        var c = mask.charAt(i), l = c.toLowerCase();
        if (quote) { if (c == quote) quote = null; continue; }
        if (c == "\"" || c == "'") { quote = c; continue; }
        if (c == "\\") { i++; continue; }
        if (l == "h" || l == "n" || l == "s")
            break;
        if ((l == "d" || l == "m" || l == "y") && widths[l] == null) {
            var n = 1;
            while (mask.charAt(i + n).toLowerCase() == l) n++;
            order[order.length] = l;
            widths[l] = n;
            i += n - 1;
        }
    }
    if (order.length < 3)
        return { order: new Array("m", "d", "y"), widths: { m: 2, d: 2, y: 4 } };
    return { order: order, widths: widths };
}
function RF_MonthOfName(word)
{
    word = word.toLowerCase();
    for (var m = 0; m < 12; m++)
        if (RF_longMonthNames[m].toLowerCase() == word || RF_shortMonthNames[m].toLowerCase() == word)
            return m;
    return -1;
}
function RF_FullYear(text)
{
    var y = Number(text);
    if (text.length <= 2)
        y += y < 50 ? 2000 : 1900;
    return y;
}
// A date text read against a date mask (the column's edit mask, else the locale's short date):
// the fields in the mask's order, with any separators, a month also by its short or long name;
// an ISO text (year first, four digits) is always understood.
function RF_DateParse(text, mask)
{
    if (text == null)
        return null;
    text = String(text).replace(/^\s+|\s+$$/g, "");
    var tokens = text.match(/\d+|[A-Za-z]+/g);
    if (!tokens)
        return null;
    var f = RF_DateOrder(mask != null && mask != "" ? mask : RF_shortDateFormat);
    var year = null, month = null, day = null, numbers = new Array();
    for (var i = 0; i < tokens.length; i++) {
        if (/^\d+$$/.test(tokens[i]))
            numbers[numbers.length] = tokens[i];
        else if (month == null && RF_MonthOfName(tokens[i]) >= 0)
            month = RF_MonthOfName(tokens[i]);
        else
            return null;
    }
    if (numbers.length == 1 && month == null && numbers[0].length >= 6) {
        // Digits only: the mask's run widths cut them.
        var digits = numbers[0], at = 0;
        numbers = new Array();
        for (var k = 0; k < 3; k++) {
            var w = f.order[k] == "y" ? (digits.length - at >= 4 && f.widths.y >= 3 ? 4 : 2) : 2;
            numbers[numbers.length] = digits.substring(at, at + w);
            at += w;
        }
        if (at != digits.length)
            return null;
    }
    if (month == null && numbers.length == 3 && numbers[0].length == 4) {
        year = Number(numbers[0]); month = Number(numbers[1]) - 1; day = Number(numbers[2]);
    } else {
        var n = 0;
        for (var j = 0; j < 3; j++) {
            var field = f.order[j];
            if (field == "m" && month != null)
                continue;
            if (n >= numbers.length)
                return null;
            var t = numbers[n++];
            if (field == "y") year = RF_FullYear(t);
            else if (field == "m") month = Number(t) - 1;
            else day = Number(t);
        }
        if (n != numbers.length)
            return null;
    }
    if (!RF_ValidDate(year, month, day))
        return null;
    return new RF_DateClass(year - 1900, month, day);
}
// A time text: hours, minutes, seconds and a fraction, and an AM/PM marker.
function RF_TimeParse(text, mask)
{
    if (text == null)
        return null;
    var m = /^\s*(\d{1,2})(?:[:.](\d{1,2}))?(?:[:.](\d{1,2})(?:[.:](\d{1,6}))?)?\s*([AaPp][Mm]?)?\s*$$/.exec(String(text));
    if (!m)
        return null;
    var h = Number(m[1]), mi = m[2] ? Number(m[2]) : 0, s = m[3] ? Number(m[3]) : 0;
    if (m[5]) {
        if (h < 1 || h > 12)
            return null;
        h = h % 12 + (m[5].charAt(0).toLowerCase() == "p" ? 12 : 0);
    }
    if (h > 23 || mi > 59 || s > 59 || (!m[2] && !m[5]))
        return null;
    return new RF_TimeClass(h, mi, s, m[4] ? Number((m[4] + "00000").substring(0, 6)) : 0);
}
function RF_DatetimeParse(text, mask)
{
    if (text == null)
        return null;
    var s = String(text).replace(/^\s+|\s+$$/g, "");
    var m = /^(.*?)\s+(\d{1,2}[:.]\d.*)$$/.exec(s);
    var d = RF_DateParse(m ? m[1] : s, mask);
    if (!d)
        return null;
    var t = m ? RF_TimeParse(m[2]) : new RF_TimeClass(0, 0, 0, 0);
    return t ? new RF_DatetimeClass(d, t) : null;
}
function RF_IsDate(text) { return RF_DateParse(text) != null; }
function RF_IsTime(text) { return RF_TimeParse(text) != null; }
function RF_IsDatetime(text) { return RF_DatetimeParse(text) != null; }
function RF_Now() { var n = new Date(); return new RF_TimeClass(n.getHours(), n.getMinutes(), n.getSeconds(), n.getMilliseconds() * 1000); }
function RF_Today() { var n = new Date(); return new RF_DateClass(n.getFullYear() - 1900, n.getMonth(), n.getDate()); }
#es DatetimeManagement
#s RF_FormatDate
// Display masks of dates and times: the sections value;null, d dd ddd dddd, m mm mmm mmmm
// (minutes after an hour or before a second), yy yyyy, h hh, n nn, s ss, f to ffffff, AM/PM and
// A/P markers (a 12-hour clock for the section), quoted and escaped literals, [colours] ignored.
function RF_FormatDate(format, value)
{
    var sections = RF_CompileDateMask(format == null ? "[SHORTDATE]" : RF_FormatText(format));
    if (!sections)
        return "";
    var isNull = value == null;
    if (!isNull && typeof value != "object") {
        value = RF_DatetimeParse(value);
        if (!value)
            return "";
    }
    var items = sections[isNull ? 1 : 0];
    if (!items)
        return "";
    var y = 1900, mo = 0, d = 1, h = 0, mi = 0, s = 0, us = 0;
    if (!isNull) {
        y = value.year + 1900; mo = value.month; d = value.day;
        h = value.hour; mi = value.min; s = value.sec; us = value.usec ? value.usec : 0;
    }
    var out = "";
    for (var i = 0; i < items.length; i++) {
        var it = items[i];
        switch (it.t) {
        case "m": out += mo + 1; break;
        case "mm": out += RF_Pad(mo + 1, 2); break;
        case "mmm": out += mo >= 0 && mo < 12 ? RF_longMonthNames[mo].substring(0, 3) : ""; break;
        case "mmmm": out += mo >= 0 && mo < 12 ? RF_longMonthNames[mo] : ""; break;
        case "d": out += d; break;
        case "dd": out += RF_Pad(d, 2); break;
        case "ddd": case "dddd":
            if (RF_ValidDate(y, mo, d)) {
                var name = RF_longDayNames[new Date(Date.UTC(y, mo, d)).getUTCDay()];
                out += it.t == "ddd" ? name.substring(0, 3) : name;
            }
            break;
        case "yy": out += RF_Pad((y % 100 + 100) % 100, 2); break;
        case "yyyy": out += RF_Pad(y, 4); break;
        case "h": out += h; break;
        case "hh": out += RF_Pad(h, 2); break;
        case "h12": out += h % 12 == 0 ? 12 : h % 12; break;
        case "hh12": out += RF_Pad(h % 12 == 0 ? 12 : h % 12, 2); break;
        case "n": out += mi; break;
        case "nn": out += RF_Pad(mi, 2); break;
        case "s": out += s; break;
        case "ss": out += RF_Pad(s, 2); break;
        case "AMPM": out += h < 12 ? "AM" : "PM"; break;
        case "ampm": out += h < 12 ? "am" : "pm"; break;
        case "AP": out += h < 12 ? "A" : "P"; break;
        case "ap": out += h < 12 ? "a" : "p"; break;
        case "f": out += RF_Pad(us, 6).substring(0, it.n); break;
        default: out += it.c;
        }
    }
    return out;
}
// The sections of a date mask as lists of fields and literals; null for an invalid mask.
function RF_CompileDateMask(mask)
{
    var lx = new RF_MaskLexer(mask, 1), sections = new Array(new Array()), items = sections[0];
    var afterHour = false, candidate = -1, marker = false, start = 0;
    function field(t, cand) { items[items.length] = { t: t }; afterHour = t == "h" || t == "hh"; candidate = cand; }
    function endSection()
    {
        if (!marker)
            return;
        for (var i = 0; i < items.length; i++)
            if (items[i].t == "h" || items[i].t == "hh")
                items[i].t = items[i].t == "h" ? "h12" : "hh12";
    }
    var longest = { d: 4, m: 4, y: 4, h: 2, n: 2, s: 2, f: 6 };
    for (;;) {
        var tok = lx.next();
        if (tok.k == "bad" || tok.k == "gen")
            return null;
        if (tok.k == "end") { endSection(); return sections; }
        if (tok.k == "sec") {
            endSection();
            if (sections.length >= 2)
                return null;
            items = sections[sections.length] = new Array();
            afterHour = false; candidate = -1; marker = false;
            continue;
        }
        if (tok.k == "col")
            continue;
        if (tok.k == "lit") { items[items.length] = { t: "L", c: tok.c < " " ? " " : tok.c }; continue; }
        var c = tok.c, l = c.toLowerCase();
        if (!longest[l]) {
            if (l == "a" && lx.peek(0).toLowerCase() == "m" && lx.peek(1) == "/" && lx.peek(2).toLowerCase() == "p" && lx.peek(3).toLowerCase() == "m") {
                lx.skip(4); field(c == "A" ? "AMPM" : "ampm", -1); marker = true;
            } else if (l == "a" && lx.peek(0) == "/" && lx.peek(1).toLowerCase() == "p") {
                lx.skip(2); field(c == "A" ? "AP" : "ap", -1); marker = true;
            } else
                items[items.length] = { t: "L", c: c };
            continue;
        }
        var n = 1;
        while (lx.peek(n - 1).toLowerCase() == l) n++;
        lx.skip(n - 1);
        if (n > longest[l])
            return null;
        if (l == "m") {
            if (n <= 2 && afterHour)
                field(n == 1 ? "n" : "nn", -1);
            else
                field(n == 1 ? "m" : n == 2 ? "mm" : n == 3 ? "mmm" : "mmmm", n <= 2 ? items.length : -1);
        } else if (l == "s") {
            if (candidate >= 0)
                items[candidate].t = items[candidate].t == "m" ? "n" : "nn";
            field(n == 1 ? "s" : "ss", -1);
        } else if (l == "f") {
            field("f", -1);
            items[items.length - 1].n = n;
        } else if (l == "y")
            field(n <= 2 ? "yy" : "yyyy", -1);
        else if (l == "d")
            field(n == 1 ? "d" : n == 2 ? "dd" : n == 3 ? "ddd" : "dddd", -1);
        else
            field(n == 1 ? l : l + l, -1);
    }
}
#es RF_FormatDate
#s NumberManagement
// A number text in the locale's form: blanks, the thousands character and currency signs are
// dropped, the decimal character is the point, a leading or trailing minus or parentheses make
// it negative. With an edit mask, the mask's literal characters are dropped first. Null when the
// text is not a number.
function RF_NumberText(text, mask)
{
    if (text == null)
        return null;
    var s = String(text);
    if (mask != null && mask != "") {
        var literals = String(mask).replace(/\[[^\]]*\]|[$#0.,;"\\]/g, "");
        var kept = "";
        for (var i = 0; i < s.length; i++)
            if (literals.indexOf(s.charAt(i)) < 0 || s.charAt(i) == "-")
                kept += s.charAt(i);
        s = kept;
    }
    s = s.replace(/\s+/g, "");
    if (RF_thousandsChar != "" && RF_thousandsChar != RF_decimalChar)
        s = s.split(RF_thousandsChar).join("");
    if (RF_decimalChar != ".")
        s = s.split(RF_decimalChar).join(".");
    s = s.replace(/[$$\u00a3\u20ac]/g, "");
    var negative = false, m = /^\((.*)\)$$/.exec(s);
    if (m) { negative = true; s = m[1]; }
    if (/^-.+|.+-$$/.test(s)) { negative = !negative; s = s.replace(/^-|-$$/, ""); }
    if (s.charAt(0) == "+")
        s = s.substring(1);
    if (!/^(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$$/.test(s))
        return null;
    return negative ? "-" + s : s;
}
function RF_FloatParse(text, mask) { var s = RF_NumberText(text, mask); return s == null ? null : parseFloat(s); }
function RF_IntParse(text, mask)
{
    var s = RF_NumberText(text, mask);
    if (s == null || !/^-?\d+$$/.test(s))
        return null;
    return parseInt(s, 10);
}
#es NumberManagement
#s RF_FormatNumber
// Display masks of numbers: the sections positive;negative;zero;null, 0 and $# placeholders, the
// grouping comma and the decimal point next to a placeholder (written as the locale's characters),
// %, scientific e+ e- E+ E-, [GENERAL], [CURRENCY], quoted and escaped literals, [colours] ignored.
// Values are taken to 15 significant digits and rounded half away from zero.
function RF_FormatNumber(format, value)
{
    var sections = RF_CompileNumberMask(format == null ? "[GENERAL]" : RF_FormatText(format));
    if (!sections)
        return "";
    var isNull = value == null;
    if (!isNull && typeof value != "number") {
        value = RF_FloatParse(value);
        if (value == null)
            return "";
    }
    if (!isNull && !isFinite(value))
        return "";
    var v = isNull ? RF_DigitsOf(0) : RF_DigitsOf(value), index = 0, minus = false;
    if (isNull) {
        if (sections.length < 4)
            return "";
        index = 3;
    } else if (v.n == 0)
        index = sections.length > 2 ? 2 : 0;
    else if (v.negative) {
        if (sections.length > 1) index = 1;
        else minus = true;
    }
    var items = sections[index], l = RF_NumberLayout(items);
    v.point += 2 * l.percent;
    var exponent = 0;
    if (l.general) {
    } else if (l.exponent) {
        if (v.n > 0) {
            RF_RoundDigits(v, l.integerPlaces + l.fractionPlaces);
            exponent = v.point - l.integerPlaces;
            v.point = l.integerPlaces;
        }
    } else
        RF_RoundDigits(v, v.point + l.fractionPlaces);
    var out = minus && v.n > 0 && (l.general || l.integerPlaces + l.fractionPlaces > 0) ? "-" : "";
    var shown = l.lastZeroFraction;
    for (var j = l.fractionPlaces - 1; j > shown; j--)
        if (RF_DigitAt(v, -(j + 1)) != "0") { shown = j; break; }
    var integerIndex = 0, fractionIndex = 0, fraction = false, exponentPart = false;
    var integerLength = v.n == 0 || v.point < 0 ? 0 : v.point;
    function digit(p)
    {
        out += RF_DigitAt(v, p);
        if (l.grouping && p > 0 && p % 3 == 0)
            out += RF_thousandsChar;
    }
    for (var i = 0; i < items.length; i++) {
        var it = items[i];
        switch (it.t) {
        case "0": case "$#":
            if (exponentPart)
                break;
            if (fraction) {
                if (it.t == "0" || fractionIndex <= shown)
                    out += RF_DigitAt(v, -(fractionIndex + 1));
                fractionIndex++;
                break;
            }
            var p = l.integerPlaces - 1 - integerIndex;
            if (integerIndex == 0)
                for (var q = integerLength - 1; q > p; q--)
                    digit(q);
            if (p < integerLength || it.t == "0")
                digit(p);
            integerIndex++;
            break;
        case ".":
            fraction = true;
            if (l.integerPlaces == 0)
                for (var q2 = integerLength - 1; q2 >= 0; q2--)
                    digit(q2);
            if (l.fractionPlaces == 0 || shown >= 0)
                out += RF_decimalChar;
            break;
        case "e":
            exponentPart = true;
            out += it.upper ? "E" : "e";
            if (exponent < 0) out += "-";
            else if (it.plus) out += "+";
            out += RF_Pad(Math.abs(exponent), l.exponentZeros);
            break;
        case "%": out += "%"; break;
        case ",": break;
        case "G": out += RF_GeneralText(v); break;
        default: out += it.c;
        }
    }
    return out;
}
// A magnitude 0.d1d2...dn x 10^point without leading or trailing zero digits, and its sign.
function RF_DigitsOf(value)
{
    var r = { d: "", n: 0, point: 0, negative: value < 0 };
    if (value == 0)
        return r;
    var m = /^(\d)\.?(\d*)e([-+]\d+)$$/.exec(Math.abs(value).toExponential(14));
    r.d = (m[1] + m[2]).replace(/0+$$/, "");
    r.n = r.d.length;
    r.point = Number(m[3]) + 1;
    return r;
}
function RF_DigitAt(v, p) { var i = v.point - 1 - p; return i >= 0 && i < v.n ? v.d.charAt(i) : "0"; }
// Keeps the first k digits, rounding half away from zero by digit k.
function RF_RoundDigits(v, k)
{
    if (k >= v.n)
        return;
    if (k < 0) { v.d = ""; v.n = 0; v.point = 0; return; }
    var up = v.d.charAt(k) >= "5";
    v.d = v.d.substring(0, k);
    if (up) {
        var i = k - 1;
        while (i >= 0 && v.d.charAt(i) == "9") i--;
        if (i < 0) { v.d = "1"; v.point++; }
        else v.d = v.d.substring(0, i) + String.fromCharCode(v.d.charCodeAt(i) + 1);
    }
    v.d = v.d.replace(/0+$$/, "");
    v.n = v.d.length;
    if (v.n == 0)
        v.point = 0;
}
// The general form: 15 significant digits, scientific below 1e-4 or from 1e15 on.
function RF_GeneralText(v)
{
    if (v.n == 0)
        return "0";
    var e = v.point - 1, out = "", i;
    if (e < -4 || e >= 15) {
        out = v.d.charAt(0) + (v.n > 1 ? RF_decimalChar + v.d.substring(1) : "");
        return out + "e" + (e < 0 ? "-" : "+") + RF_Pad(Math.abs(e), 2);
    }
    if (v.point <= 0) {
        out = "0" + RF_decimalChar;
        for (i = 0; i < -v.point; i++) out += "0";
        return out + v.d;
    }
    for (i = 0; i < v.point || i < v.n; i++) {
        if (i == v.point) out += RF_decimalChar;
        out += i < v.n ? v.d.charAt(i) : "0";
    }
    return out;
}
function RF_NumberLayout(items)
{
    var l = { integerPlaces: 0, fractionPlaces: 0, lastZeroFraction: -1, grouping: false, percent: 0,
              exponent: false, exponentZeros: 0, general: false };
    var fraction = false;
    for (var i = 0; i < items.length; i++) {
        var t = items[i].t;
        if (t == "0" || t == "$#") {
            if (l.exponent) { if (t == "0") l.exponentZeros++; }
            else if (fraction) { if (t == "0") l.lastZeroFraction = l.fractionPlaces; l.fractionPlaces++; }
            else l.integerPlaces++;
        } else if (t == ".") fraction = true;
        else if (t == ",") l.grouping = true;
        else if (t == "%") l.percent++;
        else if (t == "e") l.exponent = true;
        else if (t == "G") l.general = true;
    }
    return l;
}
// The sections of a number mask as lists of placeholders and literals; null for an invalid mask.
function RF_CompileNumberMask(mask)
{
    var lx = new RF_MaskLexer(mask, 0), sections = new Array(new Array()), items = sections[0], s;
    function reset() { s = { prevDigit: false, commas: 0, point: false, seenPoint: false, seenExp: false, mantissa: false, general: false }; }
    function put(item, isDigit) { items[items.length] = item; s.prevDigit = isDigit; }
    function lit(c) { put({ t: "L", c: c }, false); }
    function settle(nextIsDigit)
    {
        if (s.commas > 0) {
            if (nextIsDigit) put({ t: "," }, false);
            else for (var i = 0; i < s.commas; i++) lit(",");
            s.commas = 0;
        }
        if (s.point) {
            s.point = false;
            if (nextIsDigit) { put({ t: "." }, false); s.seenPoint = true; }
            else lit(".");
        }
    }
    reset();
    for (;;) {
        var tok = lx.next();
        if (tok.k == "bad")
            return null;
        if (tok.k == "end") { settle(false); return sections; }
        if (tok.k == "sec") {
            settle(false);
            if (sections.length >= 4)
                return null;
            items = sections[sections.length] = new Array();
            reset();
            continue;
        }
        if (tok.k == "col") { settle(false); s.prevDigit = false; continue; }
        if (tok.k == "gen") {
            if (s.general || s.mantissa)
                return null;
            settle(false);
            s.general = true;
            put({ t: "G" }, false);
            continue;
        }
        if (tok.k == "lit") { settle(false); lit(tok.c); continue; }
        var c = tok.c;
        if (c == "0" || c == "$#") {
            if (s.general)
                return null;
            settle(true);
            put({ t: c }, true);
            if (!s.seenExp)
                s.mantissa = true;
            continue;
        }
        if (c == "," && (s.prevDigit || s.commas > 0) && !s.seenPoint && !s.seenExp) { s.commas++; continue; }
        if (c == ".") {
            settle(false);
            if (!s.seenPoint && !s.seenExp) {
                if (s.prevDigit) { put({ t: "." }, false); s.seenPoint = true; }
                else s.point = true;
                continue;
            }
        } else if (c == "%") {
            settle(false);
            put({ t: "%" }, false);
            continue;
        } else if (c == "e" || c == "E") {
            var sign = lx.peek(0), d = lx.peek(1);
            if (s.mantissa && !s.seenExp && (sign == "+" || sign == "-") && (d == "0" || d == "$#")) {
                settle(false);
                put({ t: "e", upper: c == "E", plus: sign == "+" }, false);
                lx.skip(1);
                s.seenExp = true;
                continue;
            }
        }
        settle(false);
        lit(c);
    }
}
#es RF_FormatNumber
#s StringManagement
// A text against a string edit mask: $# a digit, a a letter or digit, ! upper case, ^ lower case,
// X and @ any character; the mask's other characters are literals that the text may carry or omit.
// Null when the text does not fit the mask.
function RF_StringParse(text, mask)
{
    if (text == null)
        return null;
    text = String(text);
    if (mask == null || mask == "")
        return text;
    mask = String(mask);
    var out = "", t = 0;
    for (var i = 0; i < mask.length && t < text.length; i++) {
        var m = mask.charAt(i), c = text.charAt(t);
        if (m == "$#" || m == "a" || m == "!" || m == "^" || m == "X" || m == "x" || m == "@") {
            if ((m == "$#" && !/\d/.test(c)) || (m == "a" && !/[A-Za-z0-9]/.test(c)))
                return null;
            out += m == "!" ? c.toUpperCase() : m == "^" ? c.toLowerCase() : c;
            t++;
        } else if (c == m)
            t++;
    }
    return t < text.length ? null : out;
}
function RF_IsString(text) { return true; }
#es StringManagement
#s RF_FormatString
// Display masks of texts: the sections value;null, @ for the next character of the text,
// [GENERAL] for the whole text, quoted and escaped literals, [colours] ignored.
function RF_FormatString(format, value)
{
    var sections = RF_CompileStringMask(format == null ? "[GENERAL]" : RF_FormatText(format));
    if (!sections)
        return "";
    var isNull = value == null, text = isNull ? "" : String(value);
    var items = sections[isNull ? 1 : 0];
    if (!items)
        return "";
    var out = "", next = 0;
    for (var i = 0; i < items.length; i++) {
        var it = items[i];
        if (it.t == "@") { if (next < text.length) out += text.charAt(next++); }
        else if (it.t == "G") out += text;
        else out += it.c;
    }
    return out;
}
function RF_CompileStringMask(mask)
{
    var lx = new RF_MaskLexer(mask, 2), sections = new Array(new Array()), items = sections[0];
    var placeholders = false, general = false;
    for (;;) {
        var tok = lx.next();
        if (tok.k == "bad")
            return null;
        if (tok.k == "end")
            return sections;
        if (tok.k == "sec") {
            if (sections.length >= 2)
                return null;
            items = sections[sections.length] = new Array();
            placeholders = general = false;
        } else if (tok.k == "gen") {
            if (general || placeholders)
                return null;
            general = true;
            items[items.length] = { t: "G" };
        } else if (tok.k == "chr" && tok.c == "@") {
            if (general)
                return null;
            placeholders = true;
            items[items.length] = { t: "@" };
        } else if (tok.k == "chr" || tok.k == "lit")
            items[items.length] = { t: "L", c: tok.c };
    }
}
#es RF_FormatString
#s RF_LeftTrim
function RF_LeftTrim(s) { return s == null ? null : String(s).replace(/^\s+/, ""); }
#es RF_LeftTrim
#s RF_RightTrim
function RF_RightTrim(s) { return s == null ? null : String(s).replace(/\s+$$/, ""); }
#es RF_RightTrim
#s RF_DaysAfter
function RF_DaysAfter(a, b) { return RF_DayCount(b) - RF_DayCount(a); }
#es RF_DaysAfter
#s RF_SecondsAfter
function RF_SecondsAfter(a, b) { return RF_SecondCount(b) - RF_SecondCount(a); }
#es RF_SecondsAfter
#s RF_Fact
function RF_Fact(n) { if (n < 0) return null; var r = 1; for (var i = 2; i <= n; i++) r *= i; return r; }
#es RF_Fact
#s RF_LogTen
function RF_LogTen(n) { return Math.log10 ? Math.log10(n) : Math.log(n) / Math.LN10; }
#es RF_LogTen
#s RF_Sign
function RF_Sign(n) { return n > 0 ? 1 : n < 0 ? -1 : 0; }
#es RF_Sign
#s RF_Truncate
function RF_Truncate(n, d) { var f = Math.pow(10, d); return (n < 0 ? Math.ceil(n * f - 1e-9) : Math.floor(n * f + 1e-9)) / f; }
#es RF_Truncate
#s RF_Between
function RF_Between(v, a, b) { return v >= a && v <= b; }
#es RF_Between
#s RF_BetweenByFunc
function RF_BetweenByFunc(v, a, b, cmp) { return cmp(v, a) >= 0 && cmp(v, b) <= 0; }
#es RF_BetweenByFunc
#s RF_In
// The value list follows the value.
function RF_In(v) { for (var i = 1; i < arguments.length; i++) if (v == arguments[i]) return true; return false; }
#es RF_In
#s RF_InByFunc
// The value list follows the comparison function.
function RF_InByFunc(v, cmp) { for (var i = 2; i < arguments.length; i++) if (cmp(v, arguments[i]) == 0) return true; return false; }
#es RF_InByFunc
#s RF_ConvertLike
// A LIKE pattern as an anchored regular expression: % any text, _ one character, the escape
// character takes the next one literally, every other character stands for itself.
function RF_ConvertLike(pattern, escape)
{
    var out = "^", p = String(pattern), e = escape == null ? "" : String(escape).charAt(0);
    for (var i = 0; i < p.length; i++) {
        var c = p.charAt(i);
        if (e != "" && c == e && i + 1 < p.length)
            c = p.charAt(++i);
        else if (c == "%") {
            out += "[\\s\\S]*";
            continue;
        } else if (c == "_") {
            out += "[\\s\\S]";
            continue;
        }
        out += c.replace(/[\\^$$.*+?()[\]{}|\/-]/, "\\$$&");
    }
    return new RegExp(out + "$$");
}
#es RF_ConvertLike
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
#s RF_DatetimeToDate
function RF_DatetimeToDate(dt) { return new RF_DateClass(dt.year, dt.month, dt.day); }
#es RF_DatetimeToDate
#s RF_DatetimeToTime
function RF_DatetimeToTime(dt) { return new RF_TimeClass(dt.hour, dt.min, dt.sec, dt.usec); }
#es RF_DatetimeToTime
#s RF_RelativeDate
function RF_RelativeDate(d, n)
{
    var t = new Date(Date.UTC(d.year + 1900, d.month, d.day) + Math.floor(n) * 86400000);
    return new RF_DateClass(t.getUTCFullYear() - 1900, t.getUTCMonth(), t.getUTCDate());
}
#es RF_RelativeDate
#s RF_RelativeTime
// A time moved by whole seconds; null when it leaves the day.
function RF_RelativeTime(t, n)
{
    var s = RF_SecondCount(t) + (n < 0 ? Math.ceil(n) : Math.floor(n));
    if (s < 0 || s >= 86400)
        return null;
    return new RF_TimeClass(Math.floor(s / 3600), Math.floor(s / 60) % 60, s % 60, t.usec);
}
#es RF_RelativeTime
#s RF_DatetimeCompare
function RF_DatetimeCompare(a, b)
{
    var c = RF_DayCount(a) - RF_DayCount(b);
    if (c == 0)
        c = (RF_SecondCount(a) - RF_SecondCount(b)) * 1000000 + (a.usec - b.usec);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}
#es RF_DatetimeCompare
#s RF_DateCompare
function RF_DateCompare(a, b) { var c = RF_DayCount(a) - RF_DayCount(b); return c < 0 ? -1 : c > 0 ? 1 : 0; }
#es RF_DateCompare
#s RF_TimeCompare
function RF_TimeCompare(a, b)
{
    var c = (RF_SecondCount(a) - RF_SecondCount(b)) * 1000000 + (a.usec - b.usec);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}
#es RF_TimeCompare
#s RF_DayNumber
function RF_DayNumber(d) { return new Date(Date.UTC(d.year + 1900, d.month, d.day)).getUTCDay() + 1; }
#es RF_DayNumber
#s RF_DayName
function RF_DayName(d) { return RF_longDayNames[new Date(Date.UTC(d.year + 1900, d.month, d.day)).getUTCDay()]; }
#es RF_DayName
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
#s CommonClassHeader
// Client library of the grid's web pages: the page's grid object, its rows, columns and objects,
// focus and validation of the input controls, and the context text posted back to the server.
#es CommonClassHeader
#s CommonClass
var RF_ITEMSTATUS_NOCHANGE = 0, RF_ITEMSTATUS_MODIFIED = 1, RF_ITEMSTATUS_NEW = 2, RF_ITEMSTATUS_NEW_MODIFIED = 3;
function HTRF_exprContextClass(rf) { this.rf = rf; this.row = -1; this.currentText = null; }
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
    this.exprCtx = new HTRF_exprContextClass(this);
    this.rowCount = null;
    this.deletedCount = 0;
    this.modifiedCount = 0;
    this.rowHeight = 0;
    this.pageCount = 1;
    this.currPage = 1;
    this.clickedRow = -1;
    this.clickedCol = -1;
#endif
}
HTRF_RowframeClass.isNav4 = navigator.appName == "Netscape" && parseInt(navigator.appVersion) >= 4;
HTRF_RowframeClass.isIE4 = navigator.appName.indexOf("Microsoft") != -1 && parseInt(navigator.appVersion) >= 4;
// Page events: a method of the object, or the page's function named after the object, an
// underscore and the event, bound on first use. A missing answer counts as 0.
HTRF_RowframeClass.prototype.raise = function (event, args)
{
#ifdef CLIENTEVENTS
    var f = this[event];
    if (typeof f != "function") {
        f = window[this.name + "_" + event];
        if (typeof f != "function")
            return 0;
        this[event] = f;
    }
    var r = f.apply(this, args);
    return r == null ? 0 : r;
#endif
    return 0;
};
// The page's rows in their order: indexes of rows, where a row keeps the index under which its
// controls are named and its changes posted; a row InsertRow makes takes a new index and its place
// in this order.
HTRF_RowframeClass.prototype.rowOrder = function ()
{
    if (!this.order) {
        this.order = new Array();
        for (var i = 0; this.rows && i < this.rows.length; i++)
            if (this.rows[i])
                this.order[this.order.length] = i;
    }
    return this.order;
};
// The number (1 on) that the page's methods and events give the row of an index: its place among
// the rows of the page that are not deleted; 0 for none. A page without its rows numbers them as
// the grid does.
HTRF_RowframeClass.prototype.pageRow = function (i)
{
    if (i == null || i < 0)
        return 0;
    if (!this.rows)
        return i + 1;
    var order = this.rowOrder(), n = 0;
    for (var k = 0; k < order.length; k++) {
        var deleted = this.rows[order[k]][0].deleted;
        if (!deleted)
            n++;
        if (order[k] == i)
            return deleted ? 0 : n;
    }
    return 0;
};
HTRF_RowframeClass.prototype.escapeValue = function (s)
{
    // The server reads these texts with tilde escapes: the tilde itself is escaped as well.
    return String(s).replace(/~/g, "~~").replace(/"/g, "~\"").replace(/'/g, "~'").replace(/\r/g, "~r").replace(/\n/g, "~n");
};
// A value as the server reads it from a context: numbers with a point, dates and times in their
// ISO forms.
HTRF_RowframeClass.prototype.contextValue = function (v)
{
    return "'" + this.escapeValue(typeof v == "number" ? String(v) : v.toString()) + "'";
};
HTRF_RowframeClass.prototype.GetFullContext = function ()
{
    var text = this.context + "(";
#ifdef INPUTFORM
    // The server changes the rows in the order of the text: the changed rows by their places as
    // retrieved, then the deletes, then the inserts, each at the place its row has among the rows
    // left by then (the rows of the page start at the page's first row).
    var i, c, k, row, status, deleted = "", inserted = "", current = -1;
    var order = this.rowOrder(), at = typeof this.firstRow == "number" && this.firstRow > 0 ? this.firstRow : 0;
    for (k = 0; k < order.length; k++) {
        i = order[k];
        row = this.rows[i];
        status = row[0];
        if (status.deleted) {
            if (status.state < RF_ITEMSTATUS_NEW)
                deleted += "(DeleteRow " + status.rowId + ")";
            continue;
        }
        if (i == this.currRow)
            current = at;
        var items = "";
        for (c = 1; c < row.length; c++)
            if (status.modified[c])
                items += row[c] == null ? "(" + c + " 1)" : "(" + c + " 0 " + this.contextValue(row[c]) + ")";
        if (status.state == RF_ITEMSTATUS_MODIFIED)
            text += "(ModifyRow " + i + " " + status.rowId + " (" + items + "))";
        else if (status.state >= RF_ITEMSTATUS_NEW)
            inserted += "(InsertRow " + at + " (" + items + "))";
        at++;
    }
    text += deleted + inserted;
    if (current >= 0)
        text += "(row " + current + ")";
#endif
    if (this.sortString != null)
        text += "(sortString '" + this.escapeValue(this.sortString) + "')";
    return text + ")";
};
// Every action posts the page: the OnSubmit event (with client events) may cancel it.
HTRF_RowframeClass.prototype.performAction = function (action)
{
    this.action = action;
    if (this.b4GLWeb) {
        if (this.pageObject && this.pageObject.submit)
            this.pageObject.submit(this, action);
        return;
    }
    if (this.raise("OnSubmit", []) == 1)
        return;
    if (!this.submitForm)
        return;
    this.actionField.value = action;
    this.contextField.value = this.GetFullContext();
    this.submitForm.submit();
};
HTRF_RowframeClass.prototype.buttonPress = function (action, row, buttonName)
{
    if (this.raise("Clicked", [this.pageRow(row), buttonName]) == 1)
        return;
    if (this.raise("ButtonClicking", [this.pageRow(row), buttonName]) != 0)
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
        this.raise("ButtonClicked", [this.pageRow(row), buttonName]);
};
// What the page knows of its rows once they are all written: the row count (unless the saved
// state gave it), the height of a detail row, the page and the number of pages.
HTRF_RowframeClass.prototype.pageComplete = function ()
{
#ifdef INPUTFORM
    var onPage = 0, i;
    for (i = 0; i < this.rows.length; i++)
        if (this.rows[i])
            onPage++;
    if (this.rowCount == null)
        this.rowCount = onPage;
    var control = this.rows.length > 0 && this.cols[1] && this.cols[1].displayGobName ? this.findControl(this.cols[1].displayGobName, this.firstRow, true) : null;
    this.rowHeight = control && control.offsetHeight ? control.offsetHeight : 0;
    var size = this.lastRow - this.firstRow + 1;
    if (size > 0) {
        this.currPage = Math.floor(this.firstRow / size) + 1;
        this.pageCount = Math.max(this.currPage, Math.ceil(this.rowCount / size));
    }
#endif
};
// The mask reader of the display formats: literals quoted with double quotes (and single quotes
// in date masks) or escaped with a backslash, sections, [colours] and [keywords], the keywords
// expanded from the page's locale formats.
function RF_MaskLexer(text, kind) { this.p = String(text); this.i = 0; this.kind = kind; this.quote = null; this.resume = null; }
RF_MaskLexer.prototype.next = function ()
{
    for (;;) {
        if (this.i >= this.p.length) {
            if (this.quote)
                return { k: "bad" };
            if (this.resume) {
                this.p = this.resume.p; this.i = this.resume.i; this.resume = null;
                continue;
            }
            return { k: "end" };
        }
        var c = this.p.charAt(this.i++);
        if (this.quote) {
            if (c == this.quote) { this.quote = null; continue; }
            return { k: "lit", c: c };
        }
        if (c == "\"" || (c == "'" && this.kind == 1)) { this.quote = c; continue; }
        if (c == "\\") {
            if (this.i >= this.p.length)
                return { k: "bad" };
            return { k: "lit", c: this.p.charAt(this.i++) };
        }
        if (c == ";")
            return { k: "sec" };
        if (c == "[")
            return this.bracket();
        return { k: "chr", c: c };
    }
};
RF_MaskLexer.prototype.bracket = function ()
{
    var end = this.p.indexOf("]", this.i);
    if (end < 0 || end - this.i > 31 || end == this.i)
        return { k: "bad" };
    var name = this.p.substring(this.i, end).toUpperCase();
    this.i = end + 1;
    if (/^\d+$$/.test(name))
        return name.length <= 10 && Number(name) <= 4294967295 ? { k: "col" } : { k: "bad" };
    if (/^(BLACK|BLUE|CYAN|GREEN|MAGENTA|RED|WHITE|YELLOW)$$/.test(name))
        return { k: "col" };
    var expansion = null;
    if (name == "GENERAL") {
        if (this.kind != 1)
            return this.resume ? { k: "bad" } : { k: "gen" };
        expansion = RF_shortDateFormat;
    } else if (this.kind == 1 && name == "SHORTDATE")
        expansion = RF_shortDateFormat;
    else if (this.kind == 1 && name == "LONGDATE")
        expansion = RF_longDateFormat;
    else if (this.kind == 1 && name == "TIME")
        expansion = RF_timeFormat;
    else if (this.kind == 0 && name == "CURRENCY")
        expansion = RF_posCurrencyFormat + ";" + RF_negCurrencyFormat;
    if (expansion == null || this.resume)
        return { k: "bad" };
    this.resume = { p: this.p, i: this.i };
    this.p = String(expansion);
    this.i = 0;
    return this.next();
};
RF_MaskLexer.prototype.peek = function (k) { return this.p.charAt(this.i + k); };
RF_MaskLexer.prototype.skip = function (n) { this.i = Math.min(this.p.length, this.i + n); };
function RF_FormatText(format) { return String(format); }
#ifdef INPUTFORM
// A row: element 0 is its status record (row id, item status, the values as retrieved and the
// per-column modified flags), elements 1 to n the column values.
function HTRF_RowStatusClass(rowId, state)
{
    this.rowId = rowId;
    this.state = state;
    this.original = new Array(null);
    this.modified = new Array(false);
    this.deleted = false;
}
function HTRF_RowClass(rowId)
{
    var n = arguments.length > 2 ? arguments.length - 2 : 0;
    this[0] = new HTRF_RowStatusClass(rowId, arguments.length > 1 ? arguments[1] : RF_ITEMSTATUS_NOCHANGE);
    for (var i = 1; i <= n; i++) {
        this[i] = arguments[i + 1];
        this[0].original[i] = arguments[i + 1];
        this[0].modified[i] = false;
    }
    this.length = n + 1;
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
    this.editMask = null;
}
HTRF_ColumnClass.prototype.addDepend = function (d) { this.depends[this.depends.length] = d; };
HTRF_ColumnClass.prototype.updateDependents = function (rf, row, except)
{
    for (var i = 0; i < this.depends.length; i++)
        if (this.depends[i].gob != except)
            this.depends[i].update(rf, row);
};
HTRF_ColumnClass.prototype.isInteger = function () { return this.convertFromString == RF_IntParse; };
// The type check of a text: an empty text passes (it stores null, or the empty text of a
// string column); otherwise it must convert against the edit mask in force.
HTRF_ColumnClass.prototype.validateByType = function (text, bNilIsNull)
{
    if (text == "" || this.typeValidationFunc == null)
        return true;
    if (this.typeValidationFunc == RF_IsValidDisplayOrDataValue)
        return RF_IsValidDisplayOrDataValue(this, text);
    if (this.convertFromString)
        return this.convertFromString(text, this.editMask) != null;
    return this.typeValidationFunc(text) ? true : false;
};
HTRF_ColumnClass.prototype.convert = function (text, bNilIsNull)
{
    if (text == "")
        return bNilIsNull || this.convertFromString != RF_StringParse ? null : "";
    return this.convertFromString ? this.convertFromString(text, this.editMask) : text;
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
HTRF_ComputeGob.prototype.compute = function (exprCtx) { return this.computeFunc ? this.computeFunc(exprCtx) : null; };
function HTRF_DependCompute(gob) { this.gob = gob; }
HTRF_DependCompute.prototype.update = function (rf, row)
{
    var control = rf.findControl(this.gob.name, row, true);
    if (control && this.gob.computeFunc) {
        var saved = rf.exprCtx.row;
        rf.exprCtx.row = row;
        control.value = rf.displayText(this.gob, this.gob.compute(rf.exprCtx), false);
        rf.exprCtx.row = saved;
    }
};
function HTRF_DependColumn(gob) { this.gob = gob; }
HTRF_DependColumn.prototype.update = function (rf, row)
{
    var control = rf.findControl(this.gob.name, row, true);
    if (control && rf.isTextLike(control))
        control.value = rf.displayText(this.gob, rf.rows[row][this.gob.colNum], false);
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
// A value in the object's display (or edit) form: its format function with the format, a text
// or a function of the expression context; without one the value's own text.
HTRF_RowframeClass.prototype.displayText = function (gob, value, bEdit)
{
    var format = bEdit ? gob.getEditFormatFunc : gob.getDisplayFormatFunc;
    if (typeof format == "function")
        format = format(this.exprCtx);
    if (gob.formatFunc && (format != null || gob.formatKinds == "CodeTable"))
        return gob.formatFunc(format, value, gob.column);
    return RF_ValueText(value);
};
function RF_ValueText(value)
{
    if (value == null)
        return "";
    if (typeof value == "number")
        return typeof RF_FormatNumber == "function" ? RF_FormatNumber("[GENERAL]", value) : String(value);
    if (typeof value == "object" && value.kind && typeof RF_FormatDate == "function")
        return RF_FormatDate(value.kind == 1 ? "[SHORTDATE]" : value.kind == 2 ? "[TIME]" : "[SHORTDATE] [TIME]", value);
    return String(value);
}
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
    if (newRow != this.currRow && this.currRow >= 0 && this.raise("RowFocusChanging", [this.pageRow(this.currRow), this.pageRow(newRow)]) == 1) {
        this.bRefocusing = true;
        this.restoreFocus();
        return;
    }
    var rowChanged = newRow != this.currRow;
    this.currRow = newRow; this.currCol = newCol; this.currentControl = control;
    if (this.isTextLike(control) && gob && this.rows[newRow]) {
        this.exprCtx.row = newRow;
        control.value = this.displayText(gob, this.rows[newRow][newCol], true);
        control.editText = control.value;
    }
    if (gob && gob.bFocusRect && control.style && control.savedBorder == null) {
        control.savedBorder = control.style.border;
        control.style.border = "1px dotted";
    }
    if (rowChanged)
        this.raise("RowFocusChanged", [this.pageRow(newRow)]);
    this.raise("ItemFocusChanged", [this.pageRow(newRow), this.cols[newCol] ? this.cols[newCol].name : ""]);
};
HTRF_RowframeClass.prototype.itemLoseFocus = function (control)
{
    if (control.tabIndex < 0 || this.bRefocusing)
        return 2;
    if (control.savedBorder != null) {
        control.style.border = control.savedBorder;
        control.savedBorder = null;
    }
    if (control != this.currentControl) {
        alert("Focus problem! Control losing focus is not current control!");
        this.currentControl = control;
    }
    var row = this.rows[control.row], column = this.cols[control.col];
    if (!control.bChanged && row && column) {
        // A change the change handler missed.
        var text = control.type == "select-one" && control.selectedIndex >= 0 ? control.options[control.selectedIndex].value : control.value;
        var value = row[control.col], nilIsNull = control.gob ? control.gob.bNilIsNull : false;
        // (a password field starts empty over a value the page does not hold: empty, it is as it came)
        if (text == "")
            control.bChanged = control.type != "password" && value != null && (nilIsNull || value !== "");
        else if (text != control.editText) {
            var converted = column.convert(column.isInteger() ? text.split(",").join("") : text, nilIsNull);
            control.bChanged = converted == null || value == null || String(converted) != String(value);
        }
    }
    if (this.AcceptText() == 1 && this.isTextLike(control) && control.gob && row) {
        this.exprCtx.row = control.row;
        control.value = this.displayText(control.gob, row[control.col], false);
    }
    return true;
};
HTRF_RowframeClass.prototype.itemError = function (row, col, exprCtx, bIsRequired)
{
    var column = this.cols[col];
    var name = column ? column.name : "";
    var r = this.raise("ItemError", [this.pageRow(row), name, exprCtx.currentText]);
    if (r == 1) return -1;
    if (r == 2) return 1;
    if (r == 3) return 0;
    var message = !bIsRequired && column && column.validationMessageFunc ? column.validationMessageFunc(exprCtx) : null;
    if (message == null || message == "")
        message = bIsRequired ? "Value required for item '" + name + "'." : "Item '" + exprCtx.currentText + "' does not pass validation test.";
    alert(message);
    return -1;
};
// Validates and stores the current control's text: the required test, the type check, the
// validation rule (which sees the new value in the row), then ItemChanged. 1 when accepted or
// nothing was to do, -1 when the value was refused and focus goes back to the control.
HTRF_RowframeClass.prototype.AcceptText = function ()
{
    var control = this.currentControl;
    if (!control)
        return 1;
    var row = this.rows[control.row], column = this.cols[control.col], gob = control.gob;
    if (!row || !column)
        return 1;
    var c = control.col, text = control.value, nilIsNull = gob ? gob.bNilIsNull : false;
    this.exprCtx.row = control.row;
    this.exprCtx.currentText = text;
    // The column's edit format is the mask of the parsers (none for a code table).
    var mask = gob && gob.formatKinds != "CodeTable" ? gob.getEditFormatFunc : null;
    column.editMask = typeof mask == "function" ? mask(this.exprCtx) : mask;
    // A password field left as it came keeps the server's value, which its record says there is.
    var kept = control.type == "password" && !control.bChanged && row[c] != null;
    if (gob && gob.bRequired && !kept && ((text == "" && nilIsNull) || (row[c] == null && !control.bChanged))) {
        var required = this.itemError(control.row, c, this.exprCtx, true);
        if (required == -1) {
            this.refocus();
            return -1;
        }
        if (required == 0)
            return 1;
    }
    if (!control.bChanged)
        return 1;
    var saved = row[c], ok = column.validateByType(text, nilIsNull), value = null;
    if (ok) {
        value = column.convert(text, nilIsNull);
        row[c] = value;
        ok = !column.itemValidateFunc || column.itemValidateFunc(this.exprCtx) ? true : false;
    }
    if (ok) {
        // An event that is not implemented answers 0: the value is accepted.
        var changed = this.raise("ItemChanged", [this.pageRow(control.row), column.name, text]);
        if (changed == 1 || changed == 2)
            ok = false;
    }
    if (!ok) {
        row[c] = saved;
        var answer = this.itemError(control.row, c, this.exprCtx, false);
        if (answer == -1) {
            this.refocus();
            return -1;
        }
        if (answer == 0) {
            control.bChanged = false;
            return 1;
        }
        value = column.convert(text, nilIsNull);
    }
    this.storeValue(control.row, c, value);
    control.bChanged = false;
    column.updateDependents(this, control.row, gob);
    return 1;
};
HTRF_RowframeClass.prototype.refocus = function ()
{
    this.bRefocusing = true;
    var rf = this;
    // Focus goes back once the blur that called us is over.
    window.setTimeout(function () { rf.restoreFocus(); }, 0);
};
HTRF_RowframeClass.prototype.storeValue = function (r, c, value)
{
    var row = this.rows[r], status = row[0];
    row[c] = value;
    if (!status.modified[c]) {
        status.modified[c] = true;
        if (status.state == RF_ITEMSTATUS_NOCHANGE) { status.state = RF_ITEMSTATUS_MODIFIED; this.modifiedCount++; }
        else if (status.state == RF_ITEMSTATUS_NEW) { status.state = RF_ITEMSTATUS_NEW_MODIFIED; this.modifiedCount++; }
    }
};
#endif
#ifdef CLIENTEVENTS
HTRF_RowframeClass.prototype.itemClicked = function (row, col, objName)
{
    // A pending list, check box or radio button edit is accepted first.
    var current = this.currentControl;
    if (current && this.isTextLike && !this.isTextLike(current) && current.bChanged && this.AcceptText() == -1)
        return false;
    if (this.raise("Clicked", [this.pageRow(row), objName]) == 1)
        return false;
    this.clickedRow = row; this.clickedCol = col;
    return true;
};
#endif
#ifdef CLIENTSCRIPTABLE
// The methods of page scripts: a row is its number among the page's rows (1 on, deleted rows not
// counted), as the events give it; a column by number (1 on) or name.
HTRF_RowframeClass.prototype.columnNumber = function (col)
{
    if (typeof col == "number")
        return col >= 1 && col < this.cols.length && this.cols[col] ? col : -1;
    for (var c = 1; c < this.cols.length; c++)
        if (this.cols[c] && String(this.cols[c].name).toLowerCase() == String(col).toLowerCase())
            return c;
    return -1;
};
HTRF_RowframeClass.prototype.rowIndex = function (row)
{
    var order = this.rowOrder(), n = 0;
    for (var k = 0; k < order.length; k++)
        if (!this.rows[order[k]][0].deleted && ++n == row)
            return order[k];
    return -1;
};
HTRF_RowframeClass.prototype.RowCount = function ()
{
    var order = this.rowOrder(), n = 0;
    for (var k = 0; k < order.length; k++)
        if (!this.rows[order[k]][0].deleted)
            n++;
    return n;
};
HTRF_RowframeClass.prototype.DeletedCount = function () { return this.deletedCount; };
HTRF_RowframeClass.prototype.ModifiedCount = function () { return this.modifiedCount; };
HTRF_RowframeClass.prototype.GetClickedColumn = function () { return this.clickedCol; };
HTRF_RowframeClass.prototype.GetClickedRow = function () { return this.pageRow(this.clickedRow); };
HTRF_RowframeClass.prototype.GetColumn = function () { return this.currCol; };
HTRF_RowframeClass.prototype.GetRow = function () { return this.pageRow(this.currRow); };
// The first modified row after startRow (0 starts at the first row); 0 when there is none.
HTRF_RowframeClass.prototype.GetNextModified = function (startRow)
{
    for (var r = Math.max(1, startRow + 1); r <= this.RowCount(); r++) {
        var state = this.rows[this.rowIndex(r)][0].state;
        if (state == RF_ITEMSTATUS_MODIFIED || state == RF_ITEMSTATUS_NEW_MODIFIED)
            return r;
    }
    return 0;
};
HTRF_RowframeClass.prototype.GetItem = function (row, col)
{
    var i = this.rowIndex(row), c = this.columnNumber(col);
    return i < 0 || c < 0 ? null : this.rows[i][c];
};
HTRF_RowframeClass.prototype.GetItemStatus = function (row, col)
{
    var i = this.rowIndex(row), c = col == 0 ? 0 : this.columnNumber(col);
    if (i < 0 || c < 0)
        return -1;
    var status = this.rows[i][0];
    if (c == 0)
        return status.state;
    return (status.state >= RF_ITEMSTATUS_NEW ? 2 : 0) + (status.modified[c] ? 1 : 0);
};
HTRF_RowframeClass.prototype.SetItem = function (row, col, value)
{
    var i = this.rowIndex(row), c = this.columnNumber(col);
    if (i < 0 || c < 0)
        return -1;
    if (typeof value == "string" && this.cols[c].convertFromString && this.cols[c].convertFromString != RF_StringParse)
        value = this.cols[c].convert(value, true);
    this.storeValue(i, c, value);
    var gob = this.gobs[this.cols[c].displayGobName];
    var control = gob ? this.findControl(gob.name, i, true) : null;
    if (control && this.isTextLike(control))
        control.value = this.displayText(gob, value, false);
    this.cols[c].updateDependents(this, i, gob);
    return 1;
};
HTRF_RowframeClass.prototype.SetColumn = function (col)
{
    var c = this.columnNumber(col);
    if (c < 0)
        return -1;
    this.currCol = c;
    return 1;
};
HTRF_RowframeClass.prototype.SetRow = function (row)
{
    var i = this.rowIndex(row);
    if (i < 0)
        return -1;
    this.currRow = i;
    return 1;
};
HTRF_RowframeClass.prototype.DeleteRow = function (row)
{
    var i = this.rowIndex(row == 0 ? this.pageRow(this.currRow) : row);
    if (i < 0)
        return -1;
    var status = this.rows[i][0];
    if (status.state == RF_ITEMSTATUS_MODIFIED || status.state == RF_ITEMSTATUS_NEW_MODIFIED)
        this.modifiedCount--;
    status.deleted = true;
    if (status.state < RF_ITEMSTATUS_NEW)
        this.deletedCount++;
    if (this.currRow == i)
        this.currRow = -1;
    return 1;
};
// A new row before the row of that number, or after the last for 0: the new row's number, or -1
// for a number that is no row.
HTRF_RowframeClass.prototype.InsertRow = function (row)
{
    var count = this.RowCount();
    if (row < 0 || row > count || row != Math.floor(row))
        return -1;
    var values = new Array(null, RF_ITEMSTATUS_NEW);
    for (var c = 1; c < this.cols.length; c++)
        values[values.length] = null;
    var r = new HTRF_RowClass(null);
    HTRF_RowClass.apply(r, values);
    var order = this.rowOrder(), i = this.rows.length, at = order.length;
    if (row > 0) {
        var before = this.rowIndex(row);
        for (at = 0; order[at] != before; at++)
            ;
    }
    this.rows[i] = r;
    order.splice(at, 0, i);
    return row > 0 ? row : count + 1;
};
HTRF_RowframeClass.prototype.SetSort = function (sortString) { this.sortString = sortString; return 1; };
HTRF_RowframeClass.prototype.Sort = function () { this.performAction("Sort"); return 1; };
HTRF_RowframeClass.prototype.Update = function () { if (this.AcceptText() == -1) return -1; this.performAction("Update"); return 1; };
HTRF_RowframeClass.prototype.Retrieve = function () { this.performAction("Retrieve"); return 1; };
HTRF_RowframeClass.prototype.ScrollFirstPage = function () { this.performAction("PageFirst"); return 1; };
HTRF_RowframeClass.prototype.ScrollLastPage = function () { this.performAction("PageLast"); return 1; };
HTRF_RowframeClass.prototype.ScrollNextPage = function () { this.performAction("PageNext"); return 1; };
HTRF_RowframeClass.prototype.ScrollPriorPage = function () { this.performAction("PagePrior"); return 1; };
#endif
#ifdef INPUTFORM
function RF_Trim(s) { return s == null ? null : String(s).replace(/^\s+|\s+$$/g, ""); }
function RF_Round(n, d)
{
    var f = Math.pow(10, d), r = Math.round(Number((Math.abs(n) * f).toPrecision(15))) / f;
    return n < 0 ? -r : r;
}
function RF_IsNumber(s) { return typeof s == "number" || RF_FloatParse(s) != null; }
function RF_IsNonNegativeNumber(s) { var n = typeof s == "number" ? s : RF_FloatParse(s); return n != null && n >= 0; }
function RF_IsValidDisplayOrDataValue(column, v)
{
    for (var i = 0; i < column.dataValue.length; i++)
        if (column.dataValue[i] == v || column.displayValue[i] == v)
            return true;
    return false;
}
// The key press of an edit that converts case: the typed character converted takes the place of
// the selection, or goes in at the caret, within the field's length limit; keys that type no
// character, keys held with Ctrl or Alt and characters that need no conversion keep their own
// meaning.
function RF_EditKeyPressed(nCase)
{
    var e = window.event;
    if (!e || (nCase != 1 && nCase != 2))
        return true;
    var code = e.charCode ? e.charCode : (e.keyCode ? e.keyCode : e.which);
    if (!code || code < 32 || e.ctrlKey || e.altKey || e.metaKey)
        return true;
    var c = String.fromCharCode(code), converted = nCase == 1 ? c.toUpperCase() : c.toLowerCase();
    if (converted == c)
        return true;
    var target = e.srcElement ? e.srcElement : e.target;
    var text = String(target.value);
    if (typeof target.selectionStart != "number") {
        target.value = text + converted;
        return false;
    }
    var start = target.selectionStart, end = target.selectionEnd;
    if (target.maxLength > 0 && text.length - (end - start) + converted.length > target.maxLength)
        return false;
    target.value = text.substring(0, start) + converted + text.substring(end);
    target.selectionStart = target.selectionEnd = start + converted.length;
    return false;
}
var RF_shortDayNames = new Array("Sun", "Mon", "Tues", "Wed", "Thurs", "Fri", "Sat");
var RF_longDayNames = new Array("Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday");
var RF_shortMonthNames = new Array("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec");
var RF_longMonthNames = new Array("January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December");
#endif
#es CommonClass
