/* sort: sort lines of text files.
 * Options: -b (ignore leading blanks), -c (only check that the input is
 * sorted), -f (fold lower case to upper case), -k POS1[,POS2] (a key: field
 * F[.C] with options from b f n r), -n (numeric: [blanks][-]digits[.digits],
 * anything else is 0), -o FILE (write to FILE, which may be an input),
 * -r (reverse), -s (stable: no last-resort comparison of whole lines),
 * -t CHAR (fields are separated by CHAR instead of blank runs), -u (one
 * line of each run of equal lines). Lines that are equal by every key are
 * ordered by their bytes unless -s or -u is given. Status 2 on trouble,
 * 1 when -c finds disorder. */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "compare.h"

enum { TROUBLE = 2 };

static sort_order order;

/* A stable merge sort of line pointers. */
static void merge_sort(const kit_line** items, const kit_line** scratch, size_t count) {
  if (count < 2) return;
  size_t half = count / 2;
  merge_sort(items, scratch, half);
  merge_sort(items + half, scratch, count - half);
  size_t i = 0, j = half, k = 0;
  while (i < half && j < count) scratch[k++] = sort_compare(&order, items[j], items[i]) < 0 ? items[j++] : items[i++];
  while (i < half) scratch[k++] = items[i++];
  while (j < count) scratch[k++] = items[j++];
  memcpy(items, scratch, count * sizeof *items);
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-bcfnrsu] [-k POS1[,POS2]]... [-t CHAR] [-o FILE] [FILE]...");
  sort_key global = {.start_field = 1};
  bool check = false, unique = false, stable = false;
  const char* output_name = NULL;
  sort_key* keys = NULL;
  bool* key_has_options = NULL;
  size_t key_count = 0;
  order.separator = -1;
  int option;
  while ((option = getopt(argc, argv, "bcfk:no:rst:u")) != -1) {
    switch (option) {
      case 'b':
        global.skip_start_blanks = global.skip_end_blanks = true;
        break;
      case 'c':
        check = true;
        break;
      case 'f':
        global.fold = true;
        break;
      case 'n':
        global.numeric = true;
        break;
      case 'r':
        global.reverse = true;
        break;
      case 's':
        stable = true;
        break;
      case 'u':
        unique = true;
        break;
      case 'o':
        output_name = optarg;
        break;
      case 't':
        if (strlen(optarg) != 1) kit_die(TROUBLE, "the field separator must be a single character: '%s'", optarg);
        order.separator = (unsigned char)optarg[0];
        break;
      case 'k':
        keys = kit_realloc(keys, (key_count + 1) * sizeof *keys);
        key_has_options = kit_realloc(key_has_options, (key_count + 1) * sizeof *key_has_options);
        sort_parse_key(optarg, &keys[key_count], &key_has_options[key_count]);
        ++key_count;
        break;
      default:
        kit_usage(TROUBLE);
    }
  }
  /* Keys without options of their own take the global ones; without -k the
   * whole line is the one key. -r then reverses the whole order. */
  for (size_t i = 0; i < key_count; ++i) {
    if (key_has_options[i]) continue;
    keys[i].skip_start_blanks = global.skip_start_blanks;
    keys[i].skip_end_blanks = global.skip_end_blanks;
    keys[i].fold = global.fold;
    keys[i].numeric = global.numeric;
    keys[i].reverse = global.reverse;
  }
  if (key_count == 0) {
    keys = kit_alloc(sizeof *keys);
    keys[0] = global;
    key_count = 1;
  }
  order.keys = keys;
  order.key_count = key_count;
  order.last_resort = !stable && !unique;
  order.reverse = global.reverse;

  char* const* files = kit_operands(argc, argv);
  kit_lines lines = {0};
  kit_buf line = {0};
  int status = EXIT_SUCCESS;
  if (check && argc - optind > 1) {
    kit_warn("extra operand '%s' not allowed with -c", argv[optind + 1]);
    kit_usage(TROUBLE);
  }
  for (; *files != NULL; ++files) {
    FILE* in = kit_open(*files);
    if (in == NULL) return TROUBLE; /* nothing is written from part of the input */
    while (kit_read_line(in, &line, '\n'))
      kit_lines_add(&lines, line.data, line.len - (line.data[line.len - 1] == '\n'));
    if (!kit_close(in, *files)) return TROUBLE;
  }
  kit_buf_free(&line);

  if (check) {
    for (size_t i = 1; i < lines.count; ++i) {
      int result = sort_compare(&order, &lines.items[i - 1], &lines.items[i]);
      if (result > 0 || (unique && result == 0)) {
        const char* name = optind < argc ? argv[optind] : "-";
        fflush(stdout);
        fprintf(stderr, "%s: %s:%zu: disorder: ", kit_name, name, i + 1);
        fwrite(lines.items[i].data, 1, lines.items[i].len, stderr);
        fputc('\n', stderr);
        return EXIT_FAILURE;
      }
    }
    return EXIT_SUCCESS;
  }

  const kit_line** sorted = kit_alloc(lines.count * sizeof *sorted);
  const kit_line** scratch = kit_alloc(lines.count * sizeof *scratch);
  for (size_t i = 0; i < lines.count; ++i) sorted[i] = &lines.items[i];
  merge_sort(sorted, scratch, lines.count);

  if (output_name != NULL && strcmp(output_name, "-") != 0 && freopen(output_name, "w", stdout) == NULL) {
    kit_warn_errno(output_name);
    return TROUBLE;
  }
  for (size_t i = 0; i < lines.count; ++i) {
    if (unique && i > 0 && sort_compare_keys(&order, sorted[i - 1], sorted[i]) == 0) continue;
    fwrite(sorted[i]->data, 1, sorted[i]->len, stdout);
    putchar('\n');
  }
  free(sorted);
  free(scratch);
  kit_lines_free(&lines);
  free(keys);
  free(key_has_options);
  return kit_finish(status, TROUBLE);
}
