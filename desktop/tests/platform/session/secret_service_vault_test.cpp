/*
 * Checks that the Secret Service vault gives up instead of waiting forever when there is no
 * session bus, when the bus address refuses connections, or when a socket accepts but never
 * answers, and that AesSessionProtector then seals with its key file. Each test sets
 * DBUS_SESSION_BUS_ADDRESS through ScopedEnv, which restores the earlier environment when the test
 * ends, so no test leaves a bus address behind for the next.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "aes_session_protector.h"
#include "temp_dir.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;

// Sets one environment variable for the life of the object, or removes it when given a null value,
// and on destruction puts back the earlier value or removes the variable if it had none.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  // Kept as the caller's pointer, so the name passed in must outlive the object.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SecretServiceVault, NoSessionBusMeansUnavailableAtOnce) {
  // With neither the bus address nor the runtime folder set, there is no bus to look for, so both
  // load and store must fail.
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
  ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
  auto vault = make_secret_service_vault(2s);
  EXPECT_FALSE(vault->load().has_value());
  EXPECT_FALSE(vault->store(SessionKey(32, 'k')));
}

TEST(SecretServiceVault, BusThatRefusesMeansUnavailable) {
  testing::TempDir dir;
  // The path names nothing on disk, so connecting is refused at once.
  std::string address = "unix:path=" + (dir / "no-such-bus").string();
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());
  auto vault = make_secret_service_vault(2s);
  EXPECT_FALSE(vault->load().has_value());
}

TEST(SecretServiceVault, SilentBusIsGivenUpAfterTheLimit) {
  testing::TempDir dir;
  const auto socket_path = dir / "silent-bus";
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket_path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // The socket listens but nothing ever accepts or replies, so connecting succeeds and only the
  // 300 ms limit ends the lookup.
  ASSERT_EQ(::listen(fd, 4), 0);
  std::string address = "unix:path=" + socket_path.string();
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());

  auto vault = make_secret_service_vault(300ms);
  EXPECT_FALSE(vault->load().has_value());

  // With such a vault the protector still works, through the key file.
  AesSessionProtector protector(make_secret_service_vault(300ms), dir / "keys");
  auto sealed = protector.protect("secret");
  ASSERT_TRUE(sealed.has_value());
  // The vault ran out of time, so the blob records the key file as its key source.
  EXPECT_EQ(AesSessionProtector::source_of(*sealed), AesSessionProtector::KeySource::key_file);
  EXPECT_EQ(protector.unprotect(*sealed).value_or(""), "secret");
  ::close(fd);  // lets the abandoned lookups end
}

}  // namespace
}  // namespace quillon
