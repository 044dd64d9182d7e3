/*
 * Exercises AesSessionProtector, which seals text with a session key taken from a SessionKeyVault
 * when one answers and otherwise from a session.key file in a given folder. KeyFileTest passes no
 * vault, so only the key file is used, and every protector() call builds a new protector over the
 * same folder, which models a restart. MemoryVault shares its key slot and its online flag through
 * shared_ptr, so a test can switch the vault off and on between protectors. The tests cover round
 * trips, refusal of foreign or damaged blobs, key files with unsafe permissions, and which key
 * source a blob records.
 */
#include "aes_session_protector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "temp_dir.h"

namespace quillon {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

const std::string kPlain = R"([{"id":"u-1","name":"Ada Lovelace","email":"ada@example.com"},"inst","https://portal.example"])";

// Stands in for the desktop Secret Service: holds one key, or is switched off.
class MemoryVault final : public SessionKeyVault {
 public:
  explicit MemoryVault(std::shared_ptr<std::optional<SessionKey>> slot, std::shared_ptr<bool> online)
      : slot_(std::move(slot)), online_(std::move(online)) {}
  // Offline it answers nullopt; online with an empty slot it answers a default SessionKey instead
  // of nullopt, so the protector sees a vault that answers but holds no key yet.
  std::optional<SessionKey> load() override {
    if (!*online_) return std::nullopt;
    return slot_->value_or(SessionKey());
  }
  // Offline it refuses; online it overwrites the shared slot, which every later MemoryVault built
  // on the same pointer then loads.
  bool store(const SessionKey& key) override {
    if (!*online_) return false;
    *slot_ = key;
    return true;
  }

 private:
  std::shared_ptr<std::optional<SessionKey>> slot_;
  std::shared_ptr<bool> online_;
};

// Uses lstat so a symbolic link reports its own mode and not its target's, then masks with 07777
// so that only permission, setuid, setgid and sticky bits are left to compare with 0700 or 0600.
mode_t mode_of(const fs::path& p) {
  struct stat st{};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

class KeyFileTest : public ::testing::Test {
 protected:
  fs::path folder() const { return dir_ / "config" / "com.corvane.quillon-keys"; }
  // A null vault leaves the key file in folder() as the only key source.
  AesSessionProtector protector() const { return AesSessionProtector(nullptr, folder()); }
  TempDir dir_;
};

TEST_F(KeyFileTest, SealsWithoutPlainTextAndOpensAfterRestart) {
  auto sealed = protector().protect(kPlain);
  ASSERT_TRUE(sealed.has_value());
  EXPECT_EQ(sealed->find("Ada"), std::string::npos);
  EXPECT_EQ(sealed->find("ada@example.com"), std::string::npos);
  EXPECT_EQ(AesSessionProtector::source_of(*sealed), AesSessionProtector::KeySource::key_file);
  EXPECT_EQ(mode_of(folder()), 0700u);
  EXPECT_EQ(mode_of(folder() / "session.key"), 0600u);
  // The key file holds exactly 32 raw bytes.
  EXPECT_EQ(fs::file_size(folder() / "session.key"), 32u);

  // A second protector on the same folder is the next start of the program.
  auto opened = protector().unprotect(*sealed);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, kPlain);

  // Sealing twice gives different bytes (fresh nonce) that both open.
  auto again = protector().protect(kPlain);
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(*again, *sealed);
  EXPECT_EQ(protector().unprotect(*again).value_or(""), kPlain);
}

TEST_F(KeyFileTest, BlobOfAnotherKeyOrDamagedBytesIsRefused) {
  auto sealed = protector().protect(kPlain);
  ASSERT_TRUE(sealed.has_value());

  TempDir other;
  AesSessionProtector stranger(nullptr, other / "keys");
  ASSERT_TRUE(stranger.protect("x").has_value());  // makes its own key
  auto refused = stranger.unprotect(*sealed);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "This computer could not open or save the offline session.");

  std::vector<std::string> damaged;
  // Flips the lowest bit at several offsets, from the first byte to the last, so damage anywhere
  // in the blob must be refused.
  for (std::size_t at : {std::size_t{0}, std::size_t{5}, std::size_t{8}, std::size_t{20}, sealed->size() - 1}) {
    std::string copy = *sealed;
    copy[at] = static_cast<char>(copy[at] ^ 0x01);
    damaged.push_back(copy);
  }
  // A blob cut short by one byte, an empty input and unsealed plain text must all be refused as
  // well.
  damaged.push_back(sealed->substr(0, sealed->size() - 1));
  damaged.push_back("");
  damaged.push_back(kPlain);
  for (const auto& bytes : damaged) {
    auto result = protector().unprotect(bytes);
    EXPECT_FALSE(result.has_value());
  }
}

TEST_F(KeyFileTest, UnsafeKeyFileOrFolderIsNeverUsedNorReplaced) {
  auto sealed = protector().protect(kPlain);
  ASSERT_TRUE(sealed.has_value());
  const fs::path key = folder() / "session.key";
  const std::string original = [&] {
    std::ifstream in(key, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();

  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::function<void()> mend;
  };
  // Each case spoils the key or its folder and then mends it exactly. Afterwards the key file must
  // still hold its original bytes, which shows the protector refused the unsafe key without
  // writing a new one.
  const Case cases[] = {
      {"key readable by group", [&] { fs::permissions(key, fs::perms(0640)); }, [&] { fs::permissions(key, fs::perms(0600)); }},
      {"key readable by others", [&] { fs::permissions(key, fs::perms(0604)); }, [&] { fs::permissions(key, fs::perms(0600)); }},
      {"folder open to others", [&] { fs::permissions(folder(), fs::perms(0755)); }, [&] { fs::permissions(folder(), fs::perms(0700)); }},
      {"key is a symbolic link",
       [&] {
         fs::rename(key, dir_ / "real.key");
         fs::create_symlink(dir_ / "real.key", key);
       },
       [&] {
         fs::remove(key);
         fs::rename(dir_ / "real.key", key);
       }},
      {"key of the wrong length",
       [&] { std::ofstream(key, std::ios::binary | std::ios::app) << "x"; },
       [&] { std::ofstream(key, std::ios::binary | std::ios::trunc) << original; }},
  };
  for (const auto& c : cases) {
    c.spoil();
    EXPECT_FALSE(protector().unprotect(*sealed).has_value()) << c.name;
    // Sealing must fail too, so an unsafe key is never quietly swapped for a fresh one.
    EXPECT_FALSE(protector().protect(kPlain).has_value()) << c.name;
    c.mend();
    auto now = [&] {
      std::ifstream in(key, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_EQ(now, original) << c.name << ": the key was replaced";
    // Once mended, the old blob opens again with the untouched key.
    EXPECT_EQ(protector().unprotect(*sealed).value_or(""), kPlain) << c.name;
  }
}

TEST_F(KeyFileTest, MissingKeyIsNotCreatedWhenOpening) {
  AesSessionProtector fresh(nullptr, folder());
  // A made-up blob; refusing it must not create the key folder, since a key made now could not
  // open anything sealed earlier.
  std::string fake = "CQSP\x01" "F" + std::string(60, 'z');
  EXPECT_FALSE(fresh.unprotect(fake).has_value());
  EXPECT_FALSE(fs::exists(folder()));
}

TEST(SecretServiceKey, UsedWhenItAnswersAndRecordedInTheBlob) {
  TempDir dir;
  auto slot = std::make_shared<std::optional<SessionKey>>();
  auto online = std::make_shared<bool>(true);
  // Each call builds a new protector over the same shared slot and online flag, so the vault's key
  // and state outlive each protector.
  auto make = [&] { return AesSessionProtector(std::make_unique<MemoryVault>(slot, online), dir / "keys"); };

  auto by_service = make().protect(kPlain);
  ASSERT_TRUE(by_service.has_value());
  EXPECT_EQ(AesSessionProtector::source_of(*by_service), AesSessionProtector::KeySource::secret_service);
  ASSERT_TRUE(slot->has_value());
  // The protector made a 32-byte key and stored it through the vault.
  EXPECT_EQ((*slot)->size(), 32u);
  EXPECT_FALSE(fs::exists(dir / "keys")) << "no key file while the service answers";
  EXPECT_EQ(make().unprotect(*by_service).value_or(""), kPlain);

  // The service goes away: new blobs use the key file; old ones cannot be opened until it returns.
  *online = false;
  auto by_file = make().protect(kPlain);
  ASSERT_TRUE(by_file.has_value());
  EXPECT_EQ(AesSessionProtector::source_of(*by_file), AesSessionProtector::KeySource::key_file);
  // Offline, the service-sealed blob cannot be opened: the blob records its source, and the
  // protector does not try the key file instead.
  EXPECT_FALSE(make().unprotect(*by_service).has_value());
  EXPECT_EQ(make().unprotect(*by_file).value_or(""), kPlain);

  *online = true;
  EXPECT_EQ(make().unprotect(*by_service).value_or(""), kPlain);
  EXPECT_EQ(make().unprotect(*by_file).value_or(""), kPlain);

  // A blob that claims the service but was made with the file key does not open.
  std::string relabelled = *by_file;
  relabelled[5] = 'S';
  EXPECT_FALSE(make().unprotect(relabelled).has_value());
}

TEST(SecretServiceKey, DamagedStoredKeyIsNotReplaced) {
  TempDir dir;
  // The vault holds a 5-byte key instead of a 32-byte one, so the protector falls back to the key
  // file and must leave the stored key as it was.
  auto slot = std::make_shared<std::optional<SessionKey>>(SessionKey("short"));
  auto online = std::make_shared<bool>(true);
  AesSessionProtector p(std::make_unique<MemoryVault>(slot, online), dir / "keys");
  auto sealed = p.protect(kPlain);
  ASSERT_TRUE(sealed.has_value());
  EXPECT_EQ(AesSessionProtector::source_of(*sealed), AesSessionProtector::KeySource::key_file);
  EXPECT_EQ(**slot, "short");
}

}  // namespace
}  // namespace quillon
