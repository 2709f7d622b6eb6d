/* The limits that bound what a peer can make a line's reader spend, shared by the transports that
 * read from outside (Winsock, NamedPipes): the option texts and their ranges, the defaults that
 * apply without them, and the growth of a body read as its bytes arrive. A listener's lines read
 * its properties; a client connection reads its own. Private to remote/.
 *
 *   "MaxConnections"    lines of one listener at once (1024; 1 to 65535): a line over it is
 *                       refused and closed at once
 *   "MaxReaderThreads"  reader threads of one listener's lines (128; 1 to 512): a Winsock line
 *                       past it is read by the listener's socket pool, a named-pipe line is
 *                       refused
 *   "MaxBodySize"       bytes of one frame's body (16 MiB; 4 KiB to 1 GiB): a larger frame ends
 *                       its line before anything is allocated for it
 *   "TimeOut"           the frame deadline, from a frame's first byte to its last: seconds on
 *                       Winsock (20; 1 to 1000), milliseconds on named pipes (20 s without it) */
#ifndef QW_REMOTE_SMI_LINE_LIMITS_H
#define QW_REMOTE_SMI_LINE_LIMITS_H

constexpr long kSmiDefaultMaxConnections = 1024;
constexpr long kSmiDefaultMaxReaderThreads = 128;
constexpr unsigned long kSmiDefaultMaxBody = 16UL * 1024 * 1024;
constexpr unsigned long kSmiDefaultFrameDeadlineMs = 20000;

/* The decimal value of an option text clamped into [low, high]; the fallback without a text. */
long smi_clamped_option(const char* text, long fallback, long low, long high);

long smi_max_connections(const char* text);
long smi_max_reader_threads(const char* text);
unsigned long smi_max_body(const char* text);

/* The room a body of `length` bytes should have once `received` of them arrived and `piece` more
 * are to be read: twice what arrived (at least 64 KiB), never more than the length. The buffer so
 * grows in few steps and holds at most about twice what the peer really sent. */
unsigned long smi_body_room(unsigned long received, unsigned long piece, unsigned long length);

/* The largest piece of a body read at once. */
constexpr unsigned long kSmiBodyPiece = 64 * 1024;

class SMI_LISTENER;

/* What a listener transport counts of its lines: the reader threads they hold (at most the
 * listener's MaxReaderThreads) and what the limits did to them, kept in the listener's statistics
 * block, where they can be read (SMI_STAT_*). The listener outlives the lines that count into it
 * (each line's connection holds it). */
class SmiLineCounts {
public:
    explicit SmiLineCounts(SMI_LISTENER* listener) : listener_(listener) {}
    void SetMaxReaders(long most) { max_readers_ = most; }
    /* A reader thread for a line, when the lines hold fewer than they may; give it back at the
     * line's end. */
    bool TakeReader();
    void GiveReader();
    void Count(int statistic);

private:
    SMI_LISTENER* listener_;
    long max_readers_ = kSmiDefaultMaxReaderThreads;
};

#endif
