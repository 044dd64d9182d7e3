/*
 * Implements the data folder's file primitives on POSIX calls: replacing a file through a fresh
 * private temporary, creating and tightening private folders, and reading whole files. Each
 * failure carries the strerror text of the errno at that step, and the Fd guard closes descriptors
 * on every return path.
 */
#include "common/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {
namespace {

std::string errno_text(int err) { return std::strerror(err); }

// Owns one descriptor and closes it when the scope ends; a negative value, from a failed open, is
// never closed.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Loops because write may take fewer bytes than asked; an interrupted call is retried, and any
// other failure leaves errno for the caller's message.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Retries only on EINTR; other errors return false with errno kept.
bool fsync_retrying(int fd) {
  for (;;) {
    if (::fsync(fd) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

std::expected<void, SaveFailure> replace_file_atomically(const std::filesystem::path& target,
                                                         const std::filesystem::path& temp_path,
                                                         std::string_view bytes) {
  // Whatever stands at the temporary name goes first: a file left by an earlier save, or a link
  // planted there (the link itself is removed, never what it points to). The file is then created
  // new and exclusive, so the save can only ever write into a file of its own.
  if (::unlink(temp_path.c_str()) != 0 && errno != ENOENT)
    return std::unexpected(SaveFailure{SaveStage::kCreate, errno_text(errno)});
  Fd temp(::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode));
  if (temp.get() < 0) return std::unexpected(SaveFailure{SaveStage::kCreate, errno_text(errno)});
  // Exactly 0600, whatever the process's umask left.
  if (::fchmod(temp.get(), kPrivateFileMode) != 0)
    return std::unexpected(SaveFailure{SaveStage::kCreate, errno_text(errno)});
  // errno is read right after the failing write or fsync, before anything can change it.
  if (!write_all(temp.get(), bytes) || !fsync_retrying(temp.get()))
    return std::unexpected(SaveFailure{SaveStage::kWrite, errno_text(errno)});
  // rename swaps the name in one step, so a reader sees either the old content or the new, never a
  // partial file.
  if (::rename(temp_path.c_str(), target.c_str()) != 0)
    return std::unexpected(SaveFailure{SaveStage::kReplace, errno_text(errno)});
  // The rename is only durable once the folder that holds both names is flushed.
  auto folder = target.parent_path();
  // A bare name such as "settings.json" has an empty parent, which means the current folder.
  if (folder.empty()) folder = ".";
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0 || !fsync_retrying(dir.get()))
    return std::unexpected(SaveFailure{SaveStage::kReplace, errno_text(errno)});
  return {};
}

std::expected<void, SaveFailure> save_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  auto temp = target;
  temp += ".tmp";
  return replace_file_atomically(target, temp, bytes);
}

// Walks the path one component at a time: for "/a/b" it tries "/", "/a", then "/a/b"; an existing
// component passes only when stat shows a folder.
std::expected<void, std::string> create_private_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return std::unexpected(std::string("empty folder path"));
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), kPrivateFolderMode) == 0) continue;
    // Saved before stat can overwrite errno.
    int err = errno;
    if (err != EEXIST) return std::unexpected(errno_text(err));
    struct stat st {};
    if (::stat(partial.c_str(), &st) != 0) return std::unexpected(errno_text(errno));
    if (!S_ISDIR(st.st_mode)) return std::unexpected(errno_text(ENOTDIR));
  }
  return {};
}

void make_private_tree(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // symlink_status does not follow a link, so a link or a missing path at `folder` returns here
  // untouched.
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return;
  fs::permissions(folder, fs::perms(kPrivateFolderMode), ec);
  // The iterator does not descend through links to folders; links themselves are skipped.
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Per-entry errors are ignored so one unreadable entry does not stop the walk.
    std::error_code ignored;
    const fs::file_status status = it->symlink_status(ignored);
    if (fs::is_directory(status)) {
      fs::permissions(it->path(), fs::perms(kPrivateFolderMode), ignored);
    } else if (fs::is_regular_file(status)) {
      fs::permissions(it->path(), fs::perms(kPrivateFileMode), ignored);
    }
  }
}

// O_EXCL makes the open fail when anything already stands at the path, and that failure is
// silently dropped.
void create_private_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) ::close(fd);
}

bool is_link(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string link_refused_message(std::string_view kind, const std::filesystem::path& path) {
  std::string message = "The ";
  message += kind;
  message += ' ';
  message += path.filename().string();
  message += " in the data folder is a link, which Corvane Quillon does not follow.";
  return message;
}

// fstat checks the descriptor already opened, so the type seen is that of the file read; the loop
// appends 64 KiB chunks until read returns 0, retrying interruptions.
std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(errno_text(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(errno_text(errno));
  if (S_ISDIR(st.st_mode)) return std::unexpected(errno_text(EISDIR));
  std::string out;
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_text(errno));
    }
    if (n == 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace quillon
