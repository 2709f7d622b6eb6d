/* The texts of the service-manager interface, once: the detail texts of its errors (26001-26024)
 * the numbered trace lines (26300-26324; there is no 26311), and the socket driver's texts and
 * Winsock error names (its code or the error number plus 7100), the named-pipe driver's texts (its
 * code plus 20000). qwcore.rc builds its string table
 * from this list (remote/remote.rc), and smi_message_text falls back on the same texts where the
 * module carries no resources (a test program). Plain preprocessor only: the resource compiler
 * reads this file too. */
#ifndef QW_REMOTE_SMI_MESSAGES_H
#define QW_REMOTE_SMI_MESSAGES_H

/* Each row calls the macro passed as X with an id and a text, so one list can become table rows or
   resource entries. Insert a new row at its place by number: smi_messages.cpp stops compiling if
   ids do not strictly rise. No // comment may stand between rows, because the trailing backslash
   would draw the rows after it into the comment. The offsets work out like this: WSAECONNRESET is
   10054, and 10054 + 7100 = 17154; pipe code 1001 + 20000 = 21001. Texts are printf formats, so
   changing a placeholder means changing each caller's arguments. */
#define SMI_MESSAGE_TABLE(X) \
    X(17051, "Hostname was not found %s, (%X)") \
    X(17052, "Service name %s was not found, (%X)") \
    X(17053, "WSAStartup call failed with error %s, (%X)") \
    X(17054, "Ioctsocket call failed with error %s, (%X)") \
    X(17055, "Bind call failed with error %s, (%X)") \
    X(17056, "Listen call failed with error %s, (%X)") \
    X(17057, "Accept call failed with error %s, (%X)") \
    X(17058, "Send call failed with the error %s, (%X)") \
    X(17059, "Recv call failed with the error %s, (%X)") \
    X(17060, "Setsockopt call failed with the error %s, (%X)") \
    X(17061, "Connect call failed with error %s, (%X)") \
    X(17062, "Winsock driver internal error, (%X)") \
    X(17063, "Recv call timed out, (%X)") \
    X(17064, "No message handler has been installed yet, (%X)") \
    X(17065, "Send call failed to complete after %d retries, (%X)") \
    X(17066, "Recv call failed to complete after %d retries, (%X)") \
    X(17067, "Error attempting to create a new socket, (%X)") \
    X(17068, "Out of memory attempting to allocate %s, (%X)") \
    X(17069, "Attemped to connect while already connected to a remote host, (%X)") \
    X(17070, "Cannot send a message before being connected to a remote host, (%X)") \
    X(17071, "No connection parameters were specified, (%X)") \
    X(17072, "No context was provided, (%X)") \
    X(17073, "Error attempting to register socket for async notification, (%X)") \
    X(17074, "Attempt to register a window class failed, (%X)") \
    X(17075, "Attempt to create a new window failed, (%X)") \
    X(17076, "Function is not implemented at this time, (%X)") \
    X(17104, "WSAEINTR") \
    X(17109, "WSAEBADF") \
    X(17113, "WSAEACCES") \
    X(17114, "WSAEFAULT") \
    X(17122, "WSAEINVAL") \
    X(17124, "WSAEMFILE") \
    X(17135, "WSAEWOULDBLOCK") \
    X(17136, "WSAEINPROGRESS") \
    X(17137, "WSAEALREADY") \
    X(17138, "WSAENOTSOCK") \
    X(17139, "WSAEDESTADDRREQ") \
    X(17140, "WSAEMSGSIZE") \
    X(17141, "WSAEPROTOTYPE") \
    X(17142, "WSAENOPROTOOPT") \
    X(17143, "WSAEPROTONOSUPPORT") \
    X(17144, "WSAESOCKTNOSUPPORT") \
    X(17145, "WSAEOPNOTSUPP") \
    X(17146, "WSAEPFNOSUPPORT") \
    X(17147, "WSAEAFNOSUPPORT") \
    X(17148, "WSAEADDRINUSE") \
    X(17149, "WSAEADDRNOTAVAIL") \
    X(17150, "WSAENETDOWN") \
    X(17151, "WSAENETUNREACH") \
    X(17152, "WSAENETRESET") \
    X(17153, "WSAECONNABORTED") \
    X(17154, "WSAECONNRESET") \
    X(17155, "WSAENOBUFS") \
    X(17156, "WSAEISCONN") \
    X(17157, "WSAENOTCONN") \
    X(17158, "WSAESHUTDOWN") \
    X(17159, "WSAETOOMANYREFS") \
    X(17160, "WSAETIMEDOUT") \
    X(17161, "WSAECONNREFUSED") \
    X(17162, "WSAELOOP") \
    X(17163, "WSAENAMETOOLONG") \
    X(17164, "WSAEHOSTDOWN") \
    X(17165, "WSAEHOSTUNREACH") \
    X(17166, "WSAENOTEMPTY") \
    X(17167, "WSAEPROCLIM") \
    X(17168, "WSAEUSERS") \
    X(17169, "WSAEDQUOT") \
    X(17170, "WSAESTALE") \
    X(17171, "WSAEREMOTE") \
    X(17193, "WSANOTINITIALISED") \
    X(18101, "WSAHOST_NOT_FOUND") \
    X(18102, "WSATRY_AGAIN") \
    X(18103, "WSANO_RECOVERY") \
    X(18104, "WSANO_DATA/WSANO_ADDRESS") \
    X(21001, "Error creating a named pipe server") \
    X(21002, "An error was encountered read a named pipe, error code %i.") \
    X(21003, "An error was encountered writing to a named pipe, error code %i.") \
    X(21004, "A device error occured while connecting to a named pipe.") \
    X(21005, "An error occured connecting to a named pipe, error code %i.") \
    X(21006, "The pipe specified in the connection parameters was not found.") \
    X(21007, "No pipe instance is available for the connection.") \
    X(21008, "An Error occurred while allocating a message buffer.") \
    X(21009, "Adequate connection information was not provided.") \
    X(21010, "A Named Pipe cannot listen on the Windows 95 Platform.") \
    X(25300, "DQW   AddRef  %s(%08X) refCount(%d)\r\n") \
    X(25301, "DQW   Release %s(%08X) refCount(%d)\r\n") \
    X(26001, "E01 An internal error has been detected (%X).") \
    X(26002, "E02 Out of memory attempting to allocate '%s' (%X).") \
    X(26003, "E03 This connection object is already connected to a server. (%X)") \
    X(26004, "E04 This transport object is already listening. (%X)") \
    X(26005, "E05 This transport object is not listening. (%X)") \
    X(26006, "E06 General error. ReasonCode(%08X).") \
    X(26007, "E07 Error in message format. MinorCode(%08X). (%X)") \
    X(26008, "E08 The message header was invalid. ReasonCode(%08X), (%X)") \
    X(26009, "E09 The version of the message is not recognized (%02X) (%X).") \
    X(26010, "E10 Could not find class '%s'. (%X)") \
    X(26011, "E11 Could not find enumerated type '%s'. (%X)") \
    X(26012, "E12 Mismatch in the number of fields for structure '%s'. Found %ld, expected %ld. (%X)") \
    X(26013, "E13 Could not create object of class '%s'. (%X)") \
    X(26014, "E14 Error assigning to field %d in class '%s'. (%X)") \
    X(26015, "E15 There is no session associated with the connection. (%X)") \
    X(26016, "E16 There is already a session associated with the connection. (%X)") \
    X(26017, "E17 Administrator authority is required. (%X)") \
    X(26018, "E18 Operation is unsupported while using the local driver. (%X)") \
    X(26019, "E19 Unsupported driver name, '%s'. (%X)") \
    X(26020, "E20 The connection request has been refused by the server. (user name '%s').") \
    X(26021, "E21 The connection '%s' could not be found.") \
    X(26022, "E22 A distributed connection cannot be made between ANSI and UNICODE versions of Quillenworks.") \
    X(26023, "E23 Create Session Request Failed - Possible resource issues on server (file %s, line %ld).") \
    X(26024, "E24 Missing property '%s'. (%X)") \
    X(26300, "SMI   AddRef  %s(%08X) refCount(%d)\r\n") \
    X(26301, "SMI   Release %s(%08X) refCount(%d)\r\n") \
    X(26302, "IPRC Send block of %li bytes, TID: %X\r\n") \
    X(26303, "IPRC Send block data:\r\n") \
    X(26304, "IPRC Read block of %li bytes, TID: %X\r\n") \
    X(26305, "IPRC Read block data:\r\n") \
    X(26306, "SMI      Property: %s='%s'\r\n") \
    X(26307, "SMI01 Connection(%08lX): Create Message: (%08lX), initial size %ld bytes\r\n") \
    X(26308, "SMI02 Connection(%08lX): ERROR OCCURRED: %s (%08lX) \r\n") \
    X(26309, "SMI03 Connection(%08lX): Send %sMessage: (%08lX) sequenceNumber(%ld) %s. %s (%08lX)\r\n") \
    X(26310, "SMI14 Listener  (%08lX): Close All Connections: Shutting down connection(%08x)...\r\n") \
    X(26312, "SMI04 Connection(%08lX): Waiting for reply: sequenceNumber(%ld)...\r\n") \
    X(26313, "SMI05 Connection(%08lX): Received Reply: (%08lX) sequenceNumber(%ld). %s (%08lX)\r\n") \
    X(26314, "SMI06 Connection(%08lX): Process %s Message: (%08lX) serviceId(%d), sequenceNumber(%ld). %s (%08lX)\r\n") \
    X(26315, "SMI07 Connection(%08lX): Connect: computerName(%s), serviceName(%s), driverName(%s). %s (%08lX)\r\n") \
    X(26316, "SMI08 Connection(%08lX): Disconnect: %s (%08lX)\r\n") \
    X(26317, "SMI08 Connection(%08lX): WaitForDisconnect: %s (%08lX)\r\n") \
    X(26318, "SMI09 Listener  (%08lX): ERROR OCCURRED: %s (%08lX)\r\n") \
    X(26319, "SMI10 Listener  (%08lX): Start Listening: computerName(%s), serviceName(%s), driverName(%s). %s (%08lX)\r\n") \
    X(26320, "SMI11 Listener  (%08lX): Stop Listening: %s (%08lX)\r\n") \
    X(26321, "SMI12 Listener  (%08lX): Open Connection: (%08lX). numConnections(%d), %s (%08lX)\r\n") \
    X(26322, "SMI13 Listener  (%08lX): Close Connection: (%08X). %s (%08lX)\r\n") \
    X(26323, "SMI15 Listener  (%08lX): Close All Connections: %s (%08lX)\r\n") \
    X(26324, "SMI16 Listener  (%08lX): Create Session: (%08lX). %s (%08lX)\r\n")

/* The socket driver's trace lines (no string resources of their own). */
#define SMI_WSD02_SOCKET_OPEN "WSD02 ~DQW_WINSOCK_CONNECTION: Error! socket hasn't been closed\r\n"
/* Takes a string, then the count as a long. Like the other lines of this group it is a plain
   literal outside SMI_MESSAGE_TABLE, so smi_message_text cannot return it; the code that traces it
   must use the macro itself. */
#define SMI_WSD04_CONNECTION_REFCOUNT "WSD04 %s: RefCount for connection object = %ld\r\n"
/* Has no placeholders and takes no arguments. The line end is part of the text here as in the rest
   of the group, so a writer that added its own would leave blank lines in the trace. */
#define SMI_WSD05_CONNECTED "WSD05 Socket connection successful.\r\n"
/* The code is printed in hexadecimal without a prefix, so 10054 appears as 2746; convert it before
   comparing it with the decimal numbers that other lines show. %X expects an unsigned int. */
#define SMI_WSD06_DISCONNECT_READ "WSD06 ReadHeader:\t Received disconnect code = %X\r\n"
/* Takes two ints, the Proto value first and the Len value second. Swapping them would still
   compile and print, only with the numbers under the wrong labels. A value held in a wider or
   unsigned type should be cast to int. */
#define SMI_WSD07_HEADER_READ "WSD07 ReadHeader:\t Proto = %d, Len = %d\r\n"
/* The result is a signed long in decimal, so a negative one keeps its sign: -1 prints as -1, where
   the %X of the disconnect line would show FFFFFFFF. */
#define SMI_WSD08_SENT "WSD08 Send: result = %ld\r\n"
/* Takes the same single long as the WSD08 line; the tag and the wording are what tell the two
   apart in a trace. */
#define SMI_WSD09_DISCONNECT_SENT "WSD09 SendDisconnect: result = %ld\r\n"
/* This result is an int, not the long of the two lines above. Both have 32 bits on Windows, but
   the argument's type should still follow the placeholder. */
#define SMI_WSD10_HEADER_FAILED "WSD10 WriteHeader failed: result = %d\r\n"
/* Has the same arguments in the same order as the WSD04 line, a string and then a long, so code
   that traces both counts can pass them alike. */
#define SMI_WSD11_LISTENER_REFCOUNT "WSD11 %s: RefCount for listener object = %ld\r\n"
/* The code appears in decimal, so a Winsock error can be looked up directly: add 7100 and search
   SMI_MESSAGE_TABLE, as 10061 + 7100 = 17161 leads to WSAECONNREFUSED. */
#define SMI_WSD13_UNKNOWN_ERROR "WSD13 Unknown error code: %ld\r\n"

#endif
