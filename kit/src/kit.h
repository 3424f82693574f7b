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

/* Records the program name (from argv[0]) and the usage text, which
 * --help, kit_print_usage and kit_usage show. */
void kit_init(int argc, char** argv, const char* usage);

/* "name: message" on standard error. */
void kit_warn(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* "name: what: <system error text>" on standard error, for errno. */
void kit_warn_errno(const char* what);

/* kit_warn, then exit with `status`. */
_Noreturn void kit_die(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));

/* "usage: name USAGE" and a newline on `stream`. */
void kit_print_usage(FILE* stream);

/* The usage line on standard error, then exit with `status`. */
_Noreturn void kit_usage(int status);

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

/* --- command-line options (options.c) ---------------------------------- */

/* The version every program reports for --version. */
#define KIT_VERSION "1.0.0"

/* Whether a long option takes an argument. An optional one is only ever
 * given as --name=VALUE; a required one also as the next argument. */
enum kit_argument { KIT_NO_ARGUMENT, KIT_REQUIRED_ARGUMENT, KIT_OPTIONAL_ARGUMENT };

/* Keys of options that have a long name only, above every byte value. */
#define KIT_LONG_KEY 256

/* One long option. A table of them ends with an entry whose name is NULL.
 * `key` is what kit_next_option returns for it: the letter of the short
 * option it spells out, or KIT_LONG_KEY + n for one without a letter. */
typedef struct {
  const char* name; /* without the leading "--" */
  enum kit_argument argument;
  int key;
} kit_long_option;

/* The state of one scan of the command line. kit_options_begin sets up
 * the first five fields; a program may then change `in_order`,
 * `is_operand` and `failure` before the first kit_next_option, reads the
 * results, and leaves the rest alone. */
typedef struct {
  /* Short options as getopt takes them: a letter, ':' after one that takes
   * an argument (attached or the next argument), '::' after one whose
   * argument is optional and only ever attached (-N10). */
  const char* shorts;
  /* Long options, or NULL; --help and --version are always there. */
  const kit_long_option* longs;
  /* Options only before the first operand, the rest all operands (the
   * programs whose namesakes read their operands so). By default options
   * may come anywhere among the operands, and "--" ends them. */
  bool in_order;
  /* Tells an argument that starts with '-' but is an operand (a negative
   * number); NULL when every such argument is an option. */
  bool (*is_operand)(const char* argument);
  /* The exit status of a usage error (EXIT_FAILURE unless changed). */
  int failure;

  /* Results. `argument` is the argument of the option just returned, or
   * NULL. Once kit_next_option has returned -1, `operands` holds the
   * operands in order, ending with NULL, `operand_count` how many there
   * are, and `free_operands` how many of them came before a "--". A
   * program may reorder or drop operands in place (keeping the NULL). */
  char* argument;
  char** operands;
  size_t operand_count;
  size_t free_operands;

  /* The scan itself. */
  int argc;
  char** argv;
  int next;            /* the next command-line word to look at */
  const char* cluster; /* the rest of a word of short options, or NULL */
  bool ended;          /* no options from here on */
  bool dashes_seen;    /* "--" ended them */
} kit_options;

/* Starts a scan of argv[1..argc-1] with the given short and long options
 * (see kit_options). kit_init must have been called. */
void kit_options_begin(kit_options* options, int argc, char** argv, const char* shorts, const kit_long_option* longs);

/* The next option: its letter or key, with options->argument set when it
 * has one; -1 when none are left. --help prints the usage on standard
 * output and exits with status 0, --version the program's name and
 * version. An unknown or ambiguous option, a missing argument or one given
 * to an option that takes none is reported, then the usage is printed on
 * standard error and the program exits with options->failure. Long options
 * may be shortened to any prefix that names only one of them. */
int kit_next_option(kit_options* options);

/* The operands after the scan, or "-" alone, standard input, when there
 * are none. The list ends with NULL. */
char* const* kit_operand_files(const kit_options* options);

/* The index of `text` in a NULL-terminated list of words, where `text`
 * may be any prefix that names only one of them; -1, after a message that
 * names `option`, when it names none or several. For option arguments
 * such as --group=METHOD. */
int kit_match_word(const char* text, const char* const* words, const char* option);

/* Reports "extra operand" and exits with a usage error (options->failure)
 * when there are more than `most` operands. */
void kit_check_operands(const kit_options* options, size_t most);

/* Reports "missing operand" (with none) or "missing operand after 'LAST'"
 * and exits with a usage error (options->failure) when there are fewer
 * than `least` operands. */
void kit_require_operands(const kit_options* options, size_t least);

/* What --help (when `help`) or --version answers: the usage or the
 * version line on standard output, then exit with status 0. For programs
 * that also answer to short spellings of them. */
_Noreturn void kit_answer_standard_option(bool help);

/* The text of a traditional -N option whose digit is an option letter: the
 * digit, then the rest of its word (`rest`, which may be NULL), in storage
 * the caller frees. */
char* kit_digit_option_text(int digit, const char* rest);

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

/* The length of a line read by kit_read_line without its delimiter. */
size_t kit_line_content(const kit_buf* line, int delimiter);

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

/* --- block input and output (blockio.c) -------------------------------- */

/* The size of one read: large enough that a program's time goes into its
 * own work, small enough to stay in the cache. */
#define KIT_BLOCK 131072

/* An input read from its descriptor in blocks. Zero-initialise it or set it
 * up with kit_input_open; the fields are read-only to programs, which look
 * at data[start, end), the bytes read but not yet taken. */
typedef struct {
  int fd;
  const char* name; /* as named on the command line; "-" is standard input */
  char* data;
  size_t start, end, cap;
  bool regular;      /* a regular file, whose reads never wait */
  bool at_end;       /* the descriptor gave end of input */
  int error;         /* errno of a failed read, reported by kit_input_close */
  kit_buf long_line; /* a line that outgrew the block, for kit_input_line */
} kit_input;

/* Opens `path` for reading ("-" is standard input). Warns "NAME: reason"
 * and returns false when it cannot be opened. */
bool kit_input_open(kit_input* input, const char* path);

/* Reads another block when nothing is left unread; returns the number of
 * unread bytes (data[start, end)), 0 at the end of input or after a read
 * error. Programs take bytes by moving past them with kit_input_take. */
size_t kit_input_fill(kit_input* input);

/* Like kit_input_open without the warning: errno says why it failed. */
bool kit_input_try(kit_input* input, const char* path);

/* Marks `count` unread bytes as taken. */
void kit_input_take(kit_input* input, size_t count);

/* The next block of the input: *block points at its bytes, valid until the
 * next call; returns how many, 0 at the end. */
size_t kit_input_block(kit_input* input, const char** block);

/* The next piece of a line: the unread bytes up to and including the next
 * `delimiter`, or all unread ones when none is among them; *ends_line says
 * whether it ends with the delimiter. Memory stays bounded whatever the
 * length of a line. Returns the length, 0 at the end of input. */
size_t kit_input_piece(kit_input* input, int delimiter, const char** piece, bool* ends_line);

/* The next whole line, its delimiter included when present, as kit_line
 * (data, len) valid until the next call; a last line without delimiter is
 * returned as it is. Returns false at the end with nothing read. */
bool kit_input_line(kit_input* input, int delimiter, kit_line* line);

/* Closes the input (standard input stays open, so that "-" may be named
 * again). Returns false, after "NAME: reason" on standard error, when
 * reading it failed. */
bool kit_input_close(kit_input* input);

/* Standard output in large blocks, written straight to descriptor 1. A
 * program writes its standard output either all through these or all
 * through stdio, never both; kit_finish and the warnings flush it. After a
 * failed write everything more is dropped and kit_output_failed is true. */
void kit_write(const void* bytes, size_t count);
void kit_write_string(const char* text);
void kit_write_byte(char byte);

/* A number in decimal, right-aligned in `width` columns filled with `pad`
 * (' ' or '0'), as printf's "%*ju" and "%0*ju" write it. */
void kit_write_number(uintmax_t value, int width, char pad);

/* Writes out what is buffered; false when a write failed (errno says why). */
bool kit_write_flush(void);

/* Whether writing standard output has failed; errno is then its reason. */
bool kit_output_failed(void);

/* How many of the `count` bytes at `data` equal `byte`, 32 at a time. */
size_t kit_count_byte(const char* data, size_t count, char byte);

/* --- the loop over input files (blockio.c) ------------------------------ */

/* What kit_each_file does with each input. */
typedef struct {
  /* "==> NAME <==" before each input that opened (kit_file_header). */
  bool headers;
  /* "-" names a file called "-", not standard input. */
  bool dash_is_a_file;
  /* Reads one opened input; returns false when it failed and said so. */
  bool (*process)(kit_input* input, void* context);
  /* Optional: called after the input is closed, with whether reading it went
   * well, for results printed after the input's own messages. */
  void (*after)(const char* name, bool ok, void* context);
  void* context;
} kit_each;

/* Opens, processes and closes each of `files` (a NULL-terminated list, as
 * kit_operand_files gives) in order; "-" is standard input unless
 * `dash_is_a_file`. An input that cannot be opened is
 * reported and skipped. Returns EXIT_SUCCESS, or EXIT_FAILURE when any input
 * could not be opened or read or `process` failed. */
int kit_each_file(char* const* files, const kit_each* each);

/* Writes the "==> NAME <==" line that separates files in multi-file
 * output through kit_write, after an empty line unless it is the first; "-"
 * is shown as "standard input". */
void kit_write_file_header(const char* path, bool* first);

/* --- numbers (numbers.c) ----------------------------------------------- */

enum kit_number { KIT_NUMBER_OK, KIT_NUMBER_INVALID, KIT_NUMBER_TOO_LARGE };

/* Parses an option value as the utilities read one: white space, an
 * optional '+', then decimal digits and nothing after them; a '-' is only
 * taken before zeros ("-0" is 0). Values above UINTMAX_MAX give
 * KIT_NUMBER_TOO_LARGE with *value set to UINTMAX_MAX. */
enum kit_number kit_parse_unsigned(const char* text, uintmax_t* value);

/* Like kit_parse_unsigned, and the value must also fit in size_t; larger
 * values saturate to SIZE_MAX and still count as valid, since a count that
 * large means "everything" to the programs that use it. */
bool kit_parse_count(const char* text, size_t* value);

/* Reads white space, an optional '+' and decimal digits at the start of
 * `text`, a count that may not be negative (not even "-0"); values above
 * SIZE_MAX saturate. Returns where the digits end, or NULL when there are
 * none. */
const char* kit_scan_size(const char* text, size_t* value);

/* Parses a count in the form [blanks][+|-]DIGITS. *sign is '+', '-' or 0
 * when none was written. Returns KIT_NUMBER_INVALID for anything else and
 * KIT_NUMBER_TOO_LARGE when the digits exceed UINTMAX_MAX. */
enum kit_number kit_parse_signed_count(const char* text, char* sign, uintmax_t* value);

/* The count of a -n or -c option, as kit_parse_signed_count reads it; ends
 * the process with status 1 and "invalid number of UNIT" when it is not
 * one or does not fit. */
uintmax_t kit_parse_count_argument(const char* text, const char* unit, char* sign);

/* --- the ends of inputs, for head and tail (ends.c) --------------------- */

/* Parses a count of head or tail: [blanks][+]DIGITS and an optional
 * multiplier suffix, as the namesakes take them: b (512), k or K (1024),
 * m or M (1024^2), then G T P E Z Y; a letter followed by iB is the same,
 * by B the power of 1000 (kB, MB). KIT_NUMBER_TOO_LARGE when the value
 * exceeds UINTMAX_MAX. */
enum kit_number kit_parse_size(const char* text, uintmax_t* value);

/* The count of a -n or -c option, as kit_parse_size reads it; ends the
 * process with status 1 and "invalid number of UNIT" when it is not one or
 * does not fit. */
uintmax_t kit_size_argument(const char* text, const char* unit);

/* The text of the count of a traditional option such as -5c or -2b: its
 * `count` digits, then the multiplier letter (none when 0), in storage the
 * caller frees. */
char* kit_traditional_count(const char* digits, size_t count, char multiplier);

/* The last part of an input, kept while the input streams past: the last
 * bytes or the last lines. Memory stays within about twice what is kept
 * plus one block, whatever the size of the input. Zero-initialise it, with
 * `delimiter` set to the line delimiter when lines are counted. */
typedef struct {
  int delimiter; /* the end of a line; lines are not tracked when negative */
  kit_buf text;  /* text.data[start, text.len) is kept */
  size_t start;
  uintmax_t base;   /* the input offset of text.data[0] */
  uintmax_t* ends;  /* input offsets just past each delimiter kept, oldest first (a ring) */
  size_t first_end; /* the ring's oldest entry */
  size_t end_count;
  size_t end_cap;
} kit_window;

/* What happens to the bytes a window drops: gone, or written out. */
enum kit_dropped { KIT_FORGET_DROPPED, KIT_WRITE_DROPPED };

/* Appends the next bytes of the input to the window. */
void kit_window_add(kit_window* window, const char* bytes, size_t count);

/* Drops the oldest bytes until at most `keep` remain. */
void kit_window_keep_bytes(kit_window* window, uintmax_t keep, enum kit_dropped dropped);

/* Drops the oldest lines until at most `keep` remain, a last line without
 * delimiter counting as a line. */
void kit_window_keep_lines(kit_window* window, uintmax_t keep, enum kit_dropped dropped);

/* How many bytes of the input have been dropped so far. */
uintmax_t kit_window_dropped(const kit_window* window);

/* Writes what is kept to standard output (kit_write). */
void kit_window_write(const kit_window* window);

void kit_window_free(kit_window* window);

/* Streams the input through a window that keeps its last `keep` lines
 * (bytes when `delimiter` is negative): with KIT_WRITE_DROPPED writes all
 * but those, as head -n -N does, else writes only those at the end, as
 * tail does. Returns how many bytes were dropped. */
uintmax_t kit_keep_last(kit_input* in, uintmax_t keep, int delimiter, enum kit_dropped dropped);

/* Takes the first `count` lines (bytes when `delimiter` is negative) of
 * the input, a block at a time however long a line, writing them with
 * KIT_WRITE_DROPPED. Returns how many bytes were taken. */
uintmax_t kit_pass_first(kit_input* in, uintmax_t count, int delimiter, enum kit_dropped passed);

#endif
