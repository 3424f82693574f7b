/* sort: sort lines of text files.
 * Orderings, for the whole line or as key options: -b (ignore leading
 * blanks), -d (only blanks and letters and digits count), -f (fold lower
 * case to upper case), -i (only printable bytes count), -n (numeric:
 * [blanks][-]digits[.digits], anything else is 0), -g (floating point, as
 * strtold reads it; text that is not a number first, then NaN), -h (-n with
 * a K M G T P E Z Y suffix), -M (month names JAN..DEC, anything else first),
 * -V (version numbers), -R (by a hash of the key keyed from
 * --random-source=FILE or the system's random device, so that equal keys
 * stay together), -r (reverse).
 * Keys: -k POS1[,POS2] with POS F[.C][OPTS], or the traditional +POS1
 * [-POS2] counted from 0; -t CHAR separates fields instead of blank runs.
 * Modes: -c (check that the input is sorted, reporting the first disorder),
 * -C (the same, silently), -m (merge files that are already sorted).
 * Output: -o FILE (which may be an input), -u (one line of each run of
 * equal lines), -s (stable: no last-resort comparison of whole lines),
 * -z (lines end with NUL). -S SIZE, --parallel=N and -T DIR are checked
 * and then ignored: everything is sorted in memory, on one thread. Lines
 * that are equal by every key are ordered by their bytes unless -s or -u
 * is given. Status 2 on trouble, 1 when -c or -C finds disorder. */
#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "compare.h"

enum { TROUBLE = 2 };

static sort_order order;
static char line_end = '\n';

/* A line to sort, with the first bytes of its first key as a number: when
 * that key compares byte by byte (the default order, -k with -b, -f or
 * -r), most comparisons end at the prefix without touching the line. */
typedef struct {
  uint64_t prefix;
  const kit_line* line;
} entry;

/* 0 unless the prefixes decide where they differ; then 1, or -1 when
 * reversed. */
static int prefix_direction;

static int compare_entries(const entry* a, const entry* b) {
  if (prefix_direction != 0 && a->prefix != b->prefix) {
    return a->prefix < b->prefix ? -prefix_direction : prefix_direction;
  }
  return sort_compare(&order, a->line, b->line);
}

static void insertion_sort(entry* items, size_t count) {
  for (size_t i = 1; i < count; ++i) {
    entry item = items[i];
    size_t j = i;
    for (; j > 0 && compare_entries(&item, &items[j - 1]) < 0; --j) items[j] = items[j - 1];
    items[j] = item;
  }
}

/* A stable merge sort; `scratch` holds half of `count` entries. */
static void merge_sort(entry* items, entry* scratch, size_t count) {
  enum { SMALL = 12 };
  if (count <= SMALL) {
    insertion_sort(items, count);
    return;
  }
  size_t half = count / 2;
  merge_sort(items, scratch, half);
  merge_sort(items + half, scratch, count - half);
  if (compare_entries(&items[half], &items[half - 1]) >= 0) return; /* already in order */
  memcpy(scratch, items, half * sizeof *items);
  size_t i = 0, j = half, k = 0;
  while (i < half && j < count) items[k++] = compare_entries(&items[j], &scratch[i]) < 0 ? items[j++] : scratch[i++];
  while (i < half) items[k++] = scratch[i++];
}

/* --- the command line ------------------------------------------------------ */

enum {
  OPTION_CHECK = KIT_LONG_KEY,
  OPTION_SORT,
  OPTION_PARALLEL,
  OPTION_RANDOM_SOURCE,
};

static const kit_long_option long_options[] = {
    {"ignore-leading-blanks", KIT_NO_ARGUMENT, 'b'},
    {"check", KIT_OPTIONAL_ARGUMENT, OPTION_CHECK},
    {"dictionary-order", KIT_NO_ARGUMENT, 'd'},
    {"ignore-case", KIT_NO_ARGUMENT, 'f'},
    {"general-numeric-sort", KIT_NO_ARGUMENT, 'g'},
    {"human-numeric-sort", KIT_NO_ARGUMENT, 'h'},
    {"ignore-nonprinting", KIT_NO_ARGUMENT, 'i'},
    {"key", KIT_REQUIRED_ARGUMENT, 'k'},
    {"merge", KIT_NO_ARGUMENT, 'm'},
    {"month-sort", KIT_NO_ARGUMENT, 'M'},
    {"numeric-sort", KIT_NO_ARGUMENT, 'n'},
    {"output", KIT_REQUIRED_ARGUMENT, 'o'},
    {"parallel", KIT_REQUIRED_ARGUMENT, OPTION_PARALLEL},
    {"random-sort", KIT_NO_ARGUMENT, 'R'},
    {"random-source", KIT_REQUIRED_ARGUMENT, OPTION_RANDOM_SOURCE},
    {"reverse", KIT_NO_ARGUMENT, 'r'},
    {"sort", KIT_REQUIRED_ARGUMENT, OPTION_SORT},
    {"stable", KIT_NO_ARGUMENT, 's'},
    {"buffer-size", KIT_REQUIRED_ARGUMENT, 'S'},
    {"field-separator", KIT_REQUIRED_ARGUMENT, 't'},
    {"temporary-directory", KIT_REQUIRED_ARGUMENT, 'T'},
    {"unique", KIT_NO_ARGUMENT, 'u'},
    {"version-sort", KIT_NO_ARGUMENT, 'V'},
    {"zero-terminated", KIT_NO_ARGUMENT, 'z'},
    {NULL, KIT_NO_ARGUMENT, 0},
};

/* What the command line asks for, besides the ordering. */
typedef struct {
  char check_letter; /* 'c' or 'C' once a check was asked for, else 0 */
  bool merge, unique, stable;
  const char* output_name;
  const char* random_source; /* --random-source, or NULL */
} request;

/* A key with the place on the command line where it was given, since -k
 * keys and traditional ones are used in that order. */
typedef struct {
  sort_key key;
  bool has_options;
  int position;
} placed_key;

typedef struct {
  placed_key* items;
  size_t count;
} key_list;

static void add_key(key_list* keys, const sort_key* key, bool has_options, int position) {
  keys->items = kit_realloc(keys->items, (keys->count + 1) * sizeof *keys->items);
  size_t at = keys->count++;
  while (at > 0 && keys->items[at - 1].position > position) {
    keys->items[at] = keys->items[at - 1];
    --at;
  }
  keys->items[at].key = *key;
  keys->items[at].has_options = has_options;
  keys->items[at].position = position;
}

static void set_check(request* wanted, char letter) {
  if (wanted->check_letter != 0 && wanted->check_letter != letter) {
    kit_die(TROUBLE, "options '-cC' are incompatible");
  }
  wanted->check_letter = letter;
}

static void set_check_argument(request* wanted, const char* argument) {
  if (argument == NULL || strcmp(argument, "diagnose-first") == 0) {
    set_check(wanted, 'c');
  } else if (strcmp(argument, "quiet") == 0 || strcmp(argument, "silent") == 0) {
    set_check(wanted, 'C');
  } else {
    kit_warn("invalid argument '%s' for '--check'", argument);
    kit_usage(EXIT_FAILURE); /* the namesake's status for a bad option argument */
  }
}

static void set_sort_argument(sort_key* global, const char* argument) {
  static const struct {
    const char* name;
    char letter;
  } words[] = {{"general-numeric", 'g'}, {"human-numeric", 'h'}, {"month", 'M'},
               {"numeric", 'n'},         {"random", 'R'},        {"version", 'V'}};
  for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) {
    if (strcmp(argument, words[i].name) == 0) {
      sort_key_option(global, words[i].letter, false);
      return;
    }
  }
  kit_warn("invalid argument '%s' for '--sort'", argument);
  kit_usage(EXIT_FAILURE); /* the namesake's status for a bad option argument */
}

static void set_output(request* wanted, const char* name) {
  if (wanted->output_name != NULL && strcmp(wanted->output_name, name) != 0) {
    kit_die(TROUBLE, "multiple output files specified");
  }
  wanted->output_name = name;
}

static void set_random_source(request* wanted, const char* name) {
  if (wanted->random_source != NULL && strcmp(wanted->random_source, name) != 0) {
    kit_die(TROUBLE, "multiple random sources specified");
  }
  wanted->random_source = name;
}

/* --parallel=N: checked only, since the kit sorts on one thread and the
 * number of threads never changes the result. */
static void check_parallel(const char* text) {
  size_t threads;
  const char* end = kit_scan_size(text, &threads);
  if (end == NULL) kit_die(TROUBLE, "invalid --parallel argument '%s'", text);
  if (*end != '\0') kit_die(TROUBLE, "invalid suffix in --parallel argument '%s'", text);
  if (threads == 0) kit_die(TROUBLE, "number in parallel must be nonzero");
}

static void set_separator(const char* text) {
  int separator;
  if (strcmp(text, "\\0") == 0) {
    separator = '\0';
  } else if (text[0] == '\0') {
    kit_die(TROUBLE, "empty tab");
  } else if (text[1] != '\0') {
    kit_die(TROUBLE, "multi-character tab '%s'", text);
  } else {
    separator = (unsigned char)text[0];
  }
  if (order.separator >= 0 && order.separator != separator) kit_die(TROUBLE, "incompatible tabs");
  order.separator = separator;
}

/* -S SIZE: digits and one suffix of b % K M G T P E (kibibytes without
 * one). Only checked: the kit sorts in memory, and the size of the buffer
 * never changes the result. */
static void check_buffer_size(const char* text) {
  const char* p = text;
  while (isspace((unsigned char)*p)) ++p;
  if (*p == '+') ++p;
  uintmax_t value = 0;
  bool too_large = false;
  const char* digits = p;
  for (; isdigit((unsigned char)*p); ++p) {
    unsigned digit = (unsigned)(*p - '0');
    if (value > (UINTMAX_MAX - digit) / 10) too_large = true;
    value = value * 10 + digit;
  }
  if (p == digits) kit_die(TROUBLE, "invalid -S argument '%s'", text);
  static const char suffixes[] = "bKMGTPEZY";
  int power = 1;
  if (*p != '\0') {
    const char* found = strchr(suffixes, *p == 'k' || *p == 'm' || *p == 'g' || *p == 't' ? toupper(*p) : *p);
    if (*p == '%') {
      power = 0;
    } else if (found == NULL) {
      kit_die(TROUBLE, "invalid suffix in -S argument '%s'", text);
    } else {
      power = (int)(found - suffixes);
    }
    if (p[1] != '\0') kit_die(TROUBLE, "invalid suffix in -S argument '%s'", text);
  }
  for (int i = 0; i < power; ++i) {
    if (value > UINTMAX_MAX / 1024) too_large = true;
    value *= 1024;
  }
  if (too_large) kit_die(TROUBLE, "-S argument '%s' too large", text);
}

/* The scan of the command line, for is_old_key_end. */
static kit_options scan;

static int argv_index(const char* word) {
  for (int i = 0; i < scan.argc; ++i) {
    if (scan.argv[i] == word) return i;
  }
  return scan.argc;
}

/* The traditional end -POS2 is an operand like +POS1 right before it, not
 * a cluster of options. */
static bool is_old_key_end(const char* word) {
  if (scan.operand_count == 0 || scan.next < 2) return false;
  const char* before = scan.argv[scan.next - 2];
  if (scan.operands[scan.operand_count - 1] != before) return false;
  sort_key key;
  bool named;
  return sort_parse_old_start(before, &key, &named) && sort_parse_old_end(word, &key, &named);
}

/* Takes the traditional keys out of the operands, leaving the files. */
static void take_old_keys(key_list* keys) {
  size_t files = 0;
  for (size_t i = 0; i < scan.operand_count; ++i) {
    char* word = scan.operands[i];
    sort_key key;
    bool named = false;
    if (i < scan.free_operands && sort_parse_old_start(word, &key, &named)) {
      if (i + 1 < scan.free_operands && sort_parse_old_end(scan.operands[i + 1], &key, &named)) ++i;
      sort_check_key(&key);
      add_key(keys, &key, named, argv_index(word));
      continue;
    }
    scan.operands[files++] = word;
  }
  scan.operands[files] = NULL;
  scan.operand_count = files;
}

static void apply_option(int option, sort_key* global, key_list* keys, request* wanted) {
  switch (option) {
    case 'c':
    case 'C':
      set_check(wanted, (char)option);
      break;
    case OPTION_CHECK:
      set_check_argument(wanted, scan.argument);
      break;
    case 'b':
      global->skip_start_blanks = global->skip_end_blanks = true;
      break;
    case OPTION_SORT:
      set_sort_argument(global, scan.argument);
      break;
    case 'k': {
      sort_key key;
      bool named;
      sort_parse_key(scan.argument, &key, &named);
      add_key(keys, &key, named, scan.next - 1);
      break;
    }
    case 'm':
      wanted->merge = true;
      break;
    case 'o':
      set_output(wanted, scan.argument);
      break;
    case OPTION_PARALLEL:
      check_parallel(scan.argument);
      break;
    case OPTION_RANDOM_SOURCE:
      set_random_source(wanted, scan.argument);
      break;
    case 's':
      wanted->stable = true;
      break;
    case 'S':
      check_buffer_size(scan.argument);
      break;
    case 't':
      set_separator(scan.argument);
      break;
    case 'T':
      break;
    case 'u':
      wanted->unique = true;
      break;
    case 'z':
      line_end = '\0';
      break;
    default:
      if (option > 0 && option < 256 && sort_key_option(global, (char)option, false)) break;
      kit_usage(TROUBLE);
  }
}

/* Keys without options of their own take the global ones; without keys the
 * whole line is the one key. -r then reverses the whole order. The global
 * orderings only have to go together where some key takes them. */
static void set_up_order(const sort_key* global, const key_list* keys, const request* wanted) {
  bool global_used = keys->count == 0;
  for (size_t i = 0; i < keys->count; ++i) global_used |= !keys->items[i].has_options;
  if (global_used) sort_check_key(global);
  size_t count = keys->count > 0 ? keys->count : 1;
  sort_key* chosen = kit_alloc(count * sizeof *chosen);
  for (size_t i = 0; i < keys->count; ++i) {
    chosen[i] = keys->items[i].key;
    if (keys->items[i].has_options) continue;
    chosen[i].skip_start_blanks = global->skip_start_blanks;
    chosen[i].skip_end_blanks = global->skip_end_blanks;
    chosen[i].fold = global->fold;
    chosen[i].dictionary = global->dictionary;
    chosen[i].printable = global->printable;
    chosen[i].type = global->type;
    chosen[i].orderings = global->orderings;
    chosen[i].reverse = global->reverse;
  }
  if (keys->count == 0) chosen[0] = *global;
  order.keys = chosen;
  order.key_count = count;
  order.last_resort = !wanted->stable && !wanted->unique;
  order.reverse = global->reverse;
}

/* -R's hash key: the first bytes of --random-source, or of the system's
 * random device. The source is only read when some key is random. */
static void set_up_random(const request* wanted) {
  bool random = false;
  for (size_t i = 0; i < order.key_count; ++i) random |= order.keys[i].type == SORT_RANDOM;
  if (!random) return;
  const char* path = wanted->random_source != NULL ? wanted->random_source : "/dev/urandom";
  FILE* source = fopen(path, "rb");
  if (source == NULL) kit_die(TROUBLE, "open failed: %s: %s", path, strerror(errno));
  unsigned char bytes[SORT_RANDOM_KEY_SIZE];
  if (fread(bytes, 1, sizeof bytes, source) < sizeof bytes) {
    if (ferror(source)) kit_die(TROUBLE, "'%s': read error: %s", path, strerror(errno));
    kit_die(TROUBLE, "'%s': end of file", path);
  }
  fclose(source);
  sort_set_random_key(&order, bytes);
}

/* --- input and output -------------------------------------------------------- */

/* One input, read whole: its bytes, and its lines pointing into them. */
typedef struct {
  kit_buf text;
  kit_line* lines;
  size_t count;
} input_lines;

static void split_lines(input_lines* input) {
  size_t cap = 0;
  char* p = input->text.data;
  char* end = p + input->text.len;
  while (p < end) {
    char* stop = memchr(p, line_end, (size_t)(end - p));
    if (input->count == cap) {
      cap = cap == 0 ? 1024 : cap * 2;
      input->lines = kit_realloc(input->lines, cap * sizeof *input->lines);
    }
    input->lines[input->count++] = (kit_line){p, (size_t)((stop != NULL ? stop : end) - p)};
    if (stop == NULL) break;
    p = stop + 1;
  }
}

/* Reads every file whole; ends the process with status 2 when one cannot
 * be read, since nothing is written from part of the input. */
static input_lines* read_inputs(char* const* files, size_t count) {
  input_lines* inputs = kit_alloc(count * sizeof *inputs);
  for (size_t i = 0; i < count; ++i) {
    inputs[i] = (input_lines){0};
    kit_input in;
    if (!kit_input_open(&in, files[i])) exit(TROUBLE);
    const char* block;
    size_t got;
    while ((got = kit_input_block(&in, &block)) > 0) kit_buf_append(&inputs[i].text, block, got);
    if (!kit_input_close(&in)) exit(TROUBLE);
    split_lines(&inputs[i]);
  }
  return inputs;
}

static void free_inputs(input_lines* inputs, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    kit_buf_free(&inputs[i].text);
    free(inputs[i].lines);
  }
  free(inputs);
}

/* -c and -C: the status, and with -c the first line out of order. */
static int check_order(const input_lines* input, const char* name, const request* wanted) {
  for (size_t i = 1; i < input->count; ++i) {
    int result = sort_compare(&order, &input->lines[i - 1], &input->lines[i]);
    if (result < 0 || (result == 0 && !wanted->unique)) continue;
    if (wanted->check_letter == 'c') {
      fprintf(stderr, "%s: %s:%zu: disorder: ", kit_name, name, i + 1);
      fwrite(input->lines[i].data, 1, input->lines[i].len, stderr);
      fputc('\n', stderr);
    }
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

/* Writes a line unless -u finds it equal to the one written before. */
static void emit(const kit_line* line, const kit_line** last, bool unique) {
  if (unique && *last != NULL && sort_compare_keys(&order, *last, line) == 0) return;
  fwrite(line->data, 1, line->len, stdout);
  putc_unlocked(line_end, stdout);
  *last = line;
}

static void write_sorted(const input_lines* inputs, size_t count, bool unique) {
  size_t total = 0;
  for (size_t i = 0; i < count; ++i) total += inputs[i].count;
  entry* sorted = kit_alloc(total * sizeof *sorted + 1);
  entry* scratch = kit_alloc(total / 2 * sizeof *scratch + 1);
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    for (size_t j = 0; j < inputs[i].count; ++j) {
      const kit_line* line = &inputs[i].lines[j];
      sorted[at++] = (entry){prefix_direction != 0 ? sort_key_prefix(&order, line) : 0, line};
    }
  }
  merge_sort(sorted, scratch, total);
  const kit_line* last = NULL;
  for (size_t i = 0; i < total; ++i) emit(sorted[i].line, &last, unique);
  free(sorted);
  free(scratch);
}

/* -m: the files are taken as sorted and merged line by line; of equal
 * lines the one from the earlier file comes first. */
static void write_merged(const input_lines* inputs, size_t count, bool unique) {
  size_t* next = kit_alloc(count * sizeof *next);
  for (size_t i = 0; i < count; ++i) next[i] = 0;
  const kit_line* last = NULL;
  for (;;) {
    size_t best = count;
    for (size_t i = 0; i < count; ++i) {
      if (next[i] == inputs[i].count) continue;
      const kit_line* candidate = &inputs[i].lines[next[i]];
      if (best == count || sort_compare(&order, candidate, &inputs[best].lines[next[best]]) < 0) {
        best = i;
      }
    }
    if (best == count) break;
    emit(&inputs[best].lines[next[best]++], &last, unique);
  }
  free(next);
}

/* Standard output becomes the -o file, once every input is read, since the
 * file may be one of them. */
static void open_output(const char* name) {
  if (name == NULL || strcmp(name, "-") == 0) return;
  if (freopen(name, "w", stdout) == NULL) {
    kit_warn_errno(name);
    exit(TROUBLE);
  }
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-bcCdfghiMmnRrsuVz] [-k POS1[,POS2]]... [-t CHAR] [-o FILE] [-S SIZE] [FILE]...");
  sort_key global = {.start_field = 1};
  key_list keys = {NULL, 0};
  request wanted = {0};
  order.separator = -1;
  kit_options_begin(&scan, argc, argv, "bcCdfghik:mMno:RrsS:t:T:uVz", long_options);
  scan.failure = TROUBLE;
  scan.is_operand = is_old_key_end;
  int option;
  while ((option = kit_next_option(&scan)) != -1) apply_option(option, &global, &keys, &wanted);
  take_old_keys(&keys);
  if (wanted.check_letter != 0 && wanted.output_name != NULL) {
    kit_die(TROUBLE, "options '-%co' are incompatible", wanted.check_letter);
  }
  set_up_order(&global, &keys, &wanted);
  set_up_random(&wanted);

  if (wanted.check_letter != 0 && scan.operand_count > 1) {
    kit_warn("extra operand '%s' not allowed with -%c", scan.operands[1], wanted.check_letter);
    kit_usage(TROUBLE);
  }
  char* const* files = kit_operand_files(&scan);
  size_t count = scan.operand_count > 0 ? scan.operand_count : 1;
  input_lines* inputs = read_inputs(files, count);
  if (wanted.check_letter != 0) return check_order(&inputs[0], files[0], &wanted);
  open_output(wanted.output_name);
  prefix_direction = sort_prefix_direction(&order);
  if (wanted.merge) {
    write_merged(inputs, count, wanted.unique);
  } else {
    write_sorted(inputs, count, wanted.unique);
  }
  free_inputs(inputs, count);
  free(order.keys);
  free(keys.items);
  return kit_finish(EXIT_SUCCESS, TROUBLE);
}
