/* Fixed texts that the syntax generators write, as the grid-model tests compile them: the graph
 * layout's graph object (with "Title", "(None)", "Arial" and character set 0 filled in) and the OLE
 * layout's object, each under a detail band of height 0. */
#ifndef QW_TESTS_GRID_MODEL_GENERATED_TEXTS_H
#define QW_TESTS_GRID_MODEL_GENERATED_TEXTS_H

static const char kGeneratedGraph[] =
    "release 9;\r\n"
    "rowframe(units=0 timer_interval=0 color=1073741824 processing=3 print.margin.bottom=24 "
    "print.margin.left=24 print.margin.right=24 print.margin.top=24 print.preview.buttons=no  print.orientation=1 )\r\n"
    "table(\r\n\tcolumn=(type=char(20) updatewhereclause = yes name=dept dbname=\"dept\")\r\n"
    "\tcolumn=(type=number updatewhereclause = yes name=salary dbname=\"salary\")\r\n"
    "\tretrieve=\"SELECT dept, salary FROM emp\")"
    "\r\ndetail(height=0)"
    R"SYN(graph(band=background x='1' y='1' height='1' width='1' graphtype='7' perspective='2' rotation='-20' color='0' backcolor='16777215' shadecolor='8355711' range= 0 border='3' overlappercent='0' spacing='100' elevation='20' depth='100' name=gr_1  resizeable=0 moveable=0 sizetodisplay=1  category='' values='' title='Title' title.dispattr.backcolor='553648127' title.dispattr.alignment='2' title.dispattr.autosize='1' title.dispattr.font.charset='0' title.dispattr.font.escapement='0' title.dispattr.font.face='Arial' title.dispattr.font.family='2' title.dispattr.font.height='1' title.dispattr.font.italic='0' title.dispattr.font.orientation='0' title.dispattr.font.pitch='2' title.dispattr.font.strikethrough='0' title.dispattr.font.underline='0' title.dispattr.font.weight='700' title.dispattr.format='[general]' title.dispattr.textcolor='0' legend='4' legend.dispattr.backcolor='536870912' legend.dispattr.alignment='0' legend.dispattr.autosize='1' legend.dispattr.font.charset='0' legend.dispattr.font.escapement='0' legend.dispattr.font.face='Arial' legend.dispattr.font.family='2' legend.dispattr.font.height='1' legend.dispattr.font.italic='0' legend.dispattr.font.orientation='0' legend.dispattr.font.pitch='2' legend.dispattr.font.strikethrough='0' legend.dispattr.font.underline='0' legend.dispattr.font.weight='400' legend.dispattr.format='[general]' legend.dispattr.textcolor='0' series.autoscale='1' series.droplines='0' series.frame='1' series.label='(None)' series.majordivisions='0' series.majorgridline='0' series.majortic='3' series.maximumvalue='0' series.minimumvalue='0' series.minordivisions='0' series.minorgridline='0' series.minortic='1' series.originline='1' series.primaryline='1' series.roundto='0' series.scaletype='1' series.scalevalue='1' series.secondaryline='0' series.shadebackedge='0' series.dispattr.backcolor='536870912' series.dispattr.alignment='0' series.dispattr.autosize='1'  series.dispattr.font.charset='0' series.dispattr.font.escapement='0' series.dispattr.font.face='Arial' series.dispattr.font.family='2' series.dispattr.font.height='1' series.dispattr.font.italic='0' series.dispattr.font.orientation='0' series.dispattr.font.pitch='2' series.dispattr.font.strikethrough='0' series.dispattr.font.underline='0' series.dispattr.font.weight='400' series.dispattr.format='[general]' series.dispattr.textcolor='0' series.labeldispattr.backcolor='553648127' series.labeldispattr.alignment='2' series.labeldispattr.autosize='1' series.labeldispattr.font.charset='0' series.labeldispattr.font.escapement='0' series.labeldispattr.font.face='Arial' series.labeldispattr.font.family='2' series.labeldispattr.font.height='1' series.labeldispattr.font.italic='0' series.labeldispattr.font.orientation='0' series.labeldispattr.font.pitch='2' series.labeldispattr.font.strikethrough='0' series.labeldispattr.font.underline='0' series.labeldispattr.font.weight='400' series.labeldispattr.format='[general]' series.labeldispattr.textcolor='0' category.autoscale='1' category.droplines='0' category.frame='1' category.label='(None)' category.majordivisions='0' category.majorgridline='0' category.majortic='3' category.maximumvalue='5' category.minimumvalue='0' category.minordivisions='0' category.minorgridline='0' category.minortic='1' category.originline='0' category.primaryline='1' category.roundto='0'  category.scaletype='1' category.scalevalue='1' category.secondaryline='0' category.shadebackedge='1' category.dispattr.backcolor='556870912' category.dispattr.alignment='2' category.dispattr.autosize='1' category.dispattr.font.charset='0' category.dispattr.font.escapement='0' category.dispattr.font.face='Arial' category.dispattr.font.family='2' category.dispattr.font.height='1' category.dispattr.font.italic='0' category.dispattr.font.orientation='0' category.dispattr.font.pitch='2' category.dispattr.font.strikethrough='0' category.dispattr.font.underline='0' category.dispattr.font.weight='400' category.dispattr.format='[general]' category.dispattr.textcolor='0' category.labeldispattr.backcolor='556870912' category.labeldispattr.alignment='2' category.labeldispattr.autosize='1' category.labeldispattr.font.charset='0' category.labeldispattr.font.escapement='0' category.labeldispattr.font.face='Arial' category.labeldispattr.font.family='2' category.labeldispattr.font.height='1' category.labeldispattr.font.italic='0' category.labeldispattr.font.orientation='0' category.labeldispattr.font.pitch='2' category.labeldispattr.font.strikethrough='0' category.labeldispattr.font.underline='0' category.labeldispattr.font.weight='400' category.labeldispattr.format='[general]' category.labeldispattr.textcolor='0' values.autoscale='1' values.droplines='0' values.frame='1' values.label='(None)' values.majordivisions='0' values.majorgridline='0' values.majortic='3' values.minordivisions='0' values.minorgridline='0' values.minortic='1' values.originline='1' values.primaryline='1' values.roundto='0' values.scaletype='1' values.scalevalue='1' values.secondaryline='0' values.shadebackedge='0' values.dispattr.backcolor='556870912' values.dispattr.alignment='1' values.dispattr.autosize='1' values.dispattr.font.charset='0' values.dispattr.font.escapement='0' values.dispattr.font.face='Arial' values.dispattr.font.family='2' values.dispattr.font.height='1' values.dispattr.font.italic='0' values.dispattr.font.orientation='0' values.dispattr.font.pitch='2' values.dispattr.font.strikethrough='0' values.dispattr.font.underline='0' values.dispattr.font.weight='400' values.dispattr.format='[General]' values.dispattr.textcolor='0' values.labeldispattr.backcolor='553648127' values.labeldispattr.alignment='2' values.labeldispattr.autosize='1'  values.labeldispattr.font.charset='0' values.labeldispattr.font.escapement='900' values.labeldispattr.font.face='Arial' values.labeldispattr.font.family='2' values.labeldispattr.font.height='1' values.labeldispattr.font.italic='0' values.labeldispattr.font.orientation='0' values.labeldispattr.font.pitch='2' values.labeldispattr.font.strikethrough='0' values.labeldispattr.font.underline='0' values.labeldispattr.font.weight='400' values.labeldispattr.format='[general]' values.labeldispattr.textcolor='0' ))SYN";

static const char kGeneratedOle[] =
    "release 9;\r\n"
    "rowframe(units=0 timer_interval=0 color=1073741824 processing=6 print.orientation=1 )\r\n"
    "table(\r\n\tcolumn=(type=long updatewhereclause = yes name=id dbname=\"id\")\r\n\tretrieve=\"SELECT id FROM t\")"
    "\r\ndetail(height=0)ole(band=background x='1' y='1' height='1' width='1' sizetodisplay=1)"
    "\r\nhtmltable(border=\"0\" cellpadding=\"1\" cellspacing=\"1\" generatecss=\"no\" nowrap=\"no\")";

/* The tabular layout with catalog attributes: validation, values, edit styles, tags, headings. */
static const char kGeneratedTabular[] =
    "release 9;\r\n"
    "rowframe(units=0 timer_interval=0 color=1073741824 processing=0 print.margin.bottom=24 print.margin.left=24 "
    "print.margin.right=24 print.margin.top=24 print.preview.buttons=no  message.title=\"Emp ~\"list~\"\" row.resize=1 )\r\n"
    "table(\r\n"
    "\tcolumn=(type=char(20) validation=\"len( gettext() ) > 0\" validationmsg=\" 'Name is required' \" update=yes key=yes"
    " updatewhereclause = yes initial=\"abc\" values=\"Red\tR/Blue\tB/\" name=emp_name dbname=\"employee.emp_name\")\r\n"
    "\tcolumn=(type=decimal(2) validation=\" real(gettext()) > 0\" update=yes identity=yes updatewhereclause = yes"
    " name=salary dbname=\"employee.salary\")\r\n"
    "\tcolumn=(type=timestamp update=yes updatewhereclause = no name=ts dbname=\"employee.ts\")\r\n"
    "\tcolumn=(type=number name=compute_0004 dbname=\"compute_0004\")\r\n"
    "\tretrieve=\"SELECT emp_name, salary, ts, salary * 2 FROM employee WHERE dept = :dept\"\r\n"
    "\tupdate=\"dbo.employee\" updatewhere=1\r\n"
    "arguments=((\"dept\", number), (\"names\", stringlist)))\r\n"
    "header(height=72)\r\ndetail(height=84)\r\n"
    "column(band=detail id=1 x=\"9\" y=\"4\" height=\"76\" width=\"329\" tabsequence=10 format=\"[general]\" "
    "edit.name=\"e_name\" accelerator=\"n\" edit.limit=20 edit.case=upper edit.format=\"!!\" edit.focusrectangle=no "
    "edit.autoselect=yes edit.required=yes alignment=\"0\" tag=\"t~\"x\"font.face=\"MS Sans Serif\" font.height=\"-8\" "
    "font.weight=\"400\" font.charset=\"0\" font.pitch=\"2\" font.family=\"2\" font.underline=\"0\" font.italic=\"0\" "
    "font.strikethrough=\"0\" border=\"0\" color=\"0\" background.mode=\"1\" background.color=\"0\"  edit.autoselect=yes "
    "edit.autohscroll=yes edit.autovscroll=no edit.focusrectangle=no  name=emp_name )\r\n"
    "text(band=header text=\"Emp\r\nName\" x=\"9\" y=\"4\" height=\"64\" width=\"329\" font.face=\"MS Sans Serif\" "
    "font.height=\"-8\" font.weight=\"400\" font.charset=\"0\" font.pitch=\"2\" font.family=\"2\" font.underline=\"0\" "
    "font.italic=\"0\" font.strikethrough=\"0\" border=\"0\" color=\"0\" background.mode=\"1\" background.color=\"0\" "
    "alignment=\"2\" name=emp_name_t)\r\n"
    "column(band=detail id=2 x=\"347\" y=\"4\" height=\"76\" width=\"200\" row_in_detail=1 tabsequence=20 bitmapname=yes "
    "ddlb.limit=0 ddlb.sorted=yes ddlb.allowedit=no ddlb.case=any ddlb.required=yes ddlb.nilisnull=yes "
    "ddlb.autohscroll=yes ddlb.vscrollbar=yes ddlb.showlist=yes ddlb.useasborder=yes alignment=\"1\" name=salary)\r\n"
    "column(band=detail id=3 checkbox.text=\"\" checkbox.on=\"Y\" checkbox.off=\"N\" checkbox.other=\"?\" "
    "checkbox.lefttext=yes checkbox.scale=no checkbox.3d=yes name=ts)\r\n"
    "column(band=detail id=4 x=\"600\" editmask.mask=\" \" editmask.focusrectangle=no editmask.autoskip=yes "
    "editmask.spin=yes editmask.spinrange=\"0~~100\" editmask.spinincr=5 radiobuttons.columns=2 "
    "radiobuttons.lefttext=yes radiobuttons.3d=yes radiobuttons.scale=no name=compute_0004)\r\n"
    "compute(band=footer x=\"5\" y=\"4\" height=\"60\" width=\"500\" alignment=\"0\" "
    "expression=\"'Page ' + page() + ' of ' + pagecount()\" font.face=\"Arial\" font.height=\"-8\" font.weight=\"700\" "
    "font.charset=\"0\" font.pitch=\"2\" font.family=\"2\" font.underline=\"0\" font.italic=\"0\" border=\"0\" "
    "color=\"0\" background.mode=\"1\" background.color=\"0\" )\r\n"
    "compute(band=header x=\"0\" y=\"4\" height=\"60\" width=\"300\" alignment=\"0\" format='[shortdate]'"
    "expression=\"today()\" font.face=\"Arial\" font.height=\"-8\" )\r\n"
    "rectangle(band=header x='0' y='68' height='4' width='900' brush.hatch='6' brush.color='0' pen.style='5' "
    "pen.width='10' pen.color='553648127' background.mode='1' background.color='553648127')\r\n"
    "htmltable(border=\"0\" cellpadding=\"1\" cellspacing=\"1\" generatecss=\"no\" nowrap=\"no\")";

/* The group layout: a compute and a column before the group, sums in the trailer and summary. */
static const char kGeneratedGroup[] =
    "release 9;\r\n"
    "rowframe(units=0 timer_interval=0 color=1073741824 processing=0 print.margin.bottom=24 print.margin.left=24 "
    "print.margin.right=24 print.margin.top=24 print.preview.buttons=no )\r\n"
    "table(\r\n\tcolumn=(type=long updatewhereclause = yes name=dept_id dbname=\"dept_id\")\r\n"
    "\tcolumn=(type=number updatewhereclause = yes name=salary dbname=\"salary\")\r\n"
    "\tretrieve=\"SELECT dept_id, salary FROM employee\" sort=\"dept_id a \")\r\n"
    "summary(height=93)\r\nfooter(height=93)\r\n"
    "compute(band=footer x=\"5\" y=\"4\" height=\"60\" width=\"500\" alignment=\"0\" "
    "expression=\"'Page ' + page() + ' of ' + pagecount()\" font.face=\"Arial\" font.height=\"-8\" font.weight=\"700\" "
    "font.charset=\"0\" font.pitch=\"2\" font.family=\"2\" font.underline=\"0\" font.italic=\"0\" border=\"0\" color=\"0\" "
    "background.mode=\"1\" background.color=\"0\" )\r\n"
    "header(height=300)\r\n"
    "group(level=1 header.height=76 trailer.height=93 newpage=no resetpagecount=no by=( \"dept_id\"))\r\n"
    "detail(height=84)\r\n"
    "column(band=header.1 id=1 x=\"9\" y=\"4\" height=\"76\" width=\"200\" alignment=\"1\" name=dept_id)\r\n"
    "column(band=detail id=2 x=\"220\" y=\"4\" height=\"76\" width=\"200\" alignment=\"1\" name=salary)\r\n"
    "compute(band=trailer.1 x=\"220\" y=\"4\" height=\"76\" width=\"200\" alignment=\"1\" "
    "expression=\"sum(salary for group 1)\" font.face=\"Arial\" font.weight=\"700\" format=\"[general]\" )\r\n"
    "compute(band=summary x=\"220\" y=\"4\" height=\"76\" width=\"200\" alignment=\"1\" "
    "expression=\"sum(salary for all)\" font.face=\"Arial\" font.weight=\"700\" format=\"[general]\" )\r\n"
    "text(band=header text=\"Salary\" x=\"220\" y=\"200\" height=\"64\" width=\"200\" alignment=\"2\" name=salary_t)\r\n"
    "htmltable(border=\"0\" cellpadding=\"1\" cellspacing=\"1\" generatecss=\"no\" nowrap=\"no\")";

/* A layout from a description: numbered headers, computes with blanks around "=", quoted totals. */
static const char kGeneratedFromDescription[] =
    "release 9;\r\n"
    "rowframe(units=0 timer_interval=0 color=1073741824 processing=4 print.margin.bottom=24 print.margin.left=24 "
    "print.margin.right=24 print.margin.top=24 print.preview.buttons=no  crosstab.dynamic= yes)\r\n"
    "table(\r\n\tcolumn=(type=char(20) name=dept dbname=\"dept\")\r\n"
    "\tcolumn=(type=number name=salary dbname=\"salary\")\r\n\tcolumn=(type= name=photo dbname=\"photo\")\r\n"
    "\tretrieve=\"SELECT dept, salary, photo FROM emp\"\r\narguments=((\"year\", number)))\r\n"
    "crosstab(crosstabonly = yes band = foreground columns = \"year\" rows = \"dept\" values = \"sum(salary for crosstab)\""
    " sourcenames = \"dept, year, salary\")\r\n"
    "header[1](height=60)\r\nheader[2](height=60)\r\ndetail(height=84)\r\nsummary(height=90)\r\n"
    "group(level=1 header.height=1 trailer.height=93  by=( \"dept\"))\r\n"
    "compute(band=detail expression = \"salary * 2\" x=\"9\" y=\"4\" height=\"76\" width=\"200\" alignment=\"1\" "
    "font.face=\"Arial\" font.height=\"-8\" font.weight=\"700\" name=double_salary )\r\n"
    "column(band=detail id=1 x=\"220\" y=\"4\" height=\"76\" width= \"200\" name=dept)\r\n"
    "compute(band=trailer.1 x=\"220\" y=\"4\" height=\"76\" width=\"200\" alignment=\"1\" "
    "expression=\"dept + ~\" Total~\"\" font.face=\"Arial\")\r\n"
    "compute(band=summary x=\"220\" y=\"4\" height=\"76\" width=\"200\" alignment=\"1\" expression=\"~\"Grand Total~\"\")\r\n"
    "compute(band=trailer.1 x=\"420\" y=\"4\" height=\"76\" width=\"200\" expression=\"sum(salary for group 1 )\")\r\n"
    "text(band=header[2] text=\"Dept\" x=\"220\" y=\"4\" height=\"64\" width=\"200\" name=dept_t_1)\r\n"
    "htmltable(border=\"0\" cellpadding=\"1\" cellspacing=\"1\" generatecss=\"no\" nowrap=\"no\")";

/* The expression anchor of a graph: release 3, bands and table on few lines, one compute. */
static const char kGeneratedAnchor[] =
    "release 3;\n"
    "rowframe(units=0 timer_interval=0 color=1073741824 processing=0 print.margin.bottom=0 print.margin.left=0 "
    "print.margin.right=0 print.margin.top=0 print.orientation=0 ) header(height=0) summary(height=0) footer(height=0) "
    "detail(height=0) table( \n column=(type=char(255) name=title dbname=\"title\" ) "
    "\n column=(type=number name=value dbname=\"value\" )  ) "
    "compute(band=detail color=\"0\" alignment=\"0\" border=\"0\" x=\"1835\" y=\"35\" height=\"52\" width=\"175\" "
    "format=\"[general]\" expression=\"title + ~\"~~~\" ~\"\" name=c1 font.face=\"Arial\" font.height=\"-8\" "
    "font.weight=\"400\" font.family=\"2\" font.pitch=\"2\" font.charset=\"0\" background.mode=\"2\" "
    "background.color=\"16777215\")";

#endif
