/* The runtime error texts and the texts of the error box and of error locations, once:
 * (message id, text). qwcore.rc builds its string table from this list, and the interpreter falls
 * back on the same texts where a module carries no resources (a test program that links the
 * interpreter statically). Plain preprocessor only: the resource compiler reads this file too. */
#ifndef QW_INTERPRETER_VALUES_MESSAGES_H
#define QW_INTERPRETER_VALUES_MESSAGES_H

/* Pairs message ids with texts as rows of X(id, text), which yield nothing until a user supplies X
   and expands the list. No separator stands between rows, so X must bring its own comma or line
   form. The texts double as printf formats: a caller's arguments must match the conversions in
   number, type and order, as in 25009, which takes a string, two longs and a string. Ids rise with
   gaps, such as 20578, and must stay unique. Every row but the last ends in a backslash, so a row
   appended at the end needs one added to the row before it. */
#define RT_MESSAGE_TABLE(X) \
    X(20100, "Quillenworks Application Execution Error (R%04d)") \
    X(20101, "Quillenworks Fatal Execution Error (R%04d)") \
    X(20102, "Fatal Application Error.\n\nOccurred") \
    X(20103, "Application terminated.\n\nError: %s") \
    X(20104, " at line %d in %s event") \
    X(20105, " at line %d in function %s") \
    X(20106, " of object %s of %s.") \
    X(20107, " of object %s.") \
    X(20108, "Quillenworks Unable To Continue") \
    X(20501, "Divide by zero") \
    X(20502, "Null object reference") \
    X(20503, "Array boundary exceeded") \
    X(20504, "Enumerated value is out of range for function") \
    X(20505, "Negative value encountered in function") \
    X(20506, "Invalid Rowframe row/column specified") \
    X(20507, "Unresolvable external %s when linking reference") \
    X(20508, "Reference of array with null subscript") \
    X(20509, "DLL function not found in current application") \
    X(20510, "Unsupported argument type in DLL function %s") \
    X(20511, "Object file %s is out of date, must be converted to current version") \
    X(20512, "Rowframe column type does not match GetItem type") \
    X(20513, "Unresolved property reference") \
    X(20514, "Error opening DLL library %s for external function") \
    X(20515, "Error calling external function %s") \
    X(20516, "Maximum string size exceeded") \
    X(20517, "Rowframe referenced in Rowframe object does not exist") \
    X(20518, "Function doesn't return value") \
    X(20519, "Cannot convert %s in Any variable to %s") \
    X(20520, "Database command has not been successfully prepared") \
    X(20521, "Bad runtime function reference") \
    X(20522, "Unknown object type: %s") \
    X(20523, "Cannot assign object of type %s to variable of type %s") \
    X(20524, "Function call doesn't match its definition") \
    X(20525, "Double or Real expression has overflowed") \
    X(20526, "Field %s assignment not supported") \
    X(20527, "Cannot take a negative to a non-integer power") \
    X(20528, "VBX Error: %s") \
    X(20529, "Non-array expected in ANY variable") \
    X(20530, "Cannot find data type %s") \
    X(20531, "Cannot 'create' autoinstantiate user object %s") \
    X(20532, "Name not found calling external object function %s") \
    X(20533, "Invalid parameter type calling external object function %s") \
    X(20534, "Incorrect number of parameters calling external object function %s") \
    X(20535, "Error calling external object function %s") \
    X(20536, "Name not found accessing external object property %s") \
    X(20537, "Type mismatch accessing external object property %s") \
    X(20538, "Incorrect number of subscripts accessing external object property %s") \
    X(20539, "Error accessing external object property %s") \
    X(20540, "Mismatched ANY data types in expression: %s, %s") \
    X(20541, "Illegal ANY data type in expression: %s") \
    X(20542, "Specified argument type differs from required argument type at runtime in DLL function %s.\n (invalid stack pointer on return from function call)") \
    X(20543, "Parent object doesn't exist") \
    X(20544, "Function has conflicting argument or return type in ancestor") \
    X(20545, "Internal table overflow. Maximum number of objects exceeded") \
    X(20546, "Null object reference cannot be assigned or passed to a variable of this type") \
    X(20547, "Array expected in ANY variable") \
    X(20548, "Size mismatch in array to object conversion") \
    X(20549, "Type mismatch in array to object conversion") \
    X(20550, "Distributed Service Error: %s") \
    X(20551, "Bad argument list for function/event: %s") \
    X(20552, "Distributed Communications Error: %s") \
    X(20553, "The server '%s' could not be located.  It is probably not started.") \
    X(20554, "The server '%s' is rejecting new messages. It is in the process of shutting down.") \
    X(20555, "The request caused an abnormal termination, the connection has been closed.") \
    X(20556, "A message was not fully transmitted.") \
    X(20557, "This connection object is not connected to a server.") \
    X(20558, "Object instance does not exist") \
    X(20559, "Invalid column range") \
    X(20560, "Invalid row range") \
    X(20561, "Invalid conversion of %d dimensional array to object") \
    X(20562, "The server '%s' is busy and not accepting new connections.") \
    X(20563, "Function/event with no return value used in expression") \
    X(20564, "Object array expected in left side of assignment") \
    X(20565, "Dynamic function not found. Possible causes include:\npass by value/reference mismatch") \
    X(20566, "Invalid subscript for array index operation.") \
    X(20567, "NULL object reference cannot be assigned or passed to an autoinstantiate") \
    X(20568, "NULL object reference cannot be passed to external DLL function %s") \
    X(20569, "Function %s cannot be called from a secured runtime session") \
    X(20570, "External DLL function %s cannot be called from a secured runtime session") \
    X(20571, "General protection fault occurred") \
    X(20572, "'%s' failed with an operating system error code of '%x'") \
    X(20573, "Reference parameters cannot be passed to an asynchronous shared/remote object method") \
    X(20574, "Reference parameters cannot be passed to a shared object method") \
    X(20575, "The server has forced the client to disconnect") \
    X(20576, "Passing NULL as a parameter to external function %s") \
    X(20577, "Object passed to shared/remote object method is not a nonvisual user object") \
    X(20579, "The argument to %s must be an array.") \
    X(20580, "The server has timed out the client connection") \
    X(20581, "Function argument file creator must be a four character string,") \
    X(20582, "Function argument file type must be a four character string,") \
    X(20583, "Attempt to invoke a function or event that is not accessible") \
    X(20584, "Wrong number of arguments passed to function/event call") \
    X(20585, "Error in reference argument passed in function/event call") \
    X(20586, "Ambiguous function/event reference") \
    X(20587, "The connection to the server has been lost") \
    X(20588, "Cannot ask for ClassDefinition Information on open painter: %s.") \
    X(20589, "5.0 style proxy objects are not supported. Copy the new style proxy that was generated at migration time.") \
    X(20590, "Cannot assign array of type %s to variable of type array of %s") \
    X(20591, "Cannot convert %s in Any variable to %s. Possible cause uninitialized value.") \
    X(20592, "Required property %s is missing.") \
    X(20593, "CORBA User Exception: %s") \
    X(20594, "CORBA System Exception: %s") \
    X(20595, "CORBA Objects may not be created locally.") \
    X(20596, "Exception Thrown has not been handled") \
    X(20597, "Cannot save %s because of a circular reference problem.\nPossible causes:\n\t1. This object references another class which in turn references this object.\n\t2. Some other circular reference is pointing back to this object causing a dead-lock condition.\n\nSuggested actions:\n\t1. Temporarily remove the circular reference from the referenced object.\n\t2. Make your required changes to this object to refer to that object.\n\t3. Re-add the circular reference you removed in step 1.\n\t4. Perform a Full Rebuild (recommended).") \
    X(20598, "Obsolete object reference") \
    X(20599, "Error calling method of a QWNI object") \
    X(20600, "Error loading library containing QWNI object") \
    X(20601, "Error unloading library containing QWNI object") \
    X(20602, "Error creating QWNI object") \
    X(20603, "Error destroying QWNI object") \
    X(20604, "Executing HALT statement in a server component is strictly forbidden and simply throwing this runtime error.") \
    X(25000, "Application reference could not be resolved") \
    X(25001, "Failure loading dynamic library") \
    X(25002, "Missing ancestor object %s") \
    X(25003, "Missing ancestor object %s in %s") \
    X(25004, "Conflicting ancestor object %s in %s and %s") \
    X(25005, "Window close occurred processing yield function") \
    X(25006, "Database Interface does not support Remote Procedure Calls") \
    X(25007, "Database Interface does not support Array variables (function %s)") \
    X(25008, "Blob variable for %s cannot be empty") \
    X(25009, "Maximum %s size %ld (%ld) exceeded for %s") \
    X(25010, "Internal Runtime Engine failure.  Contact Corvane Tech. Support. (NOOP)") \
    X(25012, "Cursor is not open") \
    X(25013, "Procedure has not been executed or has no results") \
    X(25014, "Internal Runtime Engine failure.  Contact technical support (GOSUB_RETURN)") \
    X(25703, "Cursor is already open") \
    X(25704, "Procedure has already been executed") \
    X(25705, "Mismatch between retrieve columns and fetch columns") \
    X(25706, "Select returned more than one row") \
    X(25707, "Login failed") \
    X(25708, "Transaction not connected") \
    X(25709, "Transaction already connected") \
    X(25710, "Commit invalid when autocommit = TRUE") \
    X(25711, "Rollback invalid when autocommit = TRUE") \
    X(25712, "Database does not support WHERE CURRENT OF <cursor-name>") \
    X(25713, "Mismatch between prepared number of substitution variables and execute parameters") \
    X(25714, "Database does not support FETCH ( FIRST/LAST/PRIOR )") \
    X(25715, "Open <cursor> or execute <procedure> must reference DESCRIPTOR") \
    X(25716, "Database statement must refer to blob variable") \
    X(25717, "Blob variable for UPDATEBLOB cannot be empty") \
    X(25718, "Transaction not connected. Transaction Pool limit exceeded")

/* Texts of the error box and of the location of an error. */
#define RT_MSG_CAPTION 20100        /* box caption, numbers below 25000 */
/* The limit is the number itself: 24999 still takes the plain caption and 25000 takes this one.
   Location texts stop at the same limit, so an error under this caption has a message without line
   or routine. The %04d sets a minimum width, not a maximum: 2 is shown as R0002, while 25000 keeps
   its five digits. Both captions take one int, so the caller can choose the id first and format
   either the same way. */
#define RT_MSG_FATAL_CAPTION 20101  /* box caption, numbers of 25000 and more */
/* Takes one string, the error text, and holds no number, since that stands in the caption. The
   fixed part "Application terminated.", two line feeds and "Error: " adds 32 characters. An error
   text at its full length of 999 therefore makes a box text of 1031 characters, and a buffer for
   it needs 1032 bytes with the terminator. A longer wording here raises that figure, so check the
   buffers that receive it. */
#define RT_MSG_TERMINATED 20103     /* box text */
#define RT_MSG_AT_EVENT 20104
#define RT_MSG_AT_FUNCTION 20105
/* Used for an object routine when the class and the group have different names. The order of the
   two strings matters, class first and group second, and as both are strings the compiler cannot
   notice a swap. Class cb_ok in group w_main gives " of object cb_ok of w_main.", appended after
   the event or function text, so its leading space and closing full stop complete the sentence. */
#define RT_MSG_OF_OBJECT_OF 20106
/* The short form for a class that bears its group's name, which would otherwise be printed twice.
   The comparison ignores case, so W_Main in w_main counts as equal and gives " of object W_Main.".
   It takes one string where the longer form takes two, so the id and the arguments must be chosen
   together. Like the other ids here it repeats a number from the table: renumbering a row means
   changing both, or the lookup finds no text and returns "". */
#define RT_MSG_OF_OBJECT 20107

#endif
