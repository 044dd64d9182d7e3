/*
 * Tests the update workflow above the updater: checking for a release from account settings, and
 * installing one. Installing backs up the workspace database, hands verified installer bytes to an
 * installer starter, and then ends the process. The fixture opens a real SQLite workspace with a
 * marker row and an access store whose portal address is a fake HTTPS server and whose update key
 * is the test signer's. Its services have a fixed clock, a recording installer and a counter in
 * place of ending the process. serve_release keeps the announcement and download bodies in fields,
 * so a case can change them after the handler is installed. Every install test checks the shared
 * in_progress flag afterwards.
 */
#include "updates/updates.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <mutex>

#include "account/account_view.h"
#include "common/base64.h"
#include "common/json.h"
#include "platform/http/curl_http_client.h"
#include "database/workspace_database.h"
#include "fake_https_server.h"
#include "temp_dir.h"
#include "test_signer.h"
#include "wait_until.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;
using testing::FakeHttpsServer;
using testing::FakeReply;
using testing::RecordedRequest;
using testing::TempDir;
using testing::TestCertificateAuthority;
using testing::TestSigner;

// The path the check requests: the portal's update route for channel stable, target linux, arch
// x86_64 and current version 1.0.0.
const std::string kEndpointPath = "/api/software/updates/invoicing/stable/linux/x86_64/1.0.0";
const std::string kInstaller = "#!/bin/sh\necho installed\n";

// Records the bytes and arguments it was last asked to start, and fails when fail is set. The
// mutex guards these fields because some installations run on other threads.
class RecordingInstaller final : public InstallerStarter {
 public:
  std::expected<void, std::string> start(std::string_view bytes, const std::vector<std::string>& arguments) override {
    std::lock_guard lock(mutex);
    started_bytes = std::string(bytes);
    started_arguments = arguments;
    if (fail) return std::unexpected("exec failed");
    return {};
  }
  std::mutex mutex;
  bool fail = false;
  std::optional<std::string> started_bytes;
  std::vector<std::string> started_arguments;
};

// Returns only the permission bits, with the file type masked off. If stat fails, the zeroed
// struct gives 0.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

// Lists every entry of the backup folder, or nothing if the folder is missing, so tests can count
// backups without creating it.
std::vector<std::filesystem::path> backups_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  return files;
}

class UpdatesTest : public ::testing::Test {
 protected:
  UpdatesTest() {
    auto connection = Connection::open((data.path() / "quillon.sqlite3").string());
    EXPECT_TRUE(open_database(*connection).has_value());
    EXPECT_TRUE(create_workspace_tables(*connection).has_value());
    // The marker table and its row 'kept' let a test confirm that a backup copy holds the
    // workspace contents.
    EXPECT_TRUE(connection->execute_batch("CREATE TABLE marker(x); INSERT INTO marker VALUES('kept');").has_value());
    store = std::make_unique<Store>(std::move(*connection));

    AccessStore state;
    state.settings.config = default_connection_settings();
    state.settings.config.portal_url = server.origin();
    state.settings.config.update_public_key = signer.public_key_base64();
    state.user = User{"acct-1", "Nimal", "n@example.com", std::nullopt};
    access = std::make_unique<AccessLock>(std::move(state));

    services.http = make_http_client({.extra_ca_pem = TestCertificateAuthority::shared().ca_pem()});
    services.installer = installer;
    services.end_process = [this] { ++ended; };
    services.data_folder = [this]() -> std::expected<std::filesystem::path, std::string> { return data.path(); };
    // The fixed clock gives 1765000000 seconds and 5 nanoseconds, so the backup is named
    // before-update-1765000000000000005.sqlite3.
    services.clock = []() -> std::expected<EpochTime, std::string> { return EpochTime{1765000000, 5}; };
    services.packaged = packaged_updater_settings();
    // Room for a loaded machine; the stall test sets a limit of its own.
    services.request_timeout = testing::kWaitBudget;

    // By default the fixture serves a valid 1.2.0 release whose comment carries a timestamp token
    // as well as the version.
    serve_release("1.2.0", "Faster invoices", kInstaller, "timestamp:1 version:1.2.0");
  }

  // The signature covers bytes with comment, and the same bytes are served as the download, so an
  // unchanged release verifies. A non-empty url replaces only the download address in the
  // announcement.
  void serve_release(std::string version, std::optional<std::string> notes, std::string bytes, std::string comment,
                     std::string url = "") {
    Json release = {{"version", version},
                    {"url", url.empty() ? server.origin() + "/download/app.run" : url},
                    {"signature", signer.sign_base64(bytes, comment)}};
    // Missing notes are written as JSON null, which the check passes on as "notes":null.
    release["notes"] = notes ? Json(*notes) : Json(nullptr);
    release_body = release.dump();
    download_body = std::move(bytes);
    // The handler reads the bodies under the fixture mutex because the server answers on its own
    // thread while tests rewrite them.
    server.set_handler([this](const RecordedRequest& request) {
      std::lock_guard lock(mutex);
      if (request.path() == kEndpointPath) return FakeReply::json(200, release_body);
      if (request.path() == "/download/app.run") return FakeReply::json(200, download_body);
      return FakeReply::json(404, "{}");
    });
  }

  // Both setters change the shared access state through its lock, so the next check or
  // installation sees the change.
  void set_user(std::optional<User> user) { (*access->lock())->user = std::move(user); }
  void set_config(const std::function<void(Config&)>& change) { change((*access->lock())->settings.config); }

  std::expected<void, std::string> install(std::string_view version) {
    return install_update(*access, *store, in_progress, services, version);
  }
  // Counts download requests among all recorded requests, so a case can tell whether an
  // installation got as far as fetching the file.
  std::size_t downloads() const {
    std::size_t count = 0;
    for (const auto& request : server.requests()) count += request.path() == "/download/app.run";
    return count;
  }

  TempDir data;
  FakeHttpsServer server;
  TestSigner signer;
  std::unique_ptr<Store> store;
  std::unique_ptr<AccessLock> access;
  std::shared_ptr<RecordingInstaller> installer = std::make_shared<RecordingInstaller>();
  UpdateServices services;
  std::atomic<bool> in_progress{false};
  int ended = 0;
  std::mutex mutex;
  std::string release_body;
  std::string download_body;
};

TEST_F(UpdatesTest, CheckAnswersANewerReleaseWithItsNotes) {
  auto info = check_update(*access, services);
  ASSERT_TRUE(info.has_value()) << info.error();
  // The answer joins the current version 1.0.0 with the offered version and notes.
  EXPECT_EQ(update_info_json(*info), R"({"currentVersion":"1.0.0","notes":"Faster invoices","version":"1.2.0"})");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, kEndpointPath);
  EXPECT_EQ(requests[0].header("ngrok-skip-browser-warning"), "1");
  // The configured header is sent exactly once, not repeated.
  EXPECT_EQ(requests[0].header_count("ngrok-skip-browser-warning"), 1u);
}

TEST_F(UpdatesTest, CheckAnswersTheTwoShapesWithoutARelease) {
  serve_release("1.2.0", std::nullopt, kInstaller, "version:1.2.0");
  EXPECT_EQ(update_info_json(*check_update(*access, services)),
            R"({"currentVersion":"1.0.0","notes":null,"version":"1.2.0"})");
  server.set_handler([](const RecordedRequest&) { return FakeReply::json(204, ""); });
  // With a 204 answer the JSON has a null version and no notes key at all.
  EXPECT_EQ(update_info_json(*check_update(*access, services)), R"({"currentVersion":"1.0.0","version":null})");
}

TEST_F(UpdatesTest, PortalAddressTrailingSlashesAndTheChannelShapeTheEndpoint) {
  // Trailing slashes on the portal address collapse, so the path starts with a single slash. The
  // channel sits between the product name and the placeholders.
  EXPECT_EQ(update_endpoint_text("https://p.example///", "beta"),
            "https://p.example/api/software/updates/invoicing/beta/{{target}}/{{arch}}/{{current_version}}");
  set_config([&](Config& c) { c.portal_url = server.origin() + "/"; });
  // A portal address ending in a slash still gives kEndpointPath.
  ASSERT_TRUE(check_update(*access, services).has_value());
  set_config([&](Config& c) { c.update_channel = "beta"; });
  (void)check_update(*access, services);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, kEndpointPath);
  EXPECT_EQ(requests[1].target, "/api/software/updates/invoicing/beta/linux/x86_64/1.0.0");
}

TEST_F(UpdatesTest, CheckFailuresAnswerTheirMessagesBeforeOrAfterTheNetwork) {
  set_user(std::nullopt);
  EXPECT_EQ(check_update(*access, services).error(), "Sign in to open this workspace.");
  set_user(User{"acct-1", "Nimal", "n@example.com", std::nullopt});
  // A blank key is refused before any request is made, as the zero request count shows.
  set_config([](Config& c) { c.update_public_key = "  "; });
  EXPECT_EQ(check_update(*access, services).error(), std::string(kUpdateKeyRequired));
  EXPECT_EQ(server.request_count(), 0u);

  set_config([&](Config& c) { c.update_public_key = signer.public_key_base64(); });
  // Server errors such as 500 and 404 share one message that points at the connection and release
  // settings.
  for (int status : {500, 404}) {
    server.set_handler([status](const RecordedRequest&) { return FakeReply::json(status, "{}"); });
    EXPECT_EQ(check_update(*access, services).error(),
              "Could not check for updates. Check your connection and published release settings.");
  }
  // A poisoned account lock gives its own message, separate from network failures.
  access->poison_for_testing();
  EXPECT_EQ(check_update(*access, services).error(), "Account service unavailable.");
}

TEST_F(UpdatesTest, ASuccessfulInstallationBacksUpThenStartsTheVerifiedInstaller) {
  auto installed = install("1.2.0");
  ASSERT_TRUE(installed.has_value()) << installed.error();
  // After success the flag is cleared and the end-process hook has run exactly once.
  EXPECT_FALSE(in_progress.load());
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(installer->started_bytes, kInstaller);
  EXPECT_EQ(installer->started_arguments, std::vector<std::string>{"--passive"});

  const auto folder = data.path() / "update-backups";
  auto files = backups_in(folder);
  ASSERT_EQ(files.size(), 1u);
  // The name comes from the fixed clock: 1765000000 seconds times 10^9, plus 5 nanoseconds, gives
  // 1765000000000000005.
  EXPECT_EQ(files[0].filename(), "before-update-1765000000000000005.sqlite3");
  // The backup folder is 0700 and the file is 0600, so only the owner can reach them.
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(files[0]), 0600u);
  // The copy passes SQLite's integrity check and still holds the marker row, so it holds the
  // workspace contents.
  auto copy = Connection::open(files[0].string());
  EXPECT_EQ(*read_integrity_check(*copy), "ok");
  auto row = copy->prepare("SELECT x FROM marker");
  ASSERT_TRUE(row->step_row().has_value());
  EXPECT_EQ(*row->text(0), "kept");
}

TEST_F(UpdatesTest, EveryRefusalClearsTheFlagAndInstallsNothing) {
  TestSigner stranger;
  const std::string origin = server.origin();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string version;
    std::string message;
    bool downloads;
  };
  // The download gains one byte after signing, so verification fails only once the file has been
  // fetched.
  auto tamper = [&] { serve_release("1.2.0", "n", kInstaller, "version:1.2.0"); download_body += "x"; };
  auto other_key = [&] {
    serve_release("1.2.0", "n", kInstaller, "version:1.2.0");
    Json release = *parse_json(release_body);
    release["signature"] = stranger.sign_base64(kInstaller, "version:1.2.0");
    release_body = release.dump();
  };
  // Signs with 1.1.0 in the trusted comment and then rewrites it to 1.2.0 inside the decoded file.
  // "version:1.1.0" is 13 characters. The global signature over the comment no longer matches.
  auto edited_comment = [&] {
    serve_release("1.2.0", "n", kInstaller, "version:1.1.0");
    Json release = *parse_json(release_body);
    std::string file = *base64_decode(release["signature"].get<std::string>());
    file.replace(file.find("version:1.1.0"), 13, "version:1.2.0");
    release["signature"] = base64_encode(file);
    release_body = release.dump();
  };
  const std::string kFailed = "Download or signature verification failed. Nothing was installed.";
  // The downloads field separates refusals found after fetching the file, which are the signature
  // and comment failures sharing kFailed, from those found before it. The earlier ones are an HTTP
  // download address, a version that differs from the one asked for, an empty or differently
  // spelled version, no release, a failing endpoint, or no signed-in user.
  const std::vector<Case> cases = {
      {"tampered file", tamper, "1.2.0", kFailed, true},
      {"signature of another key", other_key, "1.2.0", kFailed, true},
      {"edited trusted comment", edited_comment, "1.2.0", kFailed, true},
      {"wrong version in the trusted comment", [&] { serve_release("1.2.0", "n", kInstaller, "version:1.1.0"); },
       "1.2.0", kFailed, true},
      {"no version in the trusted comment", [&] { serve_release("1.2.0", "n", kInstaller, "timestamp:1"); }, "1.2.0",
       kFailed, true},
      {"http download URL",
       [&] { serve_release("1.2.0", "n", kInstaller, "version:1.2.0", "http://127.0.0.1:9/app.run"); }, "1.2.0",
       "Update downloads must use HTTPS.", false},
      {"changed version", [&] { serve_release("1.3.0", "n", kInstaller, "version:1.3.0"); }, "1.2.0",
       "The release changed. Check for updates again before installing.", false},
      {"empty version", [] {}, "", "The release changed. Check for updates again before installing.", false},
      {"version spelled otherwise", [] {}, "v1.2.0", "The release changed. Check for updates again before installing.",
       false},
      {"no release", [&] { server.set_handler([](const RecordedRequest&) { return FakeReply::json(204, ""); }); },
       "1.2.0", "No update is available.", false},
      {"endpoint failing", [&] { server.set_handler([](const RecordedRequest&) { return FakeReply::json(503, "{}"); }); },
       "1.2.0", "Could not verify the available update.", false},
      {"signed out", [&] { set_user(std::nullopt); }, "1.2.0", "Sign in to open this workspace.", false},
  };
  // Each case starts from a valid release and a signed-in user, so only its own arrange step
  // differs.
  for (const auto& c : cases) {
    serve_release("1.2.0", "n", kInstaller, "version:1.2.0");
    set_user(User{"acct-1", "Nimal", "n@example.com", std::nullopt});
    c.arrange();
    const std::size_t before = downloads();
    auto result = install(c.version);
    ASSERT_FALSE(result.has_value()) << c.name;
    EXPECT_EQ(result.error(), c.message) << c.name;
    EXPECT_FALSE(in_progress.load()) << c.name;
    // Compares download counts around the call because the server keeps requests from every
    // earlier case.
    EXPECT_EQ(downloads() > before, c.downloads) << c.name;
  }
  // After all cases nothing was started, the process was never ended and no backup exists, so
  // every refusal comes before the backup.
  EXPECT_FALSE(installer->started_bytes.has_value());
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(backups_in(data.path() / "update-backups").empty());
}

TEST_F(UpdatesTest, AStalledServerEndsInAMessageAndAClearedFlag) {
  // Each stall outlasts the time limit (the server ends it when the test is over), while the check
  // before the stalled download has the whole limit.
  services.request_timeout = 15s;
  // The check answers at once, but the download stalls after 4 body bytes for far longer than the
  // 15 s limit.
  server.set_handler([&](const RecordedRequest& request) {
    std::lock_guard lock(mutex);
    if (request.path() == kEndpointPath) return FakeReply::json(200, release_body);
    FakeReply reply = FakeReply::json(200, download_body);
    reply.stall_after_body_bytes = 4;
    reply.stall = 10min;
    return reply;
  });
  EXPECT_EQ(install("1.2.0").error(), "Download or signature verification failed. Nothing was installed.");
  EXPECT_FALSE(in_progress.load());
  // Now the check itself stalls, so the installation stops before any download, with the endpoint
  // message.
  server.set_handler([](const RecordedRequest&) {
    FakeReply reply = FakeReply::json(200, "{}");
    reply.stall_before_head = 10min;
    return reply;
  });
  EXPECT_EQ(install("1.2.0").error(), "Could not verify the available update.");
  EXPECT_FALSE(in_progress.load());
}

TEST_F(UpdatesTest, ASecondInstallationWhileOneRunsIsRefusedAndLeavesTheFlagSet) {
  // A flag that is already set refuses at once without any request. The flag stays set because it
  // belongs to the other installation.
  in_progress.store(true);
  EXPECT_EQ(install("1.2.0").error(), "An update is already in progress.");
  EXPECT_TRUE(in_progress.load());
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(UpdatesTest, OfTwoInstallationsStartedTogetherExactlyOneGoesOn) {
  // The one that goes on waits in its check until the other has been answered.
  testing::ReplyGate gate;
  // Every request waits at the gate. The installation that took the flag is held in its check,
  // while the other is refused at once.
  server.set_handler([passage = gate.passage()](const RecordedRequest&) {
    passage.wait();
    return FakeReply::json(503, "{}");
  });
  auto first = std::async(std::launch::async, [&] { return install("1.2.0"); });
  auto second = std::async(std::launch::async, [&] { return install("1.2.0"); });
  const auto answered = [](const std::future<std::expected<void, std::string>>& f) {
    return f.wait_for(0s) == std::future_status::ready;
  };
  // Waits for one result before opening the gate, which shows that the refusal came while the
  // other installation was still checking.
  EXPECT_TRUE(testing::wait_until([&] { return answered(first) || answered(second); }));
  gate.open();
  std::vector<std::string> messages = {first.get().error(), second.get().error()};
  // Sorted because which thread wins is not fixed.
  std::sort(messages.begin(), messages.end());
  EXPECT_EQ(messages, (std::vector<std::string>{"An update is already in progress.", "Could not verify the available update."}));
  EXPECT_FALSE(in_progress.load());
}

TEST_F(UpdatesTest, BackupAndInstallerFailuresKeepWhatWasWritten) {
  // A non-empty file already under the backup's name makes VACUUM INTO refuse.
  std::filesystem::create_directories(data.path() / "update-backups");
  std::ofstream(data.path() / "update-backups" / "before-update-1765000000000000005.sqlite3") << "occupied";
  // The backup fails on the occupied name, and the flag is cleared.
  EXPECT_EQ(install("1.2.0").error(), "Workspace backup failed. Update was not installed.");
  EXPECT_FALSE(in_progress.load());

  // A new clock second gives a new backup name, so the occupied file no longer blocks it.
  // 1765000001 seconds and 0 nanoseconds give 1765000001000000000.
  services.clock = []() -> std::expected<EpochTime, std::string> { return EpochTime{1765000001, 0}; };
  installer->fail = true;
  // The installer fails after the backup was written, the backup is kept, and the process is not
  // ended.
  EXPECT_EQ(install("1.2.0").error(), "The installer could not start. Your workspace backup was retained.");
  EXPECT_FALSE(in_progress.load());
  EXPECT_TRUE(std::filesystem::exists(data.path() / "update-backups" / "before-update-1765000001000000000.sqlite3"));
  EXPECT_EQ(ended, 0);

  installer->fail = false;
  std::filesystem::remove_all(data.path() / "update-backups");
  // A regular file where the backup folder belongs makes folder creation fail.
  std::ofstream(data.path() / "update-backups") << "a file where the folder belongs";
  EXPECT_EQ(install("1.2.0").error(), "Cannot create update backup folder.");

  std::filesystem::remove(data.path() / "update-backups");
  services.clock = []() -> std::expected<EpochTime, std::string> { return std::unexpected("clock before epoch"); };
  // Errors from the clock and from the data folder are passed up unchanged.
  EXPECT_EQ(install("1.2.0").error(), "clock before epoch");
  services.data_folder = []() -> std::expected<std::filesystem::path, std::string> { return std::unexpected("no home"); };
  EXPECT_EQ(install("1.2.0").error(), "no home");
  EXPECT_FALSE(in_progress.load());
}

// The copy of the workspace is written into the data folder or nowhere: a link planted in the backup
// folder's place is not followed.
TEST_F(UpdatesTest, ALinkInPlaceOfTheBackupFolderStopsTheInstallation) {
  TempDir outside;
  // The backup folder's name is a symlink to a folder outside the data folder.
  std::filesystem::create_directory_symlink(outside.path(), data.path() / "update-backups");
  auto installed = install("1.2.0");
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), "Cannot create update backup folder.");
  // The linked folder stays empty, so no copy was written through the link.
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
  EXPECT_FALSE(installer->started_bytes.has_value());
  EXPECT_FALSE(in_progress.load());
}

TEST_F(UpdatesTest, PoisonedLocksStopTheBackup) {
  // A poisoned store lock stops the installation at the backup step.
  store->poison_for_testing();
  EXPECT_EQ(install("1.2.0").error(), "Cannot back up the workspace.");
  EXPECT_FALSE(in_progress.load());
  access->poison_for_testing();
  // backup_workspace checks the account lock too and answers with the account message.
  EXPECT_EQ(backup_workspace(*access, *store, services).error(), "Account service unavailable.");
}

TEST(BackupNames, NanosecondCountsAreWrittenInFullWithoutPadding) {
  // The text is seconds followed by nanoseconds padded to nine digits, with no leading zeros
  // overall. {0, 42} gives "42" and {1, 0} gives "1000000000".
  EXPECT_EQ(unix_nanoseconds_text({1765000000, 5}), "1765000000000000005");
  EXPECT_EQ(unix_nanoseconds_text({0, 42}), "42");
  EXPECT_EQ(unix_nanoseconds_text({1, 0}), "1000000000");
  // Beyond 64 bits of nanoseconds the text keeps counting.
  EXPECT_EQ(unix_nanoseconds_text({18446744073709551615u, 999999999}), "18446744073709551615999999999");
  EXPECT_EQ(backup_file_name("1765000000000000005"), "before-update-1765000000000000005.sqlite3");
}

TEST(IntegrityCheck, ADamagedCopyDoesNotAnswerOk) {
  TempDir dir;
  const auto path = dir / "copy.sqlite3";
  {
    auto db = Connection::open(path.string());
    ASSERT_TRUE(db->execute_batch("CREATE TABLE t(x TEXT); CREATE INDEX tx ON t(x);").has_value());
    ASSERT_TRUE(db->execute_batch("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
                                  "INSERT INTO t SELECT printf('%0200d', i) FROM n;").has_value());
  }
  {
    // Overwrites 600 bytes inside the file with one repeated byte and keeps its length, so the
    // file still opens but its content is damaged.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(4096 * 3 + 100);
    file << std::string(600, '\x5a');
  }
  auto db = Connection::open(path.string());
  auto verdict = read_integrity_check(*db);
  // Either the check fails outright or it answers something other than "ok".
  EXPECT_TRUE(!verdict.has_value() || *verdict != "ok");
}

}  // namespace
}  // namespace quillon
