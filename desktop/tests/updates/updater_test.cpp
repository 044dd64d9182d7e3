/*
 * Tests the updater's endpoint templating, release checks, verified downloads and builder
 * validation, plus the detached installer starter. The fixture builds an updater with one endpoint
 * on a fake HTTPS server, trusted through a test certificate authority, and a current version of
 * 1.0.0. Each test then only installs a server handler and calls check or download. release_json
 * signs the bytes it is given with the fixture's signer, so the announcement and the download can
 * agree or disagree as a case needs. The starter tests run a real shell script and read back what
 * it saw.
 */
#include "updates/updater.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "common/json.h"
#include "platform/http/curl_http_client.h"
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

class NoInstaller final : public InstallerStarter {
 public:
  std::expected<void, std::string> start(std::string_view, const std::vector<std::string>&) override {
    return std::unexpected("not in this test");
  }
};

class UpdaterTest : public ::testing::Test {
 protected:
  UpdaterPlatform platform() {
    UpdaterPlatform p;
    // Adds the test authority's certificate to the HTTP client, so the fake server's certificate
    // is accepted.
    p.http = make_http_client({.extra_ca_pem = TestCertificateAuthority::shared().ca_pem()});
    p.installer = std::make_shared<NoInstaller>();
    // The endpoint placeholder uses this current version, and so does the check that decides
    // whether a release is newer.
    p.current_version = "1.0.0";
    return p;
  }

  // Returns the first error from the builder unchanged. The endpoint template holds all three
  // placeholders, which check fills to "/updates/linux/x86_64/1.0.0" here. The extra header is
  // sent with both check and download requests.
  std::expected<Updater, std::string> updater(std::chrono::milliseconds timeout = 5s) {
    UpdaterSettings settings;
    settings.pubkey = signer.public_key_base64();
    UpdaterBuilder builder(settings, platform());
    builder.timeout(timeout);
    auto endpoint = parse_url(server.origin() + "/updates/{{target}}/{{arch}}/{{current_version}}");
    if (auto set = builder.endpoints({*endpoint}); !set) return std::unexpected(set.error());
    if (auto set = builder.header("ngrok-skip-browser-warning", "1"); !set) return std::unexpected(set.error());
    return builder.build();
  }

  // The signature covers data with comment as its trusted comment, and nothing ties it to version.
  // Callers can therefore pair a version with a comment that does not match it.
  std::string release_json(const std::string& version, const std::string& data, const std::string& comment) {
    return "{\"version\":\"" + version + "\",\"notes\":\"Faster invoices\",\"pub_date\":\"2026-12-01T10:00:00Z\"," +
           "\"url\":\"" + server.origin() + "/download/app.run\",\"signature\":\"" + signer.sign_base64(data, comment) +
           "\"}";
  }

  TestSigner signer;
  FakeHttpsServer server;
};

// Placeholders are replaced whether written literally or percent-encoded in either letter case.
// Values are percent-encoded, so "1.0.0+b/1" becomes "1.0.0%2Bb%2F1". Placeholders the function
// does not know stay as written.
TEST(FillEndpoint, FillsPlaceholdersAsWrittenAndPercentEncoded) {
  EXPECT_EQ(fill_endpoint("https://h/u/{{target}}/{{arch}}/{{current_version}}", "linux", "x86_64", "1.0.0"),
            "https://h/u/linux/x86_64/1.0.0");
  EXPECT_EQ(fill_endpoint("https://h/u/%7B%7Btarget%7D%7D/%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D", "linux",
                          "x86_64", "1.0.0"),
            "https://h/u/linux/x86_64/1.0.0");
  EXPECT_EQ(fill_endpoint("https://h/u/%7b%7btarget%7d%7d?v={{current_version}}", "linux", "x86_64", "1.0.0+b/1"),
            "https://h/u/linux?v=1.0.0%2Bb%2F1");
  EXPECT_EQ(fill_endpoint("https://h/u/{{other}}", "linux", "x86_64", "1.0.0"), "https://h/u/{{other}}");
}

TEST_F(UpdaterTest, ANewerReleaseIsOfferedWithItsDetails) {
  server.set_handler([&](const RecordedRequest&) { return FakeReply::json(200, release_json("1.2.0", "bin", "version:1.2.0")); });
  auto release = updater()->check();
  ASSERT_TRUE(release.has_value()) << release.error();
  ASSERT_TRUE(release->has_value());
  EXPECT_EQ((*release)->version, "1.2.0");
  EXPECT_EQ((*release)->notes, "Faster invoices");
  EXPECT_EQ((*release)->pub_date, "2026-12-01T10:00:00Z");
  EXPECT_EQ((*release)->download_url.href(), server.origin() + "/download/app.run");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  // The path shows all three placeholders filled: target linux, arch x86_64 and current version
  // 1.0.0.
  EXPECT_EQ(requests[0].target, "/updates/linux/x86_64/1.0.0");
  EXPECT_EQ(requests[0].header("ngrok-skip-browser-warning"), "1");
}

TEST_F(UpdaterTest, NoReleaseFor204OrAVersionThatIsNotNewer) {
  // An equal version, an older one and a pre-release of the current version are all not newer. For
  // example, "1.0.0-rc.1" sorts below "1.0.0". A successful check then carries no release.
  for (const char* version : {"1.0.0", "0.9.9", "1.0.0-rc.1"}) {
    server.set_handler([&](const RecordedRequest&) { return FakeReply::json(200, release_json(version, "b", "c")); });
    auto release = updater()->check();
    ASSERT_TRUE(release.has_value()) << version;
    EXPECT_FALSE(release->has_value()) << version;
  }
  // A 204 answer with an empty body is a successful check with no release.
  server.set_handler([](const RecordedRequest&) { return FakeReply::json(204, ""); });
  auto release = updater()->check();
  ASSERT_TRUE(release.has_value());
  EXPECT_FALSE(release->has_value());
}

TEST_F(UpdaterTest, AnythingElseIsAnError) {
  const std::string good = release_json("1.2.0", "b", "c");
  auto without = [&](const std::string& key) {
    auto json = *parse_json(good);
    json.erase(key);
    return json.dump();
  };
  // Each of these replies makes check fail rather than report no release. They are a status other
  // than 200 or 204, a redirect, and a body that is not a JSON object. They also include a missing
  // version, url or signature, a version or URL that does not parse, and notes of the wrong type.
  const std::vector<FakeReply> replies = {
      FakeReply::json(500, "{}"),
      FakeReply::json(404, "{}"),
      FakeReply::redirect(302, server.origin() + "/elsewhere"),
      FakeReply::json(200, "not json"),
      FakeReply::json(200, "[]"),
      FakeReply::json(200, without("version")),
      FakeReply::json(200, without("url")),
      FakeReply::json(200, without("signature")),
      FakeReply::json(200, "{\"version\":\"latest\",\"url\":\"https://a/b\",\"signature\":\"s\"}"),
      FakeReply::json(200, "{\"version\":\"2.0.0\",\"url\":\"not a url\",\"signature\":\"s\"}"),
      FakeReply::json(200, "{\"version\":\"2.0.0\",\"notes\":5,\"url\":\"https://a/b\",\"signature\":\"s\"}"),
  };
  for (const auto& reply : replies) {
    // The handler returns a copy of the current reply. The loop variable lives until check
    // returns.
    server.set_handler([&](const RecordedRequest&) { return reply; });
    auto release = updater()->check();
    EXPECT_FALSE(release.has_value()) << reply.status << " " << reply.body;
  }
}

TEST_F(UpdaterTest, AStalledEndpointTimesOut) {
  server.set_handler([](const RecordedRequest&) {
    FakeReply reply = FakeReply::json(200, "{}");
    // The server holds back the reply head for 10 s, but the updater is built with a 300 ms limit,
    // so check must give up with an error long before the stall ends.
    reply.stall_before_head = 10s;
    return reply;
  });
  EXPECT_FALSE(updater(300ms)->check().has_value());
}

TEST_F(UpdaterTest, DownloadHandsBackOnlyVerifiedBytesOfTheAnnouncedVersion) {
  const std::string installer = "#!/bin/sh\nexit 0\n";
  std::string served = installer;
  server.set_handler([&](const RecordedRequest& request) {
    if (request.path() == "/download/app.run") return FakeReply::json(200, served);
    return FakeReply::json(404, "{}");
  });
  // read_release parses an announcement as a check would. The signature always covers installer,
  // so changing served later makes the download differ from what was signed.
  auto make = [&](const std::string& version, const std::string& comment) {
    return *read_release(release_json(version, installer, comment));
  };
  // Passes because the comment holds exactly one version token and it matches the announced 1.2.0.
  // The timestamp token next to it does not matter.
  auto bytes = updater()->download(make("1.2.0", "timestamp:1 version:1.2.0"));
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  EXPECT_EQ(*bytes, installer);
  // The configured header is sent with the download request as well as the check.
  EXPECT_EQ(server.requests().back().header("ngrok-skip-browser-warning"), "1");

  // A valid signature whose comment names 1.1.0 is refused for a release announced as 1.2.0. A
  // comment with no version token is refused too.
  EXPECT_EQ(updater()->download(make("1.2.0", "version:1.1.0")).error(), "The release signature was made for another version.");
  EXPECT_FALSE(updater()->download(make("1.2.0", "timestamp:1")).has_value());
  // Appending bytes makes the served file differ from the signed bytes, and the signature over the
  // data then fails.
  served = installer + "tampered";
  EXPECT_EQ(updater()->download(make("1.2.0", "version:1.2.0")).error(), "The release signature does not match the download.");
}

// The builder keeps its state between calls. Refused endpoints and headers leave it without an
// endpoint, so the first build fails. After a valid HTTPS endpoint it builds, until a key that
// does not parse is set.
TEST_F(UpdaterTest, BuilderRefusesPlainHttpEndpointsBadHeadersAndBadKeys) {
  UpdaterSettings settings;
  settings.pubkey = signer.public_key_base64();
  UpdaterBuilder builder(settings, platform());
  EXPECT_FALSE(builder.endpoints({*parse_url("http://127.0.0.1/u")}).has_value());
  EXPECT_FALSE(builder.header("bad name", "1").has_value());
  // A header value containing CR LF is refused, as is a header name containing a space.
  EXPECT_FALSE(builder.header("X-Ok", "a\r\nX-Injected: 1").has_value());
  EXPECT_FALSE(builder.build().has_value());  // no endpoint at all
  ASSERT_TRUE(builder.endpoints({*parse_url("https://127.0.0.1/u")}).has_value());
  EXPECT_TRUE(builder.build().has_value());
  builder.pubkey("not a key");
  EXPECT_EQ(builder.build().error(), "The update public key is not a valid minisign public key.");
}

TEST(DetachedInstallerStarter, WritesAPrivateExecutableAndStartsItWithTheModeArgument) {
  TempDir dir;
  const auto marker = dir / "marker.txt";
  // A descriptor this process leaves open across exec must not reach the installer.
  const auto canary = dir / "leak-canary";
  // The descriptor is opened without O_CLOEXEC, so it would survive exec unless the starter closes
  // it. It stays open in this process until the installer has run.
  const int leaked = ::open(canary.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(leaked, 0);
  // The script records its arguments, how many of its open descriptors point at the canary, where
  // its standard output goes, and the permission bits of its own file and folder. It writes to a
  // temporary file and then renames it, so the marker only appears once it is complete.
  const std::string script =
      "#!/bin/sh\nout=$(readlink /proc/$$/fd/1)\nleaks=$(ls -l /proc/$$/fd | grep -c leak-canary)\n"
      "{ echo \"args:$*\"; echo \"$leaks\"; echo \"$out\"; stat -c %a \"$0\" \"$(dirname \"$0\")\"; } > '" +
      marker.string() + ".tmp'\nmv '" + marker.string() + ".tmp' '" + marker.string() + "'\n";
  auto starter = make_detached_installer_starter(dir.path());
  // installer_arguments turns the mode "passive" into the single argument "--passive".
  auto started = starter->start(script, installer_arguments("passive"));
  ASSERT_TRUE(started.has_value()) << started.error();
  // The installer runs detached: its marker comes when it has run.
  EXPECT_TRUE(testing::wait_until([&] { return std::filesystem::exists(marker); }));
  // The marker is complete once it exists, because the script writes it under another name and
  // renames it.
  std::ifstream in(marker);
  ::close(leaked);
  std::string args, fd_count, stdout_target, file_mode, folder_mode;
  std::getline(in, args);
  std::getline(in, fd_count);
  std::getline(in, stdout_target);
  std::getline(in, file_mode);
  std::getline(in, folder_mode);
  EXPECT_EQ(args, "args:--passive");
  EXPECT_EQ(stdout_target, "/dev/null");
  // The installer file and the folder holding it are readable, writable and executable by the
  // owner only.
  EXPECT_EQ(file_mode, "700");
  EXPECT_EQ(folder_mode, "700");
  // Zero canary entries means the starter closed every inherited descriptor before exec.
  EXPECT_EQ(fd_count, "0");
}

TEST(DetachedInstallerStarter, ReportsAnInstallerThatCannotStart) {
  TempDir dir;
  auto starter = make_detached_installer_starter(dir.path());
  // Bytes the system cannot execute fail to start, and so does a starter whose folder does not
  // exist. Both errors come back from start itself, not later from the detached process.
  EXPECT_FALSE(starter->start("not an executable format", {}).has_value());
  EXPECT_FALSE(make_detached_installer_starter(dir / "missing")->start("#!/bin/sh\n", {}).has_value());
}

}  // namespace
}  // namespace quillon
