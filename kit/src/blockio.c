/* Block input and output: every program reads and writes in large blocks,
 * so that its time goes into its own work and not into a call per byte. */
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kit.h"

/* --- input ---------------------------------------------------------------- */

static bool is_standard_input(const char* path) { return strcmp(path, "-") == 0; }

/* Opens `path`, or takes standard input for "-" when `dash` says so. */
static bool open_input(kit_input* input, const char* path, bool dash) {
  *input = (kit_input){.fd = STDIN_FILENO, .name = path};
  if (!dash || !is_standard_input(path)) input->fd = open(path, O_RDONLY);
  if (input->fd < 0) return false;
  struct stat status;
  input->regular = fstat(input->fd, &status) == 0 && S_ISREG(status.st_mode);
  return true;
}

bool kit_input_try(kit_input* input, const char* path) { return open_input(input, path, true); }

bool kit_input_open(kit_input* input, const char* path) {
  if (kit_input_try(input, path)) return true;
  kit_warn_errno(path);
  return false;
}

size_t kit_input_fill(kit_input* input) {
  if (input->start < input->end) return input->end - input->start;
  input->start = input->end = 0;
  if (input->at_end || input->error != 0) return 0;
  if (input->data == NULL) {
    input->data = kit_alloc(KIT_BLOCK);
    input->cap = KIT_BLOCK;
  }
  /* A read from a pipe or a terminal may wait: what came before it is
   * written out first, so that output keeps pace with its input. */
  if (!input->regular) kit_write_flush();
  for (;;) {
    ssize_t got = read(input->fd, input->data, input->cap);
    if (got > 0) {
      input->end = (size_t)got;
      return input->end;
    }
    if (got == 0) {
      input->at_end = true;
      return 0;
    }
    if (errno != EINTR) {
      input->error = errno;
      return 0;
    }
  }
}

void kit_input_take(kit_input* input, size_t count) { input->start += count; }

size_t kit_input_block(kit_input* input, const char** block) {
  size_t count = kit_input_fill(input);
  *block = input->data + input->start;
  input->start = input->end;
  return count;
}

size_t kit_input_piece(kit_input* input, int delimiter, const char** piece, bool* ends_line) {
  size_t count = kit_input_fill(input);
  const char* begin = input->data + input->start;
  const char* found = count > 0 ? memchr(begin, delimiter, count) : NULL;
  *ends_line = found != NULL;
  if (found != NULL) count = (size_t)(found - begin) + 1;
  *piece = begin;
  input->start += count;
  return count;
}

bool kit_input_line(kit_input* input, int delimiter, kit_line* line) {
  const char* piece;
  bool ends_line;
  size_t count = kit_input_piece(input, delimiter, &piece, &ends_line);
  if (ends_line || count == 0) {
    /* The common case: the whole line lies in the block. */
    *line = (kit_line){(char*)piece, count};
    return count > 0;
  }
  input->long_line.len = 0;
  kit_buf_append(&input->long_line, piece, count);
  while (!ends_line && (count = kit_input_piece(input, delimiter, &piece, &ends_line)) > 0) {
    kit_buf_append(&input->long_line, piece, count);
  }
  *line = (kit_line){input->long_line.data, input->long_line.len};
  return true;
}

bool kit_input_close(kit_input* input) {
  bool ok = input->error == 0;
  if (input->fd != STDIN_FILENO && input->fd >= 0) close(input->fd);
  free(input->data);
  kit_buf_free(&input->long_line);
  if (!ok) {
    errno = input->error;
    kit_warn_errno(is_standard_input(input->name) ? "standard input" : input->name);
  }
  *input = (kit_input){.fd = -1};
  return ok;
}

/* Counting runs over LANES bytes at a time, one counter per lane: with
 * a fixed number of lanes and small counters the compiler turns the inner
 * loop into vector compares and subtractions by itself. A counter of a
 * byte holds 255 at most, so the lanes are added up and emptied at least
 * every 255 steps. */
enum { LANES = 32, MAX_STEPS = 255 };

size_t kit_count_byte(const char* data, size_t count, char byte) {
  size_t found = 0;
  size_t i = 0;
  while (count - i >= LANES) {
    unsigned char lanes[LANES] = {0};
    size_t steps = (count - i) / LANES < MAX_STEPS ? (count - i) / LANES : MAX_STEPS;
    for (size_t step = 0; step < steps; ++step, i += LANES) {
      for (int k = 0; k < LANES; ++k) lanes[k] += data[i + k] == byte;
    }
    for (int k = 0; k < LANES; ++k) found += lanes[k];
  }
  for (; i < count; ++i) found += data[i] == byte;
  return found;
}

/* --- output --------------------------------------------------------------- */

static char output_block[KIT_BLOCK];
static size_t output_used;
static int output_error; /* errno of the first failed write */

/* A pipe is written in pieces of PIPE_PIECE bytes. A write larger than what
 * the pipe holds puts the writer to sleep within the call, to be woken each
 * time the reader has taken a little: through a pipe that costs more than
 * the extra writes, and with pieces both sides run at once. */
enum { PIPE_PIECE = 8192 };
static size_t output_piece; /* the most one write takes; 0 until known */

static size_t piece_size(void) {
  if (output_piece == 0) {
    struct stat status;
    output_piece = fstat(STDOUT_FILENO, &status) == 0 && S_ISFIFO(status.st_mode) ? PIPE_PIECE : SIZE_MAX;
  }
  return output_piece;
}

static void write_out(const char* bytes, size_t count) {
  const size_t piece = piece_size();
  while (count > 0 && output_error == 0) {
    ssize_t wrote = write(STDOUT_FILENO, bytes, count < piece ? count : piece);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      output_error = wrote < 0 ? errno : EIO;
      return;
    }
    bytes += wrote;
    count -= (size_t)wrote;
  }
}

bool kit_write_flush(void) {
  write_out(output_block, output_used);
  output_used = 0;
  if (output_error != 0) errno = output_error;
  return output_error == 0;
}

void kit_write(const void* bytes, size_t count) {
  if (count > sizeof output_block - output_used) {
    kit_write_flush();
    if (count >= sizeof output_block) {
      /* A large block goes out as it is, without a copy. */
      write_out(bytes, count);
      return;
    }
  }
  memcpy(output_block + output_used, bytes, count);
  output_used += count;
}

void kit_write_string(const char* text) { kit_write(text, strlen(text)); }

void kit_write_byte(char byte) {
  if (output_used == sizeof output_block) kit_write_flush();
  output_block[output_used++] = byte;
}

void kit_write_number(uintmax_t value, int width, char pad) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  do {
    *--p = (char)('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int shown = (int)(end - p); shown < width; ++shown) kit_write_byte(pad);
  kit_write(p, (size_t)(end - p));
}

bool kit_output_failed(void) {
  if (output_error != 0) errno = output_error;
  return output_error != 0;
}

void kit_write_file_header(const char* path, bool* first) {
  if (!*first) kit_write_byte('\n');
  kit_write_string("==> ");
  kit_write_string(is_standard_input(path) ? "standard input" : path);
  kit_write_string(" <==\n");
  *first = false;
}

/* --- the loop over input files -------------------------------------------- */

int kit_each_file(char* const* files, const kit_each* each) {
  int status = EXIT_SUCCESS;
  bool first = true;
  for (; *files != NULL; ++files) {
    kit_input input;
    if (!open_input(&input, *files, !each->dash_is_a_file)) {
      kit_warn_errno(*files);
      status = EXIT_FAILURE;
      continue;
    }
    if (each->headers) kit_write_file_header(*files, &first);
    bool ok = each->process(&input, each->context);
    if (!kit_input_close(&input)) ok = false;
    if (each->after != NULL) each->after(*files, ok, each->context);
    if (!ok) status = EXIT_FAILURE;
  }
  return status;
}
