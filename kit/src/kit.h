/* Shared helpers of the kit's programs, archived once into libkit.a.
 * The programs are C11 with the POSIX.1-2008 interfaces, which the makefile
 * selects for every compile (-D_POSIX_C_SOURCE=200809L), so that the order
 * of includes never matters. */
#ifndef KIT_H
#define KIT_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

/* --- messages and exit (kitio.c) --------------------------------------- */

/* The program's name as used in messages; set by kit_init. */
extern const char* kit_name;

/* Records the program name and the usage text. `--help` as the only
 * argument prints the usage on standard output and exits with status 0. */
void kit_init(int argc, char** argv, const char* usage);

/* "name: message" on standard error. */
void kit_warn(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* "name: what: <system error text>" on standard error, for errno. */
void kit_warn_errno(const char* what);

/* kit_warn, then exit with `status`. */
_Noreturn void kit_die(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));

/* The usage line on standard error, then exit with `status`. */
_Noreturn void kit_usage(int status);

/* The operands after the options (getopt's optind), or "-" alone, standard
 * input, when there are none. The list ends with NULL. */
char* const* kit_operands(int argc, char** argv);

/* Opens an input file for reading; "-" is standard input. Warns and
 * returns NULL when the file cannot be opened. */
FILE* kit_open(const char* path);

/* Closes an input opened by kit_open (standard input stays open). Returns
 * false, after a warning, when reading it failed. */
bool kit_close(FILE* file, const char* path);

/* Writes the "==> NAME <==" line that separates files in multi-file
 * output, after an empty line unless it is the first; "-" is shown as
 * "standard input". */
void kit_file_header(const char* path, bool* first);

/* Flushes standard output. Returns `status`, or `trouble` after a warning
 * when anything written to standard output was lost. */
int kit_finish(int status, int trouble);

/* --- growable byte buffers and line reading (lines.c) ------------------ */

typedef struct {
  char* data;
  size_t len;
  size_t cap;
} kit_buf;

void kit_buf_append(kit_buf* buf, const char* bytes, size_t count);
void kit_buf_push(kit_buf* buf, char byte);
void kit_buf_free(kit_buf* buf);

/* Reads the next line, its delimiter included when present, replacing the
 * buffer's content. Returns false at end of input with nothing read; a last
 * line without delimiter is returned as it is. Lines may hold any byte. */
bool kit_read_line(FILE* file, kit_buf* line, int delimiter);

/* Appends the whole rest of the input to the buffer. */
void kit_read_all(FILE* file, kit_buf* buf);

/* The offset at which the last `count` lines of the text begin (0 when it
 * has fewer); a last line without delimiter counts as a line. */
size_t kit_last_lines_start(const char* text, size_t len, uintmax_t count, int delimiter);

/* Aborts with a message when memory runs out. */
void* kit_alloc(size_t size);
void* kit_realloc(void* block, size_t size);

/* A growable list of byte strings (each line keeps its own storage). */
typedef struct {
  char* data;
  size_t len;
} kit_line;

typedef struct {
  kit_line* items;
  size_t count;
  size_t cap;
} kit_lines;

/* Appends a copy of `len` bytes. */
void kit_lines_add(kit_lines* lines, const char* data, size_t len);
void kit_lines_free(kit_lines* lines);

/* --- numbers (numbers.c) ----------------------------------------------- */

enum kit_number { KIT_NUMBER_OK, KIT_NUMBER_INVALID, KIT_NUMBER_TOO_LARGE };

/* Parses a whole text of decimal digits (no sign, no blanks). Values above
 * UINTMAX_MAX give KIT_NUMBER_TOO_LARGE with *value set to UINTMAX_MAX. */
enum kit_number kit_parse_unsigned(const char* text, uintmax_t* value);

/* Like kit_parse_unsigned, and the value must also fit in size_t; larger
 * values saturate to SIZE_MAX and still count as valid, since a count that
 * large means "everything" to the programs that use it. */
bool kit_parse_count(const char* text, size_t* value);

/* Parses a count in the form [blanks][+|-]DIGITS. *sign is '+', '-' or 0
 * when none was written. Returns KIT_NUMBER_INVALID for anything else and
 * KIT_NUMBER_TOO_LARGE when the digits exceed UINTMAX_MAX. */
enum kit_number kit_parse_signed_count(const char* text, char* sign, uintmax_t* value);

#endif
