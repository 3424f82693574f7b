#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

// Owners of the file system's handles: each closes what it holds when it
// goes, so that every early return of the operation that opened a handle
// closes it too. (A fatal report ends the process, which closes them all.)

struct DescriptorTraits {
  using Handle = int;
  static constexpr Handle kNone = -1;
  static int close(Handle fd) { return ::close(fd); }
};

struct DirectoryStreamTraits {
  using Handle = DIR*;
  static constexpr Handle kNone = nullptr;
  static int close(Handle stream) { return ::closedir(stream); }
};

struct FileStreamTraits {
  using Handle = std::FILE*;
  static constexpr Handle kNone = nullptr;
  static int close(Handle stream) { return std::fclose(stream); }
};

template <typename Traits>
class Owned {
 public:
  using Handle = typename Traits::Handle;

  Owned() = default;
  explicit Owned(Handle handle) : handle_(handle) {}
  Owned(Owned&& other) noexcept : handle_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { reset(); }

  Handle get() const { return handle_; }
  bool valid() const { return handle_ != Traits::kNone; }
  // Gives the handle up without closing it.
  Handle release() { return std::exchange(handle_, Traits::kNone); }
  // Closes what is held and holds `handle` instead.
  void reset(Handle handle = Traits::kNone) {
    if (valid()) Traits::close(handle_);
    handle_ = handle;
  }
  // Closes now: false when the close itself failed, with errno set.
  bool close() { return !valid() || Traits::close(release()) == 0; }

 private:
  Handle handle_ = Traits::kNone;
};

using Descriptor = Owned<DescriptorTraits>;
using DirectoryStream = Owned<DirectoryStreamTraits>;
using FileStream = Owned<FileStreamTraits>;
