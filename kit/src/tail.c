/* tail: write the last part of files, and follow them as they grow.
 * Options: -n [+]N (the last N lines, or from line N on), -c [+]N (the same
 * in bytes), N with the namesake's multiplier suffixes, -q (never print
 * headers), -v (always print them), -z (lines end with NUL), -f and
 * --follow[=descriptor|name] (go on printing what is added), -F (follow by
 * name and retry), --retry, --pid=PID (stop following once PID has ended),
 * -s N (seconds between checks), --max-unchanged-stats=N (accepted), their
 * long names, and the traditional [-+]N[bcl][f] in place of the options
 * when it is the only other argument, or comes before a single file (or
 * before "--" and a single file).
 * Default: -n 10; headers when there is more than one file. A regular file
 * is read from its end, so the cost grows with what is printed; any other
 * input keeps only what it prints in memory. A count of 0 from the end asks
 * for nothing, so without -f no file is even opened. */
#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/inotify.h>
#endif

#include "kit.h"

enum follow_mode { FOLLOW_NONE, FOLLOW_DESCRIPTOR, FOLLOW_NAME };

static bool count_bytes;
static bool from_start;
static uintmax_t count = 10;
static int delimiter = '\n';
static enum follow_mode follow;
static bool retry;
static bool use_inotify = true;
static pid_t watched_pid;      /* 0: none */
static int interval_ms = 1000; /* between checks of the followed files */

static const char* unit(void) { return count_bytes ? "bytes" : "lines"; }

static void parse_count(const char* text) {
  from_start = text[0] == '+';
  count = kit_size_argument(text[0] == '-' ? text + 1 : text, unit());
}

/* Whether the command line is "tail [-+]N[bcl][f] [FILE]" (the traditional
 * form, taken only where it cannot be anything else): b counts blocks of
 * 512 bytes, c bytes, l lines, f follows. Sets the count when it is. */
static bool traditional_form(int argc, char** argv) {
  bool second_is_file = argc == 3 && !(argv[2][0] == '-' && argv[2][1] != '\0');
  bool then_dashes = (argc == 3 || argc == 4) && strcmp(argv[2], "--") == 0;
  if (argc != 2 && !second_is_file && !then_dashes) return false;
  const char* word = argv[1];
  if (word[0] != '-' && word[0] != '+') return false;
  size_t digits = strspn(word + 1, "0123456789");
  const char* letters = word + 1 + digits;
  char letter = strchr("bcl", letters[0]) != NULL ? letters[0] : '\0';
  const char* rest = letter != '\0' ? letters + 1 : letters;
  bool follows = rest[0] == 'f';
  if (rest[follows] != '\0') return false;
  /* "-", "-c" and "-f" alone are what they always are. */
  if (word[0] == '-' && digits == 0 && (letters[0] == '\0' || strcmp(letters, "c") == 0 || strcmp(letters, "f") == 0))
    return false;
  count_bytes = letter == 'b' || letter == 'c';
  from_start = word[0] == '+';
  if (follows) follow = FOLLOW_DESCRIPTOR;
  char* text = digits > 0 ? kit_traditional_count(word + 1, digits, letter == 'b' ? 'b' : '\0')
                          : kit_traditional_count("10", 2, letter == 'b' ? 'b' : '\0'); /* -l, +c: ten */
  count = kit_size_argument(text, unit());
  free(text);
  return true;
}

/* --- the tail of one input ---------------------------------------------- */

static void write_rest(kit_input* in) {
  const char* block;
  size_t got;
  while ((got = kit_input_block(in, &block)) > 0) kit_write(block, got);
}

/* The end of a counted unit: a line's delimiter, or -1 for bytes. */
static int unit_end(void) { return count_bytes ? -1 : delimiter; }

/* Where the last `count` lines of [start, end) of a file begin, found by
 * reading blocks backwards from the end. A last line without delimiter
 * counts as a line, so the delimiter at end - 1 ends the last line. */
static off_t start_of_last_lines(kit_input* in, off_t start, off_t end) {
  char* block = kit_alloc(KIT_BLOCK);
  uintmax_t found = 0;
  off_t result = start;
  for (off_t stop = end; stop > start && result == start;) {
    size_t size = stop - start < KIT_BLOCK ? (size_t)(stop - start) : KIT_BLOCK;
    off_t from = stop - (off_t)size;
    ssize_t got = pread(in->fd, block, size, from);
    if (got != (ssize_t)size) {
      in->error = got < 0 ? errno : EIO;
      break;
    }
    for (size_t i = size; i-- > 0;) {
      if (block[i] != (char)delimiter || from + (off_t)i == end - 1) continue;
      if (++found == count) {
        result = from + (off_t)i + 1;
        break;
      }
    }
    stop = from;
  }
  free(block);
  return result;
}

/* The last part of a regular file, or the part from byte `count` on: a
 * seek, then only what is printed is read. */
static void tail_of_file(kit_input* in, off_t start, off_t end) {
  off_t from = end;
  uintmax_t length = (uintmax_t)(end - start);
  if (from_start) {
    uintmax_t skip = count > 0 ? count - 1 : 0;
    from = skip < length ? start + (off_t)skip : end;
  } else if (count_bytes) {
    from = count < length ? end - (off_t)count : start;
  } else if (count > 0) {
    from = start_of_last_lines(in, start, end);
  }
  if (lseek(in->fd, from, SEEK_SET) < 0) in->error = errno;
  write_rest(in);
}

/* --- following ------------------------------------------------------------ */

/* A file being followed, by descriptor or by name. */
typedef struct {
  const char* name;
  int fd;       /* -1 while it is not open */
  dev_t device; /* the file that fd reads */
  ino_t inode;
  off_t size;    /* how much of it has been printed */
  bool reported; /* its absence has been reported */
  bool dropped;  /* no longer followed */
  bool pipe;     /* a pipe, read to its end and not followed */
} followed;

static followed* follows;
static size_t follow_count;
static const followed* last_printed; /* whose output came last, for headers */
static bool show_headers;
#ifdef __linux__
static int notify_fd = -1;
#endif

static followed* entry_of(const char* name) {
  for (size_t i = 0; i < follow_count; ++i) {
    if (follows[i].name == name) return &follows[i];
  }
  return NULL;
}

static const char* shown_name(const char* name) { return strcmp(name, "-") == 0 ? "standard input" : name; }

/* Wakes the follower when the file that `file` reads changes. Without
 * inotify the follower checks every interval anyway. */
static void watch(const followed* file) {
#ifdef __linux__
  if (notify_fd < 0) return;
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", file->fd);
  uint32_t changes = IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
  if (inotify_add_watch(notify_fd, path, changes) < 0) inotify_add_watch(notify_fd, file->name, changes);
#else
  (void)file;
#endif
}

/* Wakes the follower by name when a file appears in, leaves or is renamed
 * within the directory that holds `name`, even before it exists. */
static void watch_directory(const char* name) {
#ifdef __linux__
  if (notify_fd < 0) return;
  char* directory = kit_alloc(strlen(name) + 2);
  strcpy(directory, name);
  char* slash = strrchr(directory, '/');
  if (slash == NULL) {
    strcpy(directory, ".");
  } else {
    slash[slash == directory] = '\0'; /* "/name" lies in "/" */
  }
  inotify_add_watch(notify_fd, directory, IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB);
  free(directory);
#else
  (void)name;
#endif
}

/* Takes over an opened input that can be followed: any but a pipe or a
 * socket, which have ended for good. */
static void start_following(followed* file, int fd, off_t position) {
  struct stat status;
  if (fstat(fd, &status) != 0) return;
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
    file->pipe = true; /* it has ended, and nobody can add to it by name */
    file->dropped = true;
    return;
  }
  file->fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (file->fd < 0) return;
  file->device = status.st_dev;
  file->inode = status.st_ino;
  file->size = position;
  watch(file);
}

static void close_followed(followed* file) {
  if (file->fd >= 0) close(file->fd);
  file->fd = -1;
}

/* Prints what was added to the file since the last look; a file that got
 * shorter was truncated and is printed again from its start. */
static void print_growth(followed* file) {
  struct stat status;
  if (file->fd < 0 || fstat(file->fd, &status) != 0) return;
  if (S_ISREG(status.st_mode) && status.st_size < file->size) {
    kit_warn("%s: file truncated", shown_name(file->name));
    lseek(file->fd, 0, SEEK_SET);
    file->size = 0;
  }
  if (S_ISREG(status.st_mode) && status.st_size == file->size) return;
  char block[KIT_BLOCK];
  ssize_t got;
  while ((got = read(file->fd, block, sizeof block)) > 0) {
    if (show_headers && last_printed != file) {
      bool first = false;
      kit_write_file_header(file->name, &first);
    }
    last_printed = file;
    kit_write(block, (size_t)got);
    file->size += got;
  }
  if (got < 0 && errno != EAGAIN && errno != EINTR) {
    kit_warn_errno(shown_name(file->name));
    close_followed(file);
    file->dropped = true;
  }
}

static void open_again(followed* file, const char* news) {
  int fd = open(file->name, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return;
  start_following(file, fd, 0);
  close(fd);
  if (file->fd < 0) return;
  kit_warn("'%s' %s;  following new file", file->name, news);
  file->reported = false;
}

/* A file followed by name: gone, replaced by another, or back. */
static void check_name(followed* file) {
  struct stat status;
  if (stat(file->name, &status) != 0) {
    if (file->fd < 0 && file->reported) return;
    int reason = errno;
    print_growth(file); /* what was written before it went */
    close_followed(file);
    errno = reason;
    kit_warn("'%s' has become inaccessible: %s", file->name, strerror(reason));
    file->reported = true;
    file->dropped = !retry;
    return;
  }
  if (file->fd < 0) {
    open_again(file, "has appeared");
  } else if (status.st_dev != file->device || status.st_ino != file->inode) {
    print_growth(file);
    close_followed(file);
    open_again(file, "has been replaced");
  }
}

/* A file that could not be opened at the start, tried again with --retry. */
static void check_missing(followed* file) {
  if (file->fd < 0) open_again(file, "has appeared");
}

static bool process_alive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

static void wait_for_change(void) {
#ifdef __linux__
  if (notify_fd >= 0) {
    struct pollfd ready = {.fd = notify_fd, .events = POLLIN};
    if (poll(&ready, 1, interval_ms) > 0) {
      char events[4096];
      while (read(notify_fd, events, sizeof events) > 0) continue;
    }
    return;
  }
#endif
  poll(NULL, 0, interval_ms);
}

/* Checks the files until none is left to follow (status 1) or the watched
 * process has ended (status 0, after a last look at every file). */
static int follow_files(void) {
  for (;;) {
    bool last_look = watched_pid != 0 && !process_alive(watched_pid);
    size_t left = 0;
    for (size_t i = 0; i < follow_count; ++i) {
      followed* file = &follows[i];
      if (file->dropped) continue;
      if (follow == FOLLOW_NAME) {
        check_name(file);
      } else if (retry) {
        check_missing(file);
      }
      print_growth(file);
      if (!file->dropped && (file->fd >= 0 || retry)) ++left;
    }
    if (!kit_write_flush()) return kit_finish(EXIT_FAILURE, EXIT_FAILURE);
    if (left == 0) {
      kit_warn("no files remaining");
      return EXIT_FAILURE;
    }
    if (last_look) return EXIT_SUCCESS;
    wait_for_change();
  }
}

static void begin_following(char* const* files) {
  while (files[follow_count] != NULL) ++follow_count;
  follows = kit_alloc(follow_count * sizeof *follows);
#ifdef __linux__
  if (use_inotify) notify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
#endif
  for (size_t i = 0; i < follow_count; ++i) {
    if (follow == FOLLOW_NAME && strcmp(files[i], "-") == 0) kit_die(EXIT_FAILURE, "cannot follow '-' by name");
    follows[i] = (followed){.name = files[i], .fd = -1, .reported = true};
    if (follow == FOLLOW_NAME) watch_directory(files[i]);
  }
}

/* Following is pointless when every input was a pipe. */
static bool only_pipes(void) {
  for (size_t i = 0; i < follow_count; ++i) {
    if (!follows[i].pipe) return false;
  }
  return true;
}

/* --- the first look at each input ----------------------------------------- */

static bool tail_file(kit_input* in, void* context) {
  (void)context;
  struct stat status;
  off_t start = -1, end = -1;
  bool by_lines_from_start = from_start && !count_bytes;
  if (!by_lines_from_start && fstat(in->fd, &status) == 0 && S_ISREG(status.st_mode) &&
      (start = lseek(in->fd, 0, SEEK_CUR)) >= 0) {
    end = status.st_size < start ? start : status.st_size;
    tail_of_file(in, start, end);
  } else if (from_start) {
    kit_pass_first(in, count > 0 ? count - 1 : 0, unit_end(), KIT_FORGET_DROPPED); /* 1-based; 0 means 1 */
    write_rest(in);
  } else {
    kit_keep_last(in, count, unit_end(), KIT_FORGET_DROPPED);
  }
  followed* file = follow != FOLLOW_NONE ? entry_of(in->name) : NULL;
  if (file != NULL && in->error == 0) {
    kit_write_flush();
    start_following(file, in->fd, lseek(in->fd, 0, SEEK_CUR));
    file->reported = false;
    last_printed = file;
  }
  return true;
}

/* --- options -------------------------------------------------------------- */

enum { OPTION_PID = KIT_LONG_KEY, OPTION_RETRY, OPTION_MAX_UNCHANGED, OPTION_NO_INOTIFY };

static const kit_long_option long_options[] = {
    {"bytes", KIT_REQUIRED_ARGUMENT, 'c'},
    {"follow", KIT_OPTIONAL_ARGUMENT, 'f'},
    {"lines", KIT_REQUIRED_ARGUMENT, 'n'},
    {"max-unchanged-stats", KIT_REQUIRED_ARGUMENT, OPTION_MAX_UNCHANGED},
    {"pid", KIT_REQUIRED_ARGUMENT, OPTION_PID},
    {"quiet", KIT_NO_ARGUMENT, 'q'},
    {"retry", KIT_NO_ARGUMENT, OPTION_RETRY},
    {"silent", KIT_NO_ARGUMENT, 'q'},
    {"sleep-interval", KIT_REQUIRED_ARGUMENT, 's'},
    {"verbose", KIT_NO_ARGUMENT, 'v'},
    {"zero-terminated", KIT_NO_ARGUMENT, 'z'},
    {"-disable-inotify", KIT_NO_ARGUMENT, OPTION_NO_INOTIFY},
    {NULL, KIT_NO_ARGUMENT, 0},
};

static enum follow_mode parse_follow(const char* text) {
  static const char* const modes[] = {"descriptor", "name", NULL};
  if (text == NULL) return FOLLOW_DESCRIPTOR;
  int mode = kit_match_word(text, modes, "--follow");
  if (mode < 0) kit_usage(EXIT_FAILURE);
  return mode == 0 ? FOLLOW_DESCRIPTOR : FOLLOW_NAME;
}

/* Seconds as a decimal fraction, kept in milliseconds. */
static int parse_interval(const char* text) {
  char* end;
  errno = 0;
  double seconds = strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !(seconds >= 0)) {
    kit_die(EXIT_FAILURE, "invalid number of seconds: '%s'", text);
  }
  return seconds * 1000 > INT_MAX ? INT_MAX : (int)(seconds * 1000);
}

static pid_t parse_pid(const char* text) {
  uintmax_t value;
  if (kit_parse_unsigned(text, &value) != KIT_NUMBER_OK || value > INT_MAX) {
    kit_die(EXIT_FAILURE, "invalid PID: '%s'", text);
  }
  return (pid_t)value;
}

static void warn_about_ignored_options(void) {
  if (follow == FOLLOW_NONE && watched_pid != 0)
    kit_warn("warning: PID ignored; --pid=PID is useful only when following");
  if (follow == FOLLOW_NONE && retry) kit_warn("warning: --retry ignored; --retry is useful only when following");
  if (follow == FOLLOW_DESCRIPTOR && retry) kit_warn("warning: --retry only effective for the initial open");
}

int main(int argc, char** argv) {
  kit_init(argc, argv, "[-n [+]N | -c [+]N] [-fFqvz] [--pid=PID] [-s N] [--retry] [FILE]...");
  int headers = -1; /* -1: when more than one file */
  int traditional = traditional_form(argc, argv);
  kit_options options;
  kit_options_begin(&options, argc - traditional, argv + traditional, "n:c:fFqs:vz", long_options);
  const char* count_text = NULL;
  int option;
  uintmax_t unchanged_stats;
  while ((option = kit_next_option(&options)) != -1) {
    switch (option) {
      case 'n':
      case 'c':
        count_bytes = option == 'c';
        count_text = options.argument;
        break;
      case 'f':
        follow = parse_follow(options.argument);
        break;
      case 'F':
        follow = FOLLOW_NAME;
        retry = true;
        break;
      case 'q':
        headers = 0;
        break;
      case 's':
        interval_ms = parse_interval(options.argument);
        break;
      case 'v':
        headers = 1;
        break;
      case 'z':
        delimiter = '\0';
        break;
      case OPTION_PID:
        watched_pid = parse_pid(options.argument);
        break;
      case OPTION_RETRY:
        retry = true;
        break;
      case OPTION_MAX_UNCHANGED:
        if (kit_parse_unsigned(options.argument, &unchanged_stats) == KIT_NUMBER_INVALID) {
          kit_die(EXIT_FAILURE, "invalid maximum number of unchanged stats between opens: '%s'", options.argument);
        }
        break;
      case OPTION_NO_INOTIFY:
        use_inotify = false;
        break;
      default:
        kit_usage(EXIT_FAILURE);
    }
  }
  if (count_text != NULL) parse_count(count_text);
  if (count == 0 && !from_start && follow == FOLLOW_NONE) return kit_finish(EXIT_SUCCESS, EXIT_FAILURE);
  char* const* files = kit_operand_files(&options);
  if (headers < 0) headers = options.operand_count > 1;
  show_headers = headers;
  warn_about_ignored_options();
  if (follow != FOLLOW_NONE) begin_following(files);
  int status = kit_each_file(files, &(kit_each){.headers = headers, .process = tail_file});
  if (follow == FOLLOW_NONE || only_pipes()) return kit_finish(status, EXIT_FAILURE);
  int followed_status = follow_files();
  return status != EXIT_SUCCESS ? status : followed_status;
}
