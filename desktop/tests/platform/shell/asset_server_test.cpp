/*
 * Tests the embedded asset server. resolve_asset maps a request path onto a table of
 * Brotli-compressed assets sorted by path, content_type_for picks a MIME type from the extension,
 * and serve_asset decompresses the chosen asset and attaches a content security policy to the
 * entry and splash pages. AssetTable builds such a table from plain bodies so the tests control
 * its contents, and generate_context turns the set into the AppContext that serve_asset reads. The
 * splash page gets a fresh style nonce in both its body and its policy on each request, while the
 * entry page carries only the script hash; the last test checks the assets built into this
 * program.
 */
#include "asset_server.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace quillon {
namespace {

// A small asset table of the same shape as the generated one.
class AssetTable {
 public:
  // Compresses each body at quality 9 into a buffer sized by BrotliEncoderMaxCompressedSize plus
  // slack, then trims it to the size the encoder reports back.
  AssetTable(std::initializer_list<std::pair<std::string, std::string>> files) {
    for (const auto& [path, body] : files) {
      std::string packed(BrotliEncoderMaxCompressedSize(body.size()) + 16, '\0');
      size_t size = packed.size();
      EXPECT_TRUE(BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, body.size(),
                                        reinterpret_cast<const uint8_t*>(body.data()), &size,
                                        reinterpret_cast<uint8_t*>(packed.data())));
      packed.resize(size);
      paths_.push_back(path);
      streams_.push_back(packed);
      plain_sizes_.push_back(body.size());
    }
    // The entries are built in a second pass, once streams_ has stopped growing, so the data()
    // pointers they take are not invalidated by later push_back reallocations.
    for (size_t i = 0; i < paths_.size(); ++i) {
      assets_.push_back({paths_[i], streams_[i].data(), streams_[i].size(), plain_sizes_[i]});
    }
    // Sorted by path, in the same order as the generated table.
    std::sort(assets_.begin(), assets_.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    set_.assets = assets_;
    // A fixed hash string that the policy tests look for word for word.
    set_.script_hash = "'sha256-c2NyaXB0'";
  }
  std::span<const EmbeddedAsset> assets() const { return assets_; }
  // Lets a test edit entries in place to build a table whose sizes disagree with its streams.
  std::vector<EmbeddedAsset>& mutable_assets() { return assets_; }
  const EmbeddedAssetSet& set() const { return set_; }

 private:
  std::vector<std::string> paths_, streams_;
  std::vector<size_t> plain_sizes_;
  std::vector<EmbeddedAsset> assets_;
  EmbeddedAssetSet set_;
};

AssetTable site() {
  return AssetTable{
      {"index.html", "<!doctype html><div id=\"root\"></div>"},
      {"splash.html", "<style nonce=\"__QUILLON_STYLE_NONCE__\">a{}</style><style nonce=\"__QUILLON_STYLE_NONCE__\">"},
      {"assets/index-5QJ9q1nz.js", "console.log(1)"},
      {"branding/brand-mark.svg", "<svg/>"},
      {"guide/index.html", "guide"},
      {"guide/overview.jpg", "jpeg"},
  };
}

// A request, with or without its leading slash, matches an asset path directly, as the path plus
// .html, or as the path's index.html; a request that matches none of these falls back to
// index.html.
TEST(ResolveAsset, FollowsTheLookupOrderAndFallsBackToTheEntryPage) {
  const AssetTable table = site();
  const struct {
    const char* request;
    const char* asset;
  } cases[] = {
      {"/", "index.html"},
      {"", "index.html"},
      {"/index.html", "index.html"},
      {"/splash", "splash.html"},
      {"splash.html", "splash.html"},
      {"/guide", "guide/index.html"},
      {"/guide/overview.jpg", "guide/overview.jpg"},
      {"/assets/index-5QJ9q1nz.js", "assets/index-5QJ9q1nz.js"},
      {"/no/such/page", "index.html"},
      {"/missing.png", "index.html"},
      {"//splash.html", "index.html"},  // only one leading "/" is dropped
      {"/Splash.html", "index.html"},   // paths are case-sensitive
  };
  for (const auto& c : cases) {
    const EmbeddedAsset* asset = resolve_asset(table.assets(), c.request);
    ASSERT_NE(asset, nullptr) << c.request;
    EXPECT_EQ(asset->path, c.asset) << c.request;
  }
}

// Without index.html there is nothing to fall back to, so an unmatched request yields nullptr.
TEST(ResolveAsset, AnswersNothingWithoutAnEntryPage) {
  const AssetTable table{{"splash.html", "s"}};
  EXPECT_EQ(resolve_asset(table.assets(), "/nothing"), nullptr);
}

// The extension is matched regardless of case (b.PNG), and only the last extension counts, so
// archive.js.gz is served as generic binary.
TEST(ContentType, ComesFromTheExtension) {
  const struct {
    const char* path;
    const char* type;
  } cases[] = {
      {"index.html", "text/html; charset=utf-8"},   {"assets/a.css", "text/css; charset=utf-8"},
      {"assets/a.js", "text/javascript; charset=utf-8"}, {"b.PNG", "image/png"},
      {"b.svg", "image/svg+xml"},                    {"g.jpg", "image/jpeg"},
      {"g.jpeg", "image/jpeg"},                      {"data.json", "application/json"},
      {"noextension", "application/octet-stream"},   {"archive.js.gz", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

AppContext context_for(const AssetTable& table) {
  AppContext context = generate_context(table.set());
  return context;
}

TEST(ServeAsset, EntryPageCarriesThePolicyWithTheScriptHashAndNoNonce) {
  const AssetTable table = site();
  const AppContext context = context_for(table);
  auto response = serve_asset(context, "/");
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->body, "<!doctype html><div id=\"root\"></div>");
  EXPECT_EQ(response->content_type, "text/html; charset=utf-8");
  ASSERT_TRUE(response->content_security_policy);
  const std::string& policy = *response->content_security_policy;
  // The policy must begin with these directives, position 0, with the table's script hash in
  // script-src.
  EXPECT_EQ(policy.find("default-src 'self'; script-src 'self' 'sha256-c2NyaXB0'; style-src 'self' 'unsafe-inline';"),
            0u)
      << policy;
  // A nonce on the entry page would switch off 'unsafe-inline' for the page's own inline styles.
  EXPECT_EQ(policy.find("nonce"), std::string::npos);
  EXPECT_NE(policy.find("; object-src 'none'; base-uri 'self'"), std::string::npos);
}

TEST(ServeAsset, SplashGetsAFreshNonceInBodyAndPolicy) {
  const AssetTable table = site();
  const AppContext context = context_for(table);
  std::vector<std::string> handed_out;
  int counter = 0;
  // Hands out n0nce1, n0nce2 and so on, one per call, and records each.
  auto nonces = [&] {
    handed_out.push_back("n0nce" + std::to_string(++counter));
    return handed_out.back();
  };
  auto first = serve_asset(context, "/splash", nonces);
  auto second = serve_asset(context, "/splash.html", nonces);
  ASSERT_TRUE(first && second);
  // Each placeholder in the splash body is replaced by the same nonce, the one drawn for this
  // request.
  EXPECT_EQ(first->body, "<style nonce=\"n0nce1\">a{}</style><style nonce=\"n0nce1\">");
  // The second request draws a new nonce and must not reuse the first.
  EXPECT_EQ(second->body.find("n0nce1"), std::string::npos);
  EXPECT_NE(first->content_security_policy->find("style-src 'self' 'unsafe-inline' 'nonce-n0nce1';"),
            std::string::npos)
      << *first->content_security_policy;
  EXPECT_NE(second->content_security_policy->find("'nonce-n0nce2'"), std::string::npos);
}

TEST(ServeAsset, RealNoncesDifferAndOtherAssetsHaveNoPolicy) {
  const AssetTable table = site();
  const AppContext context = context_for(table);
  std::set<std::string> seen;
  // Twenty calls must give twenty different nonces, each at least 22 characters long.
  for (int i = 0; i < 20; ++i) seen.insert(make_style_nonce());
  EXPECT_EQ(seen.size(), 20u);
  EXPECT_GE(seen.begin()->size(), 22u);

  auto script = serve_asset(context, "/assets/index-5QJ9q1nz.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->body, "console.log(1)");
  // Only pages carry a policy; the script has none.
  EXPECT_FALSE(script->content_security_policy);
  auto image = serve_asset(context, "/guide/overview.jpg");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->content_type, "image/jpeg");
}

TEST(ServeAsset, ADamagedStreamIsReportedNotServed) {
  AssetTable table = site();
  for (auto& asset : table.mutable_assets()) {
    if (asset.path == "index.html") asset.served_size += 1;  // the table and the stream disagree
    if (asset.path == "guide/overview.jpg") asset.stored_size -= 1;  // a truncated stream
  }
  AppContext context = generate_context(table.set());
  EmbeddedAssetSet set = table.set();
  set.assets = table.mutable_assets();
  // context.assets is a pointer, so the local set holding the edited entries must outlive every
  // serve_asset call below.
  context.assets = &set;
  auto index = serve_asset(context, "/");
  ASSERT_FALSE(index);
  // The index is refused because its stream decompresses to one byte fewer than served_size
  // claims; the image because its stream is cut short; splash is untouched and still serves.
  EXPECT_EQ(index.error(), "The page asset index.html is damaged.");
  EXPECT_FALSE(serve_asset(context, "/guide/overview.jpg"));
  EXPECT_TRUE(serve_asset(context, "/splash"));
}

TEST(PagePolicy, AddsSourcesInsideTheirDirectives) {
  const std::string base = base_content_security_policy();
  // With no hash and no nonce, the base policy comes back unchanged.
  EXPECT_EQ(page_content_security_policy(base, "", std::nullopt), base);
  const std::string both = page_content_security_policy(base, "'sha256-x'", "abc");
  EXPECT_NE(both.find("script-src 'self' 'sha256-x'; "), std::string::npos);
  EXPECT_NE(both.find("style-src 'self' 'unsafe-inline' 'nonce-abc'; "), std::string::npos);
  // The policy grows by exactly the two quoted sources and their leading spaces, so nothing else
  // in it changes.
  EXPECT_EQ(both.size(), base.size() + std::string(" 'sha256-x' 'nonce-abc'").size());
}

// Runs over the generated set of this build: the entry and splash pages must resolve, every asset
// must decompress to its served_size, and the script hash, injected script and PNG icon must all
// be present.
TEST(EmbeddedAssets, EveryAssetOfThisBuildDecompressesToItsSize) {
  const EmbeddedAssetSet& set = embedded_asset_set();
  ASSERT_FALSE(set.assets.empty());
  EXPECT_NE(resolve_asset(set.assets, "/")->path, "");
  EXPECT_EQ(resolve_asset(set.assets, "/splash")->path, "splash.html");
  for (const EmbeddedAsset& asset : set.assets) {
    auto body = decompress_asset(asset);
    ASSERT_TRUE(body) << body.error();
    EXPECT_EQ(body->size(), asset.served_size) << asset.path;
  }
  EXPECT_TRUE(set.script_hash.starts_with("'sha256-"));
  EXPECT_NE(set.injected_script.find("__QUILLON__"), std::string_view::npos);
  EXPECT_TRUE(set.icon_png.starts_with("\x89PNG"));
}

}  // namespace
}  // namespace quillon
