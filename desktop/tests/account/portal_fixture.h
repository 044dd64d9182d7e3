// A signed-out workspace in a temporary data folder, a fake portal on loopback that the HTTPS client
// trusts, and the real session protector with its own key folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "account/access_store.h"
#include "account/remembered_session.h"
#include "common/clock.h"
#include "common/json.h"
#include "common/random.h"
#include "fake_https_server.h"
#include "common/http_client.h"
#include "platform/http/curl_http_client.h"
#include "common/url_launcher.h"
#include "platform/session/aes_session_protector.h"
#include "temp_dir.h"
#include "test_ca.h"

namespace quillon::testing {

// The real client, with every time limit cut short so time-outs are quick to reach (but long enough for
// a busy machine to finish every request that is meant to finish).
class QuickHttpClient final : public HttpClient {
 public:
  explicit QuickHttpClient(std::chrono::milliseconds limit)
      : inner_(make_http_client({.extra_ca_pem = TestCertificateAuthority::shared().ca_pem()})), limit_(limit) {}
  HttpResult send(const HttpRequest& request) override {
    last_request = request;
    HttpRequest copy = request;
    copy.time_limit = std::min(copy.time_limit, std::chrono::duration_cast<std::chrono::milliseconds>(limit_));
    return inner_->send(copy);
  }
  HttpRequest last_request;

 private:
  std::unique_ptr<HttpClient> inner_;
  std::chrono::milliseconds limit_;
};

class RecordingLauncher final : public UrlLauncher {
 public:
  std::expected<void, std::string> open(std::string_view url) override {
    opened.emplace_back(url);
    return std::unexpected(std::string("no browser in tests"));
  }
  std::vector<std::string> opened;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline FakeReply portal_user_reply(std::string user_json, std::string extra = "") {
  return FakeReply::json(200, R"({"success":true,"user":)" + user_json + extra + "}");
}

inline const std::string kAdaJson = R"({"id":"acct-1","name":"Ada","email":"ada@example.com"})";

class PortalFixture : public ::testing::Test {
 protected:
  PortalFixture() : http_(std::chrono::seconds(5)), protector_(nullptr, keys_.path() / "keys") {
    auto state = load();
    EXPECT_TRUE(state.has_value()) << state.error();
    state_ = std::move(*state);
    state_.settings.config.portal_url = server_.origin();
    auto saved = save_account_settings(state_);
    EXPECT_TRUE(saved.has_value()) << saved.error();
  }

  std::filesystem::path settings_path() const { return data_ / "account-settings.json"; }
  std::filesystem::path session_path() const { return data_ / "account-settings.session.sqlite"; }

  // One start of the program on the data folder, remembered session included.
  std::expected<AccessStore, std::string> load() {
    return load_access_store(settings_path(), system_random(), remembered_session_restorer(protector_));
  }

  TempDir data_;
  TempDir keys_;
  FakeHttpsServer server_;
  QuickHttpClient http_;
  AesSessionProtector protector_;
  AccessStore state_;
};

}  // namespace quillon::testing
