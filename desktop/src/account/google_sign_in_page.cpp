// The page the browser shows after a Google sign-in callback: one self-contained HTML answer built
// from fixed texts only.
#include <string>
#include <string_view>

#include "account/google_oauth.h"
#include "common/base64.h"
#include "account/loopback_listener.h"

namespace quillon {

namespace {

// The result page: self-contained (inline style and image), so it shows even when the browser
// cannot reach anything else. Filled by plain replacement; only fixed texts are placed in it.
constexpr std::string_view kPageTemplate = R"HTML(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="theme-color" content="#0b1220">
<title>{{TITLE}} · Corvane Quillon</title>
<style>
:root{color-scheme:dark}
*{box-sizing:border-box}
body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;padding:32px;
font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;background:#0b1220;color:#e5e9f0}
.card{position:relative;width:100%;max-width:560px;background:#111a2e;border:1px solid #22304d;
border-radius:20px;padding:36px;overflow:hidden;box-shadow:0 24px 60px rgba(0,0,0,.45);
animation:rise .45s ease-out both}
.card::before{content:"";position:absolute;top:0;left:0;right:0;height:3px;
background:linear-gradient(90deg,#10b981,#3b82f6)}
@keyframes rise{from{opacity:0;transform:translateY(12px)}to{opacity:1;transform:none}}
@media (prefers-reduced-motion:reduce){.card{animation:none}}
.brand{display:flex;align-items:center;gap:14px;margin-bottom:28px}
.brand img{width:52px;height:52px;border-radius:14px}
.brand strong{display:block;font-size:18px}
.brand small{display:block;margin-top:2px;font-size:11px;letter-spacing:.12em;text-transform:uppercase;color:#8b98b3}
.label{font-size:11px;letter-spacing:.14em;text-transform:uppercase;color:#8b98b3;margin:0 0 14px}
.badge{width:62px;height:62px;border-radius:18px;display:flex;align-items:center;justify-content:center;
margin-bottom:18px;background:rgba(16,185,129,.14);color:#34d399}
body.error .badge{background:rgba(245,158,11,.14);color:#fbbf24}
.badge svg{width:32px;height:32px}
h1{font-size:24px;margin:0 0 10px}
p{margin:0;line-height:1.55;color:#c3cad8}
button{display:block;width:100%;margin-top:28px;padding:13px 16px;border:0;border-radius:12px;
font:inherit;font-weight:600;color:#0b1220;background:#e5e9f0;cursor:pointer}
button:hover{background:#fff}
footer{display:flex;justify-content:space-between;gap:12px;margin-top:22px;font-size:12px;color:#8b98b3}
footer span:last-child{color:#34d399;white-space:nowrap}
@media (max-width:540px){body{padding:16px}.card{padding:24px}.brand{margin-bottom:20px}footer{flex-direction:column}}
</style>
</head>
<body class="{{STATE}}">
<main class="card">
<header class="brand">
<img src="data:image/png;base64,{{LOGO}}" alt="Corvane Quillon logo">
<div><strong>Corvane Quillon</strong><small>Invoicing on this computer</small></div>
</header>
<section>
<p class="label">Google sign-in</p>
<div class="badge"><svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="{{ICON}}"/></svg></div>
<h1>{{TITLE}}</h1>
<p>{{MESSAGE}}</p>
</section>
<button type="button" onclick="window.close()">Close this tab</button>
<footer><span>If this tab stays open, you can close it manually.</span><span>Corvane Quillon · {{VERSION}}</span></footer>
</main>
</body>
</html>
)HTML";

// Scans on from just past each inserted value, so a value that contains the placeholder is not
// replaced again and the loop ends. For example, {{TITLE}} appears twice in the template, in the
// title element and in the heading, and both get the same text. Every call here passes a non-empty
// placeholder.
void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  std::size_t at = 0;
  while ((at = text.find(placeholder, at)) != std::string::npos) {
    text.replace(at, placeholder.size(), value);
    at += value.size();
  }
}

}  // namespace

std::string sign_in_page_html(std::string_view status_line, std::string_view title, std::string_view message) {
  // Success is decided only by the status line being exactly kConnectedStatus; every other status
  // gets the error body class and the second icon path.
  const bool success = status_line == kConnectedStatus;
  std::string page(kPageTemplate);
  replace_all(page, "{{LOGO}}", base64_encode(sign_in_logo_png()));
  // Title and message are inserted as they are, without HTML escaping, and the later replacements
  // scan them too, so they must stay fixed texts without markup or placeholders.
  replace_all(page, "{{TITLE}}", title);
  replace_all(page, "{{MESSAGE}}", message);
  replace_all(page, "{{STATE}}", success ? "success" : "error");
  replace_all(page, "{{ICON}}", success ? "m5 12 4.5 4.5L19 7" : "M12 5v9m0 3v1");
  replace_all(page, "{{VERSION}}", "1.0.0");
  return page;
}

// Content-Length is the byte length of the UTF-8 page, which together with Connection: close marks
// where the body ends; the 256 extra reserved bytes cover the status line and the headers.
std::string sign_in_page_response(std::string_view status_line, std::string_view title, std::string_view message) {
  const std::string page = sign_in_page_html(status_line, title, message);
  std::string response;
  response.reserve(page.size() + 256);
  response += "HTTP/1.1 ";
  response += status_line;
  // no-store keeps the result page out of the browser cache, and no-referrer keeps the page's own
  // address, which holds the callback query, from being passed on.
  response +=
      "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\n"
      "Connection: close\r\nContent-Length: ";
  response += std::to_string(page.size());
  response += "\r\n\r\n";
  response += page;
  return response;
}

void write_sign_in_page(LoopbackConnection& connection, std::string_view status_line, std::string_view title,
                        std::string_view message) {
  // The browser may already have gone; the sign-in's own result does not depend on this page.
  (void)connection.write_all(sign_in_page_response(status_line, title, message));
}

}  // namespace quillon
