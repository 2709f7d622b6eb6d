/* The two-column tabular grid the Modify and image tests work on. */
#ifndef QW_TESTS_GRID_MODEL_TABULAR_GRID_H
#define QW_TESTS_GRID_MODEL_TABULAR_GRID_H

/* Holds one grid definition as a single CRLF-separated string, in which detail columns 1 and 2
   carry the names of table columns a and b. Objects fit their bands: 4 + 76 = 80 of the detail's
   84, and 4 + 64 = 68 of the header's 72. Only a has a heading. */
inline constexpr char kTabularGrid[] =
    "release 9;\r\nrowframe(units=0 color=1073741824 processing=1)\r\n"
    "table(column=(type=char(10) updatewhereclause=yes name=a dbname=\"t.a\")\r\n"
    "column=(type=long updatewhereclause=yes name=b dbname=\"t.b\")\r\nretrieve=\"SELECT a, b FROM t\")\r\n"
    "header(height=72)\r\ndetail(height=84)\r\n"
    "text(band=header text=\"A\" x=\"9\" y=\"4\" height=\"64\" width=\"200\" name=a_t)\r\n"
    "column(band=detail id=1 x=\"9\" y=\"4\" height=\"76\" width=\"200\" tabsequence=10 name=a)\r\n"
    "column(band=detail id=2 x=\"220\" y=\"4\" height=\"76\" width=\"200\" tabsequence=20 name=b)\r\n";

#endif
