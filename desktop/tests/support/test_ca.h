// TestCertificateAuthority: a throw-away certificate authority made in memory when the tests start,
// with one server certificate for 127.0.0.1 and localhost. Its keys never leave the test process.
#pragma once

#include <string>

namespace quillon::testing {

class TestCertificateAuthority {
 public:
  // A new authority with fresh keys (use it to build a second, untrusted authority).
  TestCertificateAuthority();

  // The authority shared by every test of the process, made on first use.
  static const TestCertificateAuthority& shared();

  const std::string& ca_pem() const { return ca_pem_; }                  // trust this in the client
  const std::string& server_cert_pem() const { return server_cert_pem_; }  // leaf then nothing else
  const std::string& server_key_pem() const { return server_key_pem_; }

 private:
  std::string ca_pem_;
  std::string server_cert_pem_;
  std::string server_key_pem_;
};

}  // namespace quillon::testing
