/* uniq: report or omit repeated adjacent lines.
 * Usage: uniq [-cdDiuz] [-f N] [-s N] [-w N] [INPUT [OUTPUT]]
 * Options: -c (prefix each line with its count), -d (only one line of each
 * repeated group), -D or --all-repeated[=none|prepend|separate] (every
 * line of each repeated group, the groups apart as asked; with -u, all but
 * the last), --group[=separate|prepend|append|both] (every line, the
 * groups apart), -u (only lines that are not repeated), -i (ignore letter
 * case), -f N or -N (skip N fields: a field is blanks then non-blanks), -s N
 * or +N (then skip N bytes), -w N (compare at most N bytes), -z (lines end
 * with NUL), and their long names. "-" is standard input or standard
 * output. Only the current group's first and last lines are kept. */
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "kit.h"

enum grouping { NO_GROUPS, GROUP_SEPARATE, GROUP_PREPEND, GROUP_APPEND, GROUP_BOTH };
enum repeated_groups { REPEATED_NONE, REPEATED_PREPEND, REPEATED_SEPARATE };

static bool show_counts, only_repeated, all_repeated, only_unique, ignore_case;
static size_t skip_fields, skip_bytes, compare_bytes = SIZE_MAX;
static char delimiter = '\n';
static enum grouping grouping = NO_GROUPS;
static enum repeated_groups repeated_groups = REPEATED_NONE;

static FILE* out;
static kit_buf first;    /* the current group's first line, without its delimiter */
static kit_buf previous; /* its latest line, for every repeated line but the last */
static uintmax_t group_size;
static uintmax_t groups_shown;

static size_t parse_number(const char* text, const char* what) {
  size_t value;
  const char* end = kit_scan_size(text, &value);
  if (end == NULL || *end != '\0') kit_die(EXIT_FAILURE, "invalid number of %s to skip or compare: '%s'", what, text);
  return value;
}

/* Fields are separated by blanks; a newline is one too, and only ever
 * inside a line when lines end with NUL. */
static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

/* The part of a line that takes part in comparisons. */
static kit_line key_of(kit_line line) {
  size_t at = 0;
  for (size_t field = 0; field < skip_fields && at < line.len; ++field) {
    while (at < line.len && is_blank(line.data[at])) ++at;
    while (at < line.len && !is_blank(line.data[at])) ++at;
  }
  at = skip_bytes > line.len - at ? line.len : at + skip_bytes;
  size_t len = line.len - at;
  if (len > compare_bytes) len = compare_bytes;
  kit_line key = {line.data + at, len};
  return key;
}

static bool same(kit_line a, kit_line b) {
  kit_line x = key_of(a), y = key_of(b);
  if (x.len != y.len) return false;
  if (!ignore_case) return memcmp(x.data, y.data, x.len) == 0;
  for (size_t i = 0; i < x.len; ++i) {
    if (toupper((unsigned char)x.data[i]) != toupper((unsigned char)y.data[i])) return false;
  }
  return true;
}

static void put_line(kit_line line, uintmax_t count) {
  if (show_counts) fprintf(out, "%7ju ", count);
  fwrite(line.data, 1, line.len, out);
  putc(delimiter, out);
}

static void put_separator(void) { putc(delimiter, out); }

static kit_line as_line(const kit_buf* buf) {
  kit_line line = {buf->data, buf->len};
  return line;
}

static void copy_line(kit_buf* to, kit_line line) {
  to->len = 0;
  kit_buf_append(to, line.data, line.len);
}

/* --group: every line, with the separators as they come. */
static void group_line(kit_line line) {
  if (group_size == 1) {
    bool before = grouping == GROUP_PREPEND || grouping == GROUP_BOTH;
    if (before || (grouping == GROUP_SEPARATE && groups_shown > 0)) put_separator();
    groups_shown++;
  }
  put_line(line, 0);
}

/* -D: a group's lines once it has a second, all but the last with -u. */
static void repeated_line(kit_line line) {
  if (group_size == 1) {
    copy_line(&previous, line);
    return;
  }
  if (group_size == 2) {
    if (repeated_groups == REPEATED_PREPEND || (repeated_groups == REPEATED_SEPARATE && groups_shown > 0)) {
      put_separator();
    }
    groups_shown++;
  }
  if (only_unique) {
    put_line(as_line(&previous), 0);
    copy_line(&previous, line);
  } else {
    if (group_size == 2) put_line(as_line(&previous), 0);
    put_line(line, 0);
  }
}

static void end_group(void) {
  if (group_size == 0) return;
  if (grouping == GROUP_APPEND) put_separator();
  if (grouping != NO_GROUPS || all_repeated) return;
  if ((group_size > 1 && only_unique) || (group_size == 1 && only_repeated)) return;
  put_line(as_line(&first), group_size);
}

static void add_line(kit_line line) {
  if (group_size > 0 && same(as_line(&first), line)) {
    group_size++;
  } else {
    end_group();
    copy_line(&first, line);
    group_size = 1;
  }
  if (grouping != NO_GROUPS) {
    group_line(line);
  } else if (all_repeated) {
    repeated_line(line);
  }
}

/* --- the command line ---------------------------------------------------- */

enum { OPTION_ALL_REPEATED = KIT_LONG_KEY, OPTION_GROUP };

static const kit_long_option long_options[] = {
    {"count", KIT_NO_ARGUMENT, 'c'},
    {"repeated", KIT_NO_ARGUMENT, 'd'},
    {"all-repeated", KIT_OPTIONAL_ARGUMENT, OPTION_ALL_REPEATED},
    {"group", KIT_OPTIONAL_ARGUMENT, OPTION_GROUP},
    {"ignore-case", KIT_NO_ARGUMENT, 'i'},
    {"unique", KIT_NO_ARGUMENT, 'u'},
    {"skip-fields", KIT_REQUIRED_ARGUMENT, 'f'},
    {"skip-chars", KIT_REQUIRED_ARGUMENT, 's'},
    {"check-chars", KIT_REQUIRED_ARGUMENT, 'w'},
    {"zero-terminated", KIT_NO_ARGUMENT, 'z'},
    {NULL, KIT_NO_ARGUMENT, 0},
};

static int method(const char* text, const char* const* words, const char* option) {
  if (text == NULL) return 0;
  int index = kit_match_word(text, words, option);
  if (index < 0) kit_usage(EXIT_FAILURE);
  return index;
}

/* -N, the traditional -f N: digits add up to one number, even across
 * words and other options, until an -f starts again. */
static void add_field_digit(int digit, bool starts_number) {
  if (starts_number) skip_fields = 0;
  skip_fields = skip_fields > (SIZE_MAX - 9) / 10 ? SIZE_MAX : skip_fields * 10 + (size_t)digit;
}

static void parse_options(kit_options* options, int argc, char** argv) {
  static const char* const repeated_methods[] = {"none", "prepend", "separate", NULL};
  static const char* const group_methods[] = {"separate", "prepend", "append", "both", NULL};
  kit_options_begin(options, argc, argv, "0123456789cdDiuf:s:w:z", long_options);
  bool digits_seen = false;
  int option;
  while ((option = kit_next_option(options)) != -1) {
    bool digit = option >= '0' && option <= '9';
    if (digit) {
      add_field_digit(option - '0', !digits_seen);
      digits_seen = true;
    }
    switch (option) {
      case 'c':
        show_counts = true;
        break;
      case 'd':
        only_repeated = true;
        break;
      case 'D':
        all_repeated = true;
        break;
      case OPTION_ALL_REPEATED:
        all_repeated = true;
        repeated_groups = (enum repeated_groups)method(options->argument, repeated_methods, "--all-repeated");
        break;
      case OPTION_GROUP:
        grouping = (enum grouping)(GROUP_SEPARATE + method(options->argument, group_methods, "--group"));
        break;
      case 'i':
        ignore_case = true;
        break;
      case 'u':
        only_unique = true;
        break;
      case 'f':
        skip_fields = parse_number(options->argument, "fields");
        digits_seen = false;
        break;
      case 's':
        skip_bytes = parse_number(options->argument, "bytes");
        break;
      case 'w':
        compare_bytes = parse_number(options->argument, "bytes");
        break;
      case 'z':
        delimiter = '\0';
        break;
      default:
        if (!digit) kit_usage(EXIT_FAILURE);
    }
  }
}

/* +N among the operands before a "--" is the traditional -s N; the file
 * operands stay, in order, at the front of the list. */
static size_t take_traditional_skips(kit_options* options) {
  size_t files = 0;
  for (size_t i = 0; i < options->operand_count; ++i) {
    char* word = options->operands[i];
    size_t digits = strspn(word + 1, "0123456789");
    if (i < options->free_operands && word[0] == '+' && digits > 0 && word[1 + digits] == '\0') {
      skip_bytes = parse_number(word + 1, "bytes");
    } else {
      options->operands[files++] = word;
    }
  }
  options->operands[files] = NULL;
  options->operand_count = files;
  return files;
}

static void check_combinations(void) {
  if (grouping != NO_GROUPS && (show_counts || only_repeated || all_repeated || only_unique)) {
    kit_warn("--group is mutually exclusive with -c/-d/-D/-u");
    kit_usage(EXIT_FAILURE);
  }
  if (all_repeated && show_counts)
    kit_die(EXIT_FAILURE, "printing all duplicated lines and repeat counts is meaningless");
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-cdDiuz] [-f N] [-s N] [-w N] [INPUT [OUTPUT]]");
  kit_options options;
  parse_options(&options, argc, argv);
  size_t operands = take_traditional_skips(&options);
  kit_check_operands(&options, 2);
  check_combinations();
  const char* input_name = operands > 0 ? options.operands[0] : "-";
  const char* output_name = operands == 2 ? options.operands[1] : "-";
  FILE* in = kit_open(input_name);
  if (in == NULL) return EXIT_FAILURE;
  out = stdout;
  if (strcmp(output_name, "-") != 0 && (out = fopen(output_name, "w")) == NULL) {
    kit_warn_errno(output_name);
    return EXIT_FAILURE;
  }
  kit_buf line = {0};
  while (kit_read_line(in, &line, delimiter)) {
    kit_line current = {line.data, kit_line_content(&line, delimiter)};
    add_line(current);
  }
  end_group();
  if (grouping == GROUP_BOTH && groups_shown > 0) put_separator();
  kit_buf_free(&line);
  kit_buf_free(&first);
  kit_buf_free(&previous);
  int status = kit_close(in, input_name) ? EXIT_SUCCESS : EXIT_FAILURE;
  if (out != stdout && fclose(out) != 0) {
    kit_warn_errno(output_name);
    status = EXIT_FAILURE;
  }
  return kit_finish(status, EXIT_FAILURE);
}
