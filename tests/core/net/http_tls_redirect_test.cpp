// A secure request never follows a redirect to plain http: the place it
// points to is never asked. The secure server is cpp-httplib on 127.0.0.1
// with a certificate made for the test, which the client is told to trust.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "common/core/net/http.h"
#include "tests/support/core/fake_web_api.h"

using namespace shop;
using namespace std::chrono_literals;

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};

// A self-signed certificate for 127.0.0.1, written to certFile as PEM.
struct TestCertificate {
  std::unique_ptr<EVP_PKEY, KeyFree> key{EVP_RSA_gen(2048)};
  std::unique_ptr<X509, CertFree> cert{X509_new()};

  explicit TestCertificate(const std::string& certFile) {
    X509* c = cert.get();
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), 1);
    X509_gmtime_adj(X509_getm_notBefore(c), -60);
    X509_gmtime_adj(X509_getm_notAfter(c), 3600);
    X509_set_pubkey(c, key.get());
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(c, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, c, c, nullptr, nullptr, 0);
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(c, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(c, key.get(), EVP_sha256());
    FILE* f = std::fopen(certFile.c_str(), "w");
    if (f) {
      PEM_write_X509(f, c);
      std::fclose(f);
    }
  }
};

// An https server on 127.0.0.1 with one redirect per path.
class SecureRedirects {
 public:
  explicit SecureRedirects(TestCertificate& tc) : server_(tc.cert.get(), tc.key.get()) {
    server_.Get("/end", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("arrived", "text/plain");
    });
    server_.Get(R"(/to/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string which = req.matches[1];
      res.status = 302;
      res.set_header("Location", which == "secure" ? url("/end") : plainTarget_);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] {
      server_.listen_after_bind();
      ended_ = true;
    });
    // stop() only ends a loop that is already running.
    while (!server_.is_running() && !ended_) std::this_thread::yield();
  }
  ~SecureRedirects() {
    server_.stop();
    thread_.join();
  }
  void setPlainTarget(std::string u) { plainTarget_ = std::move(u); }
  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::SSLServer server_;
  std::string plainTarget_;
  int port_ = 0;
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

}  // namespace

TEST(HttpRedirect, NeverFromHttpsToHttp) {
  QTemporaryDir dir;
  const std::string certFile = (dir.path() + "/server.pem").toStdString();
  TestCertificate tc(certFile);
  SecureRedirects secure(tc);
  FakeWebApi plain;
  plain.setReply("/end", {"arrived"});
  secure.setPlainTarget(plain.url("/end"));
  HttpOptions o;
  o.getTimeout = 3s;
  o.caFile = certFile;
  struct Row {
    const char* name;
    std::string path;
    const char* want;
  } rows[] = {
      // The secure hop shows the certificate is trusted, so the refusal below
      // is the redirect's own.
      {"https to https", "/to/secure", "arrived"},
      {"https to http", "/to/plain", ""},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(HttpGet(secure.url(r.path), o), r.want) << r.name;
    EXPECT_EQ(HttpGetBytes(secure.url(r.path), o), r.want) << r.name;
  }
  EXPECT_EQ(plain.requestCount(), 0u) << "the plain http target was asked";
}
