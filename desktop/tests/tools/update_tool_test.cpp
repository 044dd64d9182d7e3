// quillon-bridge as a separate process: a verified installation starts the installer and ends the
// program with status 0 without answering.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "account/access_store.h"
#include "account/local_password.h"
#include "common/base64.h"
#include "common/json.h"
#include "common/random.h"
#include "fake_https_server.h"
#include "child_process.h"
#include "temp_dir.h"
#include "test_signer.h"
#include "wait_until.h"

namespace quillon::testing {
namespace {

using namespace std::chrono_literals;

// Path of the bridge binary, given by the build.
const char* const kTool = QUILLON_BRIDGE_PATH;
constexpr std::string_view kPassword = "correct horse battery";
// The update endpoint for current version 1.0.0. The handler serves the release description only
// at this path.
const std::string kEndpointPath = "/api/software/updates/invoicing/stable/linux/x86_64/1.0.0";

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the tool with `input` on standard input; answers its exit status and its output lines.
std::pair<int, std::vector<std::string>> run_lines(const std::vector<std::string>& args, const std::string& input) {
  std::vector<std::string> argv{kTool};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_to_end(argv, input);
}

// An offline account whose connection settings point at the loopback update server.
void write_account(const std::filesystem::path& data, const std::string& portal, const std::string& key) {
  // Default settings, plus a fresh random salt and the hash of `kPassword` under the decoded salt,
  // so `local_login` with the same password is accepted.
  auto settings = default_account_settings(system_random());
  ASSERT_TRUE(settings.has_value());
  auto salt = new_password_salt(system_random());
  ASSERT_TRUE(salt.has_value());
  auto hash = hash_local_password(kPassword, *base64url_decode(*salt));
  ASSERT_TRUE(hash.has_value());
  settings->config.portal_url = portal;
  settings->config.update_public_key = key;
  settings->local_user = User{.id = "local-7d3f", .name = "Ada", .email = "ada@example.com", .picture = std::nullopt};
  settings->local_salt = *salt;
  settings->local_password_hash = *hash;
  std::filesystem::create_directories(data);
  // Written into the folder that `--data` names.
  std::ofstream(data / "account-settings.json", std::ios::binary) << serialize_account_settings(*settings);
}

TEST(UpdateTool, AVerifiedInstallationStartsTheInstallerAndEndsTheProgramWithStatusZero) {
  TempDir temp;
  TestSigner signer;
  FakeHttpsServer server;
  const auto data = temp / "data";
  const auto marker = temp / "installed.txt";
  // The script writes its arguments to a `.tmp` file and then renames it, so the marker appears
  // only once it is complete and the wait below never reads half of it.
  const std::string installer = "#!/bin/sh\necho \"$*\" > '" + marker.string() + ".tmp'\nmv '" + marker.string() +
                                ".tmp' '" + marker.string() + "'\n";
  Json release = {{"version", "1.2.0"},
                  {"notes", "Faster invoices"},
                  {"url", server.origin() + "/download/app.run"},
                  {"signature", signer.sign_base64(installer, "version:1.2.0")}};
  // Release JSON at the endpoint, the installer's bytes at the download path, and 404 for anything
  // else.
  server.set_handler([&installer, body = release.dump()](const RecordedRequest& request) {
    if (request.path() == kEndpointPath) return FakeReply::json(200, body);
    if (request.path() == "/download/app.run") return FakeReply::json(200, installer);
    return FakeReply::json(404, "{}");
  });
  write_account(data, server.origin(), signer.public_key_base64());
  const auto ca = temp / "ca.pem";
  // The test authority's certificate, given through `--ca-file`, lets the tool reach the fake
  // HTTPS server.
  std::ofstream(ca) << TestCertificateAuthority::shared().ca_pem();

  // Login, a check, an install of 1.1.0 that differs from the checked 1.2.0, an install of 1.2.0,
  // and a second check.
  const std::string session =
      std::string(R"({"cmd":"account_action","args":{"action":"local_login","input":{"email":"ada@example.com","password":"correct horse battery"}}})") + "\n" +
      R"({"cmd":"check_update","args":{}})" "\n"
      R"({"cmd":"install_update","args":{"version":"1.1.0"}})" "\n"
      R"({"cmd":"install_update","args":{"version":"1.2.0"}})" "\n"
      R"({"cmd":"check_update","args":{}})" "\n";
  auto [status, lines] = run_lines({"--data", data.string(), "--ca-file", ca.string()}, session);
  EXPECT_EQ(status, 0);
  // The last two commands get no answer: the process ended once the installer started.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with(R"({"ok":{)")) << lines[0];
  // `currentVersion` is 1.0.0, the version in the endpoint path.
  EXPECT_EQ(lines[1], R"({"ok":{"currentVersion":"1.0.0","notes":"Faster invoices","version":"1.2.0"}})");
  // The install of 1.1.0 is refused because it does not match the release last checked.
  EXPECT_EQ(lines[2], R"({"err":"The release changed. Check for updates again before installing."})");
  // The installer runs detached: its marker comes when it has run.
  EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(marker); }));
  // The installer was started with `--passive` as its only argument.
  EXPECT_EQ(read_file(marker), "--passive\n");
  std::vector<std::filesystem::path> backups;
  // Before installing, exactly one backup entry is made under `update-backups`.
  for (const auto& entry : std::filesystem::directory_iterator(data / "update-backups")) backups.push_back(entry.path());
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_TRUE(backups[0].filename().string().starts_with("before-update-"));
}

}  // namespace
}  // namespace quillon::testing
