// The Linux session protector: AES-256-GCM with a 32-byte key from the desktop's Secret Service when
// one answers in time, else from a 0600 key file in a private 0700 folder. Never accepts a key file
// or folder that another user owns or can read.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/session_protector.h"

namespace quillon {

using SessionKey = std::string;  // exactly 32 bytes

// Where a key may be kept besides the key file. Answers nullopt when the store cannot be used now
// (no service, time-out): the caller then falls back or fails cleanly.
class SessionKeyVault {
 public:
  virtual ~SessionKeyVault() = default;
  // The stored key; an empty string when the store answers but holds none.
  virtual std::optional<SessionKey> load() = 0;
  virtual bool store(const SessionKey& key) = 0;
};

// The desktop Secret Service through libsecret. Every call gives up after `time_limit`.
std::unique_ptr<SessionKeyVault> make_secret_service_vault(std::chrono::milliseconds time_limit = std::chrono::seconds(3));

// The folder for the key file: "com.corvane.quillon-keys" in the user's configuration directory
// ($XDG_CONFIG_HOME when absolute, else ~/.config), which is not the data folder.
std::expected<std::filesystem::path, std::string> default_session_key_folder();

// Sealed blob: "CQSP" version 1, one byte naming the key source, a 12-byte nonce, the ciphertext and
// a 16-byte tag; the first six bytes are authenticated too.
class AesSessionProtector final : public SessionProtector {
 public:
  enum class KeySource : std::uint8_t { secret_service = 'S', key_file = 'F' };

  // vault may be null (no Secret Service on this machine).
  AesSessionProtector(std::unique_ptr<SessionKeyVault> vault, std::filesystem::path key_folder);

  std::expected<std::string, std::string> protect(std::string_view plain) override;
  std::expected<std::string, std::string> unprotect(std::string_view sealed) override;

  // Which source a sealed blob names, for tests and diagnostics.
  static std::optional<KeySource> source_of(std::string_view sealed);

 private:
  std::optional<SessionKey> vault_key(bool create);
  std::optional<SessionKey> file_key(bool create);

  std::unique_ptr<SessionKeyVault> vault_;
  std::filesystem::path key_folder_;
};

// The protector the program uses: the Secret Service first, the key file in the default folder next.
std::expected<std::unique_ptr<SessionProtector>, std::string> make_session_protector();

}  // namespace quillon
