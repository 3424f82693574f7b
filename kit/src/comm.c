/* comm: compare two sorted files line by line.
 * Options: -1, -2, -3 (leave out column 1: lines only in FILE1, column 2:
 * lines only in FILE2, column 3: lines in both). Columns are separated by
 * TABs. Lines compare byte by byte. Once a line has been found in only one
 * file, each line read from then on is checked to follow its file's
 * previous line (at the end of a file, its last line the one before); a
 * file out of order is reported once, and the status is then 1. "-" is
 * standard input. */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kit.h"

static bool shown[4] = {false, true, true, true};

static int compare(const kit_buf* a, const kit_buf* b) {
  size_t len = a->len < b->len ? a->len : b->len;
  int result = memcmp(a->data, b->data, len);
  if (result != 0) return result;
  return a->len < b->len ? -1 : a->len > b->len ? 1 : 0;
}

static void put_column(int column, const kit_buf* line) {
  if (!shown[column]) return;
  for (int before = 1; before < column; ++before) {
    if (shown[before]) putchar('\t');
  }
  fwrite(line->data, 1, line->len, stdout);
  putchar('\n');
}

typedef struct {
  FILE* file;
  const char* name;
  kit_buf line, previous, spare;
  bool has_line, has_previous;
  bool disorder_reported;
} input;

static bool unpaired_seen;

static bool read_into(input* in, kit_buf* buf) {
  if (!kit_read_line(in->file, buf, '\n')) return false;
  if (buf->data[buf->len - 1] == '\n') buf->len--;
  return true;
}

/* Moves past the current line. Once a line has been found in one file
 * only, each step checks the file's last two lines: the line before the
 * new one and the new one, or at the end of the file its last two. */
static void advance(input* in, int number) {
  if (read_into(in, &in->spare)) {
    kit_buf swap = in->previous;
    in->previous = in->line;
    in->line = in->spare;
    in->spare = swap;
    in->has_previous = true;
  } else {
    in->has_line = false;
  }
  if (unpaired_seen && in->has_previous && !in->disorder_reported && compare(&in->previous, &in->line) > 0) {
    kit_warn("file %d is not in sorted order", number);
    in->disorder_reported = true;
  }
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-123] FILE1 FILE2");
  int option;
  while ((option = getopt(argc, argv, "123")) != -1) {
    switch (option) {
      case '1':
        shown[1] = false;
        break;
      case '2':
        shown[2] = false;
        break;
      case '3':
        shown[3] = false;
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  if (argc - optind < 2) {
    if (argc == optind) {
      kit_warn("missing operand");
    } else {
      kit_warn("missing operand after '%s'", argv[argc - 1]);
    }
    kit_usage(EXIT_FAILURE);
  }
  if (argc - optind > 2) {
    kit_warn("extra operand '%s'", argv[optind + 2]);
    kit_usage(EXIT_FAILURE);
  }
  input inputs[2];
  memset(inputs, 0, sizeof inputs);
  for (int i = 0; i < 2; ++i) {
    inputs[i].name = argv[optind + i];
    inputs[i].file = kit_open(inputs[i].name);
    if (inputs[i].file == NULL) return EXIT_FAILURE;
  }
  for (int i = 0; i < 2; ++i) inputs[i].has_line = read_into(&inputs[i], &inputs[i].line);
  while (inputs[0].has_line || inputs[1].has_line) {
    int order;
    if (!inputs[1].has_line) {
      order = -1;
    } else if (!inputs[0].has_line) {
      order = 1;
    } else {
      order = compare(&inputs[0].line, &inputs[1].line);
    }
    if (order == 0) {
      put_column(3, &inputs[0].line);
      advance(&inputs[0], 1);
      advance(&inputs[1], 2);
    } else {
      int side = order < 0 ? 0 : 1;
      unpaired_seen = true;
      put_column(side + 1, &inputs[side].line);
      advance(&inputs[side], side + 1);
    }
  }
  int status = EXIT_SUCCESS;
  for (int i = 0; i < 2; ++i) {
    bool again = i == 1 && inputs[1].file == inputs[0].file;
    if (!again && !kit_close(inputs[i].file, inputs[i].name)) status = EXIT_FAILURE;
    kit_buf_free(&inputs[i].line);
    kit_buf_free(&inputs[i].previous);
    kit_buf_free(&inputs[i].spare);
  }
  if (inputs[0].disorder_reported || inputs[1].disorder_reported) {
    kit_warn("input is not in sorted order");
    status = EXIT_FAILURE;
  }
  return kit_finish(status, EXIT_FAILURE);
}
