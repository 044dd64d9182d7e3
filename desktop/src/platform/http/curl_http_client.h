// The HttpClient of the program: libcurl, verified against the system's certificate store.
// There is deliberately no way to turn verification off.
#pragma once

#include <memory>
#include <string>

#include "common/http_client.h"

namespace quillon {

struct HttpClientOptions {
  // PEM text of extra certificate authorities to trust besides the system store; set by tests in
  // code.
  std::string extra_ca_pem;
};

// The libcurl client. Each send builds its own handle, so one instance may be shared by threads.
std::unique_ptr<HttpClient> make_http_client(HttpClientOptions options = {});

}  // namespace quillon
