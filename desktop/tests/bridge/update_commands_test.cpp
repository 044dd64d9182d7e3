// check_update and install_update through the command bridge of a started program (headless shell).
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "account/access_store.h"
#include "common/json.h"
#include "fake_https_server.h"
#include "bridge/bridge.h"
#include "program/headless_shell.h"
#include "platform/http/curl_http_client.h"
#include "program/program_services.h"
#include "program/startup.h"
#include "temp_dir.h"
#include "test_signer.h"
#include "wait_until.h"
#include "updates/updates.h"

namespace quillon {
namespace {

using namespace std::chrono_literals;
using testing::FakeHttpsServer;
using testing::FakeReply;
using testing::RecordedRequest;
using testing::TempDir;
using testing::TestCertificateAuthority;
using testing::TestSigner;

// The release path the fake server answers. Any other path except the download gets a 404.
const std::string kEndpointPath = "/api/software/updates/invoicing/stable/linux/x86_64/1.0.0";
// The download body. The release signature is made over these exact bytes, so changing them
// changes the expected signature.
const std::string kInstaller = "#!/bin/sh\nexit 0\n";

// Counts start calls and always succeeds, so installing launches nothing.
class RecordingInstaller final : public InstallerStarter {
 public:
  std::expected<void, std::string> start(std::string_view, const std::vector<std::string>&) override {
    ++starts;
    return {};
  }
  std::atomic<int> starts{0};
};

class UpdateCommandsTest : public ::testing::Test {
 protected:
  // Registers a signed-in, onboarded account that points at the fake server and trusts the
  // signer's key, plus update services, before setup_app runs. It then serves a release of version
  // 1.2.0 whose signature covers kInstaller.
  UpdateCommandsTest() {
    AccessStore state;
    state.settings.config = default_connection_settings();
    state.settings.config.portal_url = server.origin();
    state.settings.config.update_public_key = signer.public_key_base64();
    state.settings.onboarding_complete = true;
    state.user = User{"acct-1", "Nimal", "n@example.com", std::nullopt};
    // Registered before start-up, so start-up's own registrations leave these in place.
    shell.app()->state().manage(std::make_shared<AccessLock>(std::move(state)));
    auto services = std::make_shared<UpdateServices>();
    // Trusts the test certificate authority, so the fake HTTPS server is accepted.
    services->http = make_http_client({.extra_ca_pem = TestCertificateAuthority::shared().ca_pem()});
    services->installer = installer;
    // Ending the process only counts, so the test process keeps running.
    services->end_process = [this] { ++ended; };
    // The same data folder setup_app uses, so update backups land under dir / "data".
    services->data_folder = [this]() -> std::expected<std::filesystem::path, std::string> { return dir / "data"; };
    services->packaged = packaged_updater_settings();
    services->request_timeout = 3s;
    shell.app()->state().manage(services);
    auto platform = tool_platform_services("", dir / "keys");
    EXPECT_TRUE(platform.has_value());
    auto started = setup_app(shell.app(), dir / "data", {.handover_delay = 0ms}, *platform);
    EXPECT_TRUE(started.has_value()) << (started ? "" : started.error());

    Json release = {{"version", "1.2.0"},
                    {"notes", "Faster invoices"},
                    {"url", server.origin() + "/download/app.run"},
                    {"signature", signer.sign_base64(kInstaller, "version:1.2.0")}};
    // The release body is serialised once and captured as text for every request.
    server.set_handler([body = release.dump()](const RecordedRequest& request) {
      if (request.path() == kEndpointPath) return FakeReply::json(200, body);
      if (request.path() == "/download/app.run") return FakeReply::json(200, kInstaller);
      return FakeReply::json(404, "{}");
    });
  }

  CommandReply call(const std::string& name, const Json& args) { return shell.invoke(name, args); }
  std::atomic<bool>& in_progress() { return shell.app()->state().get<UpdateState>()->in_progress; }

  TempDir dir;
  FakeHttpsServer server;
  TestSigner signer;
  std::shared_ptr<RecordingInstaller> installer = std::make_shared<RecordingInstaller>();
  std::atomic<int> ended{0};
  HeadlessShell shell;
};

// Checking is not gated by the installation flag and answers the same JSON while it is set.
TEST_F(UpdateCommandsTest, CheckAnswersUpdateInfoAlsoWhileAnInstallationRuns) {
  const std::string expected = R"({"currentVersion":"1.0.0","notes":"Faster invoices","version":"1.2.0"})";
  auto reply = call("check_update", Json::object());
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->text, expected);
  in_progress().store(true);
  EXPECT_EQ(call("check_update", Json::object())->text, expected);
}

// Argument failures leave the flag unset and send no request to the server.
TEST_F(UpdateCommandsTest, InstallArgumentsAreCheckedBeforeTheFlag) {
  auto missing = call("install_update", Json::object());
  EXPECT_EQ(missing.error(), "invalid args `version` for command `install_update`: command install_update missing required key version");
  auto number = call("install_update", {{"version", 12}});
  EXPECT_TRUE(number.error().starts_with("invalid args `version` for command `install_update`: ")) << number.error();
  EXPECT_FALSE(in_progress().load());
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(UpdateCommandsTest, InstallAnswersNullWhenTheInstallerStartReturnsAndItsMessagesOtherwise) {
  auto changed = call("install_update", {{"version", "1.1.0"}});
  // The server offers 1.2.0, so asking to install 1.1.0 is refused before anything is downloaded.
  EXPECT_EQ(changed.error(), "The release changed. Check for updates again before installing.");
  auto installed = call("install_update", {{"version", "1.2.0"}});
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(installed->text, "null");
  // On success the installer starts once, the process end is requested once, the flag is cleared
  // and exactly one backup entry is written.
  EXPECT_EQ(installer->starts.load(), 1);
  EXPECT_EQ(ended.load(), 1);
  EXPECT_FALSE(in_progress().load());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "data" / "update-backups"),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(UpdateCommandsTest, ARunningInstallationRefusesASecondOne) {
  in_progress().store(true);
  // The flag set by another installation is left set by this refusal.
  EXPECT_EQ(call("install_update", {{"version", "1.2.0"}}).error(), "An update is already in progress.");
  EXPECT_TRUE(in_progress().load());
}

TEST_F(UpdateCommandsTest, WritesAreRefusedWhileAnInstallationRunsAndAcceptedAgainAfterItFails) {
  // The installation stays in its check until the writes below have been tried.
  testing::ReplyGate gate;
  // Every request waits at the gate and then gets a 503, which keeps the installation in its
  // check.
  server.set_handler([passage = gate.passage()](const RecordedRequest&) {
    passage.wait();
    return FakeReply::json(503, "{}");
  });
  // Raised to the wait budget, so the held request does not time out before the gate opens.
  shell.app()->state().get<UpdateServices>()->request_timeout = testing::kWaitBudget;
  auto answer = std::make_shared<std::promise<CommandReply>>();
  auto answered = answer->get_future();
  shell.post("install_update", {{"version", "1.2.0"}}, Responder([answer](CommandReply reply) { answer->set_value(std::move(reply)); }));
  // Writes are tried only once the installation has set the flag.
  ASSERT_TRUE(testing::wait_until([&] { return in_progress().load(); }));

  const Json customer = {{"mutation", {{"kind", "SaveCustomer"}, {"customer", {{"id", ""}, {"name", "Brook Stores"}, {"email", ""}, {"address", ""}}}}}};
  const Json item = {{"record", {{"kind", "item"}, {"name", "Pen"}, {"price", "10"}, {"tax", "0"}}}, {"convert", false}};
  EXPECT_EQ(call("mutate", customer).error(), "Update installation is in progress. Please wait.");
  EXPECT_EQ(call("workspace_save", item).error(), "Please wait for the update to finish.");
  EXPECT_TRUE(call("get_snapshot", Json::object()).has_value());
  EXPECT_TRUE(call("workspace_data", Json::object()).has_value());

  gate.open();
  auto finished = answered.get();
  // The 503 from the check ends the installation with this message and clears the flag.
  EXPECT_EQ(finished.error(), "Could not verify the available update.");
  EXPECT_FALSE(in_progress().load());
  // With the flag cleared, the same writes are accepted again.
  auto saved = call("mutate", customer);
  ASSERT_TRUE(saved.has_value()) << saved.error();
  EXPECT_TRUE(call("workspace_save", item).has_value());
}

}  // namespace
}  // namespace quillon
