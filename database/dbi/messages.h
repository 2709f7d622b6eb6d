/* The texts of the database interface, once: (string id, text). qwcore.rc builds its string
 * table from this list, and the interface falls back on the same texts where a module carries
 * no resources (a test program that links the interface statically). Plain preprocessor only:
 * the resource compiler reads this file too. */
#ifndef QW_DATABASE_DBI_MESSAGES_H
#define QW_DATABASE_DBI_MESSAGES_H

#define DBI_MESSAGE_TABLE(X)                                                                       \
    X(20, "Yes") X(21, "No") X(23, "left") X(24, "right") X(25, "center") X(26, "Any")            \
    X(27, "UPPER") X(28, "lower") X(80, "string") X(81, "number") X(82, "date") X(83, "time")     \
    X(84, "datetime") X(130, "CheckBox") X(131, "DropDownRF") X(132, "DropDownListBox")          \
    X(133, "Edit") X(134, "EditMask") X(135, "RadioButtons")                                      \
    X(137, "DBMS %s is not supported in your current installation.")                              \
    X(140, "Internal error occurred during conversion.")                                          \
    X(141, ".") X(142, ", ") X(143, "         ") X(144, "GROUP BY ") X(145, "ALL ") X(146, "ASC")      \
    X(147, "   WHERE ") X(148, "ORDER BY ") X(149, "DESC") X(150, "DISTINCT ") X(151, "   UNION ")  \
    X(152, "  SELECT ") X(153, "    FROM ") X(155, "(") X(156, ")") X(157, "and") X(158, "null")    \
    X(159, "  HAVING ") X(160, " HOLDLOCK")                                                        \
    X(178, "Use of COMMIT/ROLLBACK is not supported in a Transaction Server Transaction when the DBParm 'UseContextObject' has been set to 'Yes'.") \
    X(179, "Database does not support the transaction server")                                    \
    X(180, "Error parsing command: Unexpected token in FROM clause, could not create table list.")

#define DBI_MSG_NOT_SUPPORTED 137
#define DBI_MSG_CONVERSION 140
#define DBI_MSG_TXN_COMMIT 178
#define DBI_MSG_TXN_UNSUPPORTED 179
#define DBI_MSG_FROM_CLAUSE 180

#endif
