/*
 * Encrypts and decrypts session data with AES-256-GCM under a 32-byte key, taken from a
 * SessionKeyVault when one answers, else from a key file in a private folder. protect prefers the
 * vault key and creates a key where none is stored, then records in the blob's sixth byte which
 * source it used. unprotect reads that byte and loads the key only from that source, never
 * creating one. The blob is a six-byte header authenticated as associated data, then a random
 * 12-byte nonce, the ciphertext and a 16-byte tag. An existing key is never overwritten, and key
 * buffers are wiped with OPENSSL_cleanse after use.
 */
#include "aes_session_protector.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

namespace quillon {
namespace {

// Five bytes of magic and version; together with the source byte they make the six-byte
// kHeaderSize header.
constexpr std::string_view kMagic = "CQSP\x01";  // followed by the key-source byte
constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kKeySize = 32;
constexpr const char* kKeyFileName = "session.key";

// Every failure returns the same kSessionProtectionFailed text, so callers cannot tell which step
// failed.
std::unexpected<std::string> failed() { return std::unexpected(std::string(kSessionProtectionFailed)); }

// Fills 32 bytes from OpenSSL's generator; answers nullopt when the generator reports failure.
std::optional<SessionKey> random_key() {
  SessionKey key(kKeySize, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) != 1) return std::nullopt;
  return key;
}

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The folder must be a real directory of this user that nobody else can enter.
bool folder_is_private(const std::filesystem::path& folder) {
  // lstat does not follow a link, so a symlink to a directory fails S_ISDIR; the 077 mask rejects
  // any group or other bit, so 0700 passes and 0750 fails.
  struct stat st{};
  if (::lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::optional<SessionKey> read_key_file(const std::filesystem::path& file) {
  // O_NOFOLLOW refuses a symlink at the final name, and the checks run fstat on the opened
  // descriptor, so the file checked is the file read.
  Fd f{::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
  if (f.fd < 0) return std::nullopt;
  struct stat st{};
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0 ||
      st.st_size != static_cast<off_t>(kKeySize)) {
    return std::nullopt;
  }
  SessionKey key(kKeySize, '\0');
  std::size_t got = 0;
  // Short reads continue until all 32 bytes are in; an error or an early end of file rejects the
  // key.
  while (got < kKeySize) {
    ssize_t n = ::read(f.fd, key.data() + got, kKeySize - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  return key;
}

// Writes a new key beside the final name, then links it into place so an existing key is never
// replaced (a replaced key would make every sealed session unreadable).
bool create_key_file(const std::filesystem::path& folder, const std::filesystem::path& file) {
  auto key = random_key();
  if (!key) return false;
  // mkostemp replaces the six X's with a unique suffix, so racing processes never write the same
  // temporary file.
  std::string temp = (folder / "session.key.XXXXXX").string();
  Fd f{::mkostemp(temp.data(), O_CLOEXEC)};
  if (f.fd < 0) return false;
  bool ok = ::fchmod(f.fd, 0600) == 0;
  std::size_t put = 0;
  while (ok && put < key->size()) {
    ssize_t n = ::write(f.fd, key->data() + put, key->size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else put += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(f.fd) == 0;
  // The key is wiped once it is written; callers get it back by rereading the file.
  OPENSSL_cleanse(key->data(), key->size());
  // EEXIST means another process linked its key first; that counts as success, and the caller
  // rereads the key that won. The temporary name is removed in every case.
  if (ok && ::link(temp.c_str(), file.c_str()) != 0 && errno != EEXIST) ok = false;
  ::unlink(temp.c_str());
  if (ok) {
    // Syncing the folder makes the new link itself durable, not only the file contents.
    Fd dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) (void)::fsync(dir.fd);
  }
  return ok;
}

std::expected<std::string, std::string> seal(const SessionKey& key, AesSessionProtector::KeySource source, std::string_view plain) {
  // The header is written into out first so that the same six bytes can be fed to GCM as
  // associated data.
  std::string out(kMagic);
  out.push_back(static_cast<char>(source));
  std::string nonce(kNonceSize, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), static_cast<int>(nonce.size())) != 1) return failed();
  out += nonce;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) return failed();
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* iv = reinterpret_cast<const unsigned char*>(nonce.data());
  int len = 0;
  // GCM adds no padding, so the extra 16 bytes are only spare room; a 100-byte plain text seals to
  // 6 + 12 + 100 + 16 = 134 bytes.
  std::string cipher(plain.size() + 16, '\0');
  auto* c = reinterpret_cast<unsigned char*>(cipher.data());
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, iv) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(out.data()), static_cast<int>(kHeaderSize)) != 1 ||
      EVP_EncryptUpdate(ctx.get(), c, &len, reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) != 1) {
    return failed();
  }
  int total = len;
  if (EVP_EncryptFinal_ex(ctx.get(), c + total, &len) != 1) return failed();
  total += len;
  cipher.resize(static_cast<std::size_t>(total));
  std::string tag(kTagSize, '\0');
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag.data()) != 1) return failed();
  return out + cipher + tag;
}

// Expects at least 34 bytes, which unprotect checks before calling; from a 134-byte blob the
// ciphertext is bytes 18 to 117, 100 bytes long.
std::expected<std::string, std::string> open_sealed(const SessionKey& key, std::string_view sealed) {
  const std::string_view header = sealed.substr(0, kHeaderSize);
  const std::string_view nonce = sealed.substr(kHeaderSize, kNonceSize);
  const std::string_view cipher = sealed.substr(kHeaderSize + kNonceSize, sealed.size() - kHeaderSize - kNonceSize - kTagSize);
  std::string tag(sealed.substr(sealed.size() - kTagSize));
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx) return failed();
  std::string plain(cipher.size() + 16, '\0');
  auto* p = reinterpret_cast<unsigned char*>(plain.data());
  int len = 0;
  // The tag is set before the final step, because the final step is where GCM checks it together
  // with the header.
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                         reinterpret_cast<const unsigned char*>(nonce.data())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(header.data()), static_cast<int>(header.size())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), p, &len, reinterpret_cast<const unsigned char*>(cipher.data()), static_cast<int>(cipher.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1) {
    return failed();
  }
  int total = len;
  // A wrong key or an altered header, ciphertext or tag fails here, and the partial plain text is
  // wiped before failing.
  if (EVP_DecryptFinal_ex(ctx.get(), p + total, &len) != 1) {
    OPENSSL_cleanse(plain.data(), plain.size());
    return failed();
  }
  total += len;
  plain.resize(static_cast<std::size_t>(total));
  return plain;
}

}  // namespace

AesSessionProtector::AesSessionProtector(std::unique_ptr<SessionKeyVault> vault, std::filesystem::path key_folder)
    : vault_(std::move(vault)), key_folder_(std::move(key_folder)) {}

// Only an empty stored key, with create set, leads to a new key. A stored key of any other size is
// left alone and rejected, and a vault that cannot answer gives nullopt.
std::optional<SessionKey> AesSessionProtector::vault_key(bool create) {
  if (!vault_) return std::nullopt;
  auto key = vault_->load();
  if (!key) return std::nullopt;
  if (key->size() == kKeySize) return key;
  if (!key->empty() || !create) return std::nullopt;  // a damaged key is never replaced
  auto fresh = random_key();
  if (!fresh || !vault_->store(*fresh)) return std::nullopt;
  // Read back, so a key stored concurrently by another process wins consistently.
  auto stored = vault_->load();
  if (stored && stored->size() == kKeySize) return stored;
  return std::nullopt;
}

// With create, the parent directories are made first and the key folder last with mode 0700. An
// existing folder is left as it is and must still pass folder_is_private.
std::optional<SessionKey> AesSessionProtector::file_key(bool create) {
  const auto file = key_folder_ / kKeyFileName;
  if (create) {
    std::error_code ec;
    if (!std::filesystem::exists(key_folder_, ec)) {
      std::filesystem::create_directories(key_folder_.parent_path(), ec);
      if (::mkdir(key_folder_.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    }
  }
  if (!folder_is_private(key_folder_)) return std::nullopt;
  if (auto key = read_key_file(file)) return key;
  if (!create) return std::nullopt;
  struct stat st{};
  // lstat finds any entry that read_key_file refused, such as a link, a wrongly owned file or one
  // of the wrong size.
  if (::lstat(file.c_str(), &st) == 0) return std::nullopt;  // present but unusable: never overwrite
  if (!create_key_file(key_folder_, file)) return std::nullopt;
  // Rereading returns the key actually in place, which is another process's key when that process
  // won the link race.
  return read_key_file(file);
}

// A key-file key is used only when the vault gives none; the source byte written by seal tells
// unprotect where to look.
std::expected<std::string, std::string> AesSessionProtector::protect(std::string_view plain) {
  if (auto key = vault_key(true)) {
    auto sealed = seal(*key, KeySource::secret_service, plain);
    OPENSSL_cleanse(key->data(), key->size());
    return sealed;
  }
  if (auto key = file_key(true)) {
    auto sealed = seal(*key, KeySource::key_file, plain);
    OPENSSL_cleanse(key->data(), key->size());
    return sealed;
  }
  return failed();
}

std::expected<std::string, std::string> AesSessionProtector::unprotect(std::string_view sealed) {
  auto source = source_of(sealed);
  // 34 bytes is the header, nonce and tag with an empty ciphertext.
  if (!source || sealed.size() < kHeaderSize + kNonceSize + kTagSize) return failed();
  // create is false here, so unprotect never makes a key; a blob sealed under a lost key stays
  // unreadable.
  auto key = *source == KeySource::secret_service ? vault_key(false) : file_key(false);
  if (!key) return failed();
  auto plain = open_sealed(*key, sealed);
  OPENSSL_cleanse(key->data(), key->size());
  return plain;
}

std::optional<AesSessionProtector::KeySource> AesSessionProtector::source_of(std::string_view sealed) {
  if (sealed.size() < kHeaderSize || sealed.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  const auto byte = static_cast<std::uint8_t>(sealed[kMagic.size()]);
  if (byte == static_cast<std::uint8_t>(KeySource::secret_service)) return KeySource::secret_service;
  if (byte == static_cast<std::uint8_t>(KeySource::key_file)) return KeySource::key_file;
  return std::nullopt;
}

std::expected<std::filesystem::path, std::string> default_session_key_folder() {
  std::filesystem::path config;
  // XDG_CONFIG_HOME counts only when it is absolute; otherwise the home folder comes from the
  // password database entry for the effective user.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    config = xdg;
  } else {
    std::vector<char> buffer(16384);
    passwd pw{};
    passwd* found = nullptr;
    // A lookup error, a missing entry or a relative home directory fails the whole call instead of
    // falling back to another folder.
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || found == nullptr || found->pw_dir == nullptr ||
        found->pw_dir[0] != '/') {
      return std::unexpected(std::string(kSessionProtectionFailed));
    }
    config = std::filesystem::path(found->pw_dir) / ".config";
  }
  return config / "com.corvane.quillon-keys";
}

std::expected<std::unique_ptr<SessionProtector>, std::string> make_session_protector() {
  auto folder = default_session_key_folder();
  if (!folder) return std::unexpected(folder.error());
  return std::make_unique<AesSessionProtector>(make_secret_service_vault(), *folder);
}

}  // namespace quillon
