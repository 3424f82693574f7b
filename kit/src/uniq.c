/* uniq: report or omit repeated adjacent lines.
 * Usage: uniq [-cdDiu] [-f N] [-s N] [-w N] [INPUT [OUTPUT]]
 * Options: -c (prefix each line with its count), -d (only one line of each
 * repeated group), -D (every line of each repeated group; with -u, all but
 * the last), -u (only lines that are not repeated), -i (ignore letter
 * case), -f N (skip N fields: a field is blanks then non-blanks), -s N (then
 * skip N bytes), -w N (compare at most N bytes). "-" is standard input or
 * standard output. */
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kit.h"

static bool show_counts, only_repeated, all_repeated, only_unique, ignore_case;
static size_t skip_fields, skip_bytes, compare_bytes = SIZE_MAX;

static size_t parse_number(const char* text, const char* what) {
  size_t value;
  if (!kit_parse_count(text, &value))
    kit_die(EXIT_FAILURE, "invalid number of %s to skip or compare: '%s'", what, text);
  return value;
}

/* The part of a line that takes part in comparisons. */
static kit_line key_of(kit_line line) {
  size_t at = 0;
  for (size_t field = 0; field < skip_fields && at < line.len; ++field) {
    while (at < line.len && (line.data[at] == ' ' || line.data[at] == '\t')) ++at;
    while (at < line.len && line.data[at] != ' ' && line.data[at] != '\t') ++at;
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

static void put_line(FILE* out, kit_line line, uintmax_t count) {
  if (show_counts) fprintf(out, "%7ju ", count);
  fwrite(line.data, 1, line.len, out);
  putc('\n', out);
}

/* Writes one group of equal lines as the options ask. */
static void put_group(FILE* out, const kit_lines* group) {
  uintmax_t count = group->count;
  if (all_repeated) {
    if (count < 2) return;
    /* With -u as well, the last line of the group counts as its unique one. */
    size_t shown = only_unique ? group->count - 1 : group->count;
    for (size_t i = 0; i < shown; ++i) put_line(out, group->items[i], 0);
    return;
  }
  if ((count > 1 && only_unique) || (count == 1 && only_repeated)) return;
  put_line(out, group->items[0], count);
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-cdDiu] [-f N] [-s N] [-w N] [INPUT [OUTPUT]]");
  int option;
  while ((option = getopt(argc, argv, "cdDiuf:s:w:")) != -1) {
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
      case 'i':
        ignore_case = true;
        break;
      case 'u':
        only_unique = true;
        break;
      case 'f':
        skip_fields = parse_number(optarg, "fields");
        break;
      case 's':
        skip_bytes = parse_number(optarg, "bytes");
        break;
      case 'w':
        compare_bytes = parse_number(optarg, "bytes");
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  if (argc - optind > 2) {
    kit_warn("extra operand '%s'", argv[optind + 2]);
    kit_usage(EXIT_FAILURE);
  }
  if (all_repeated && show_counts)
    kit_die(EXIT_FAILURE, "printing all duplicated lines and repeat counts is meaningless");
  const char* input_name = optind < argc ? argv[optind] : "-";
  const char* output_name = argc - optind == 2 ? argv[optind + 1] : "-";
  FILE* in = kit_open(input_name);
  if (in == NULL) return EXIT_FAILURE;
  FILE* out = stdout;
  if (strcmp(output_name, "-") != 0 && (out = fopen(output_name, "w")) == NULL) {
    kit_warn_errno(output_name);
    return EXIT_FAILURE;
  }
  kit_lines group = {0};
  kit_buf line = {0};
  while (kit_read_line(in, &line, '\n')) {
    kit_line current = {line.data, line.len - (line.data[line.len - 1] == '\n')};
    if (group.count > 0 && !same(group.items[0], current)) {
      put_group(out, &group);
      kit_lines_free(&group);
    }
    kit_lines_add(&group, current.data, current.len);
  }
  if (group.count > 0) put_group(out, &group);
  kit_lines_free(&group);
  kit_buf_free(&line);
  int status = kit_close(in, input_name) ? EXIT_SUCCESS : EXIT_FAILURE;
  if (out != stdout && fclose(out) != 0) {
    kit_warn_errno(output_name);
    status = EXIT_FAILURE;
  }
  return kit_finish(status, EXIT_FAILURE);
}
