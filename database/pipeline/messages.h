/* The texts of the data pipeline, once: (string id, text). qwcore.rc builds its string table from
 * this list, and the pipeline falls back on the same texts where a module carries no resources (a
 * test program that links the pipeline statically). Plain preprocessor only: the resource
 * compiler reads this file too. */
#ifndef QW_DATABASE_PIPELINE_MESSAGES_H
#define QW_DATABASE_PIPELINE_MESSAGES_H

#define DP_MESSAGE_TABLE(X)                                                                        \
    X(200, "Invalid retrieval arguments.\r\n\r\n'%s'")                                            \
    X(201, "Could not open pipeline '%s'.")                                                        \
    X(202, "Error Message")                                                                        \
    X(203, "%d columns exceeds the maximum limit of %d columns.")                                  \
    X(204, "Internal Error, Bind parameter mismatch.")                                             \
    X(205, "Select error: Column lists do not match.")                                             \
    X(206, "Maximum error limit has been reached.")                                               \
    X(207, "The value '%s' of column %s is not a number.")

#define DP_MSG_INVALID_ARGUMENTS 200
#define DP_MSG_CANNOT_OPEN 201
#define DP_MSG_ERROR_MESSAGE 202
#define DP_MSG_TOO_MANY_COLUMNS 203
#define DP_MSG_BIND_MISMATCH 204
#define DP_MSG_COLUMNS_DIFFER 205
#define DP_MSG_ERROR_LIMIT 206
#define DP_MSG_NOT_A_NUMBER 207

#endif
