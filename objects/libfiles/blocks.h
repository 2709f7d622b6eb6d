/* The stored form of a class library: a file of 512-byte blocks, frozen for good because the
 * group layer, the grid engine's compiled images and the test library builder all write into it.
 *
 * A block number is relative to the library's base, the file offset of its HDR* block: block n
 * starts at base + 512 n, block 0 is the header. A standalone library (".qwl", ".qwd", ".tmp") has
 * its base at 0 and no trailer. A library appended to an executable or a shared library follows
 * the image at any offset and ends with a TRL* block in the file's last 512 bytes, which holds the
 * base; the file is then exactly base + 512 x block count + 512 bytes long.
 *
 * Every number is a little-endian u32; every block starts with its 4-byte ASCII tag (asterisk
 * included). Text fields are zero-terminated and zero-padded. Relies on nothing but the compiler. */
#ifndef QW_OBJECTS_LIBFILES_BLOCKS_H
#define QW_OBJECTS_LIBFILES_BLOCKS_H

#include <stddef.h>
#include <stdint.h>

#define LMI_BLOCK_SIZE 512u
#define LMI_TAG_SIZE 4u

#define LMI_TAG_HDR "HDR*"
#define LMI_TAG_FRE "FRE*"
#define LMI_TAG_NOD "NOD*"
#define LMI_TAG_ENT "ENT*"
#define LMI_TAG_DAT "DAT*"
#define LMI_TAG_TRL "TRL*"

#define LMI_PRODUCT_NAME "Quillenworks" /* in a 16-byte field, zero-padded */
#define LMI_PRODUCT_FIELD 16u
#define LMI_FORMAT "0600"               /* four characters, no terminator */
#define LMI_FORMAT_FIELD 4u

#define LMI_NAME_FIELD 128u             /* entry names: at most 127 bytes, lower-cased */
#define LMI_NAME_MAX (LMI_NAME_FIELD - 1u)
#define LMI_COMMENT_FIELD 256u          /* comments: at most 255 characters */
#define LMI_COMMENT_MAX (LMI_COMMENT_FIELD - 1u)
#define LMI_NODE_SLOTS 125u             /* ENT* block numbers per NOD* block */
#define LMI_DATA_BYTES 500u             /* data bytes per DAT* block */

#ifdef __cplusplus

/* Block 0. */
struct LMI_HDR_BLOCK {
    char tag[LMI_TAG_SIZE];             /* "HDR*" */
    char product[LMI_PRODUCT_FIELD];    /* "Quillenworks" */
    char format[LMI_FORMAT_FIELD];      /* "0600" */
    uint32_t block_count;               /* blocks in use, the header included */
    uint32_t first_free;                /* head of the FRE* chain, 0 for none */
    uint32_t first_node;                /* head of the NOD* chain, 0 for an empty library */
    uint32_t entry_count;
    uint32_t created;                   /* seconds since 1970 */
    uint32_t modified;
    uint32_t generation;                /* raised on every flush: readers detect a change by it */
    char comment[LMI_COMMENT_FIELD];    /* the comment given when the library was created */
    unsigned char zero[204];
};
static_assert(sizeof(LMI_HDR_BLOCK) == LMI_BLOCK_SIZE, "HDR* block size");
static_assert(offsetof(LMI_HDR_BLOCK, product) == 4 && offsetof(LMI_HDR_BLOCK, format) == 20 &&
                  offsetof(LMI_HDR_BLOCK, block_count) == 24 &&
                  offsetof(LMI_HDR_BLOCK, first_free) == 28 &&
                  offsetof(LMI_HDR_BLOCK, first_node) == 32 &&
                  offsetof(LMI_HDR_BLOCK, entry_count) == 36 &&
                  offsetof(LMI_HDR_BLOCK, created) == 40 && offsetof(LMI_HDR_BLOCK, modified) == 44 &&
                  offsetof(LMI_HDR_BLOCK, generation) == 48 &&
                  offsetof(LMI_HDR_BLOCK, comment) == 52 && offsetof(LMI_HDR_BLOCK, zero) == 308,
              "HDR* block layout");

/* Directory blocks, chained. Directory order is ascending by entry name (byte comparison of the
 * lower-cased names) over the whole chain; the writer keeps it, readers do not rely on it. */
struct LMI_NOD_BLOCK {
    char tag[LMI_TAG_SIZE];             /* "NOD*" */
    uint32_t next;                      /* next NOD* block, 0 at the end */
    uint32_t used;                      /* slots used in this block, 0 to 125 */
    uint32_t slots[LMI_NODE_SLOTS];     /* ENT* block numbers */
};
static_assert(sizeof(LMI_NOD_BLOCK) == LMI_BLOCK_SIZE, "NOD* block size");
static_assert(offsetof(LMI_NOD_BLOCK, next) == 4 && offsetof(LMI_NOD_BLOCK, used) == 8 &&
                  offsetof(LMI_NOD_BLOCK, slots) == 12,
              "NOD* block layout");

/* One block per entry. */
struct LMI_ENT_BLOCK {
    char tag[LMI_TAG_SIZE];             /* "ENT*" */
    char name[LMI_NAME_FIELD];          /* lower-cased, with its extension */
    char comment[LMI_COMMENT_FIELD];    /* tabs, CR and LF are kept */
    uint32_t created;
    uint32_t modified;
    uint32_t length;                    /* data bytes */
    uint32_t first_data;                /* first DAT* block, 0 for an empty entry */
    uint32_t data_blocks;               /* DAT* blocks of the chain: length / 500 rounded up */
    unsigned char zero[104];
};
static_assert(sizeof(LMI_ENT_BLOCK) == LMI_BLOCK_SIZE, "ENT* block size");
static_assert(offsetof(LMI_ENT_BLOCK, name) == 4 && offsetof(LMI_ENT_BLOCK, comment) == 132 &&
                  offsetof(LMI_ENT_BLOCK, created) == 388 &&
                  offsetof(LMI_ENT_BLOCK, modified) == 392 &&
                  offsetof(LMI_ENT_BLOCK, length) == 396 &&
                  offsetof(LMI_ENT_BLOCK, first_data) == 400 &&
                  offsetof(LMI_ENT_BLOCK, data_blocks) == 404 && offsetof(LMI_ENT_BLOCK, zero) == 408,
              "ENT* block layout");

/* Data of one entry, chained. Every block but the last of a chain is full. */
struct LMI_DAT_BLOCK {
    char tag[LMI_TAG_SIZE];             /* "DAT*" */
    uint32_t next;                      /* next DAT* block of the entry, 0 at the end */
    uint32_t used;                      /* bytes used, 1 to 500 */
    unsigned char data[LMI_DATA_BYTES];
};
static_assert(sizeof(LMI_DAT_BLOCK) == LMI_BLOCK_SIZE, "DAT* block size");
static_assert(offsetof(LMI_DAT_BLOCK, next) == 4 && offsetof(LMI_DAT_BLOCK, used) == 8 &&
                  offsetof(LMI_DAT_BLOCK, data) == 12,
              "DAT* block layout");

/* Free blocks, chained. */
struct LMI_FRE_BLOCK {
    char tag[LMI_TAG_SIZE];             /* "FRE*" */
    uint32_t next;                      /* next free block, 0 at the end */
    unsigned char zero[504];
};
static_assert(sizeof(LMI_FRE_BLOCK) == LMI_BLOCK_SIZE, "FRE* block size");
static_assert(offsetof(LMI_FRE_BLOCK, next) == 4 && offsetof(LMI_FRE_BLOCK, zero) == 8,
              "FRE* block layout");

/* The last 512 bytes of a file that carries an appended library. */
struct LMI_TRL_BLOCK {
    char tag[LMI_TAG_SIZE];             /* "TRL*" */
    uint32_t base;                      /* file offset of the HDR* block */
    uint32_t block_count;               /* the library's block count when the trailer was written */
    unsigned char zero[500];
};
static_assert(sizeof(LMI_TRL_BLOCK) == LMI_BLOCK_SIZE, "TRL* block size");
static_assert(offsetof(LMI_TRL_BLOCK, base) == 4 && offsetof(LMI_TRL_BLOCK, block_count) == 8 &&
                  offsetof(LMI_TRL_BLOCK, zero) == 12,
              "TRL* block layout");

/* The DAT* blocks an entry of `length` bytes occupies. */
constexpr uint32_t lmi_data_blocks_for(uint32_t length)
{
    return (length + LMI_DATA_BYTES - 1u) / LMI_DATA_BYTES;
}

#endif /* __cplusplus */

#endif
