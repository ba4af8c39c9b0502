/*
 * Lets a test run real TLS handshakes over loopback with a certificate made on the spot. A test
 * makes the certificate, checks valid(), may have ScopedTrustStore write it to a file that
 * SSL_CERT_FILE names, and hands it to TlsTestServer. The trust store must exist before a client
 * loads OpenSSL's default paths. The server's own thread handles one connection at a time and adds
 * to atomic counters, which the test reads from its thread.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "wombat/platform/crypto/openssl_start.h"

namespace wombat::test_support {

/// A self-signed certificate with its key, made in memory for one test.
class SelfSignedCertificate {
 public:
  /// A certificate for `subjectAltName` (e.g. "IP:127.0.0.1" or "DNS:other.example").
  explicit SelfSignedCertificate(const std::string& subjectAltName) {
    crypto::startOpenSsl();
    key_.reset(EVP_EC_gen("P-256"));
    certificate_.reset(X509_new());
    if (!key_ || !certificate_) return;
    X509* x = certificate_.get();
    // The version field counts from zero: 2 means X.509 v3, which extensions need.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // The start lies an hour back, so the certificate is already valid when a client checks it.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
    X509_set_pubkey(x, key_.get());
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("wombat test"), -1, -1,
                               0);
    // Issuer and subject are the same, as self-signing requires; the name is copied, so its entry
    // must be added first.
    X509_set_issuer_name(x, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, x, x, nullptr, nullptr, 0);
    if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, subjectAltName.c_str())) {
      // The certificate stores a copy of the extension, so this one is still ours to free.
      X509_add_ext(x, san, -1);
      X509_EXTENSION_free(san);
    }
    // Signing comes last because the signature covers the fields set above. A failure drops the
    // certificate, which makes valid() false.
    if (X509_sign(x, key_.get(), EVP_sha256()) == 0) certificate_.reset();
  }

  bool valid() const { return key_ && certificate_; }
  X509* certificate() const { return certificate_.get(); }
  EVP_PKEY* key() const { return key_.get(); }

  /// Writes the certificate as PEM to `path` (a trust store of one).
  bool writePem(const std::filesystem::path& path) const {
    // If the file cannot be opened the pointer is null, and unique_ptr then skips fclose.
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "w"), &std::fclose);
    return file && PEM_write_X509(file.get(), certificate_.get()) == 1;
  }

 private:
  struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  };
  struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
  };
  std::unique_ptr<EVP_PKEY, KeyFree> key_;
  std::unique_ptr<X509, CertificateFree> certificate_;
};

/// Points OpenSSL's default trust store at one certificate for the test's life.
class ScopedTrustStore {
 public:
  explicit ScopedTrustStore(const SelfSignedCertificate& certificate) {
    // The process id keeps test processes that run side by side from sharing a file.
    path_ = std::filesystem::temp_directory_path() / ("wombat-trust-" + std::to_string(::getpid()) + ".pem");
    written_ = certificate.writePem(path_);
    ::setenv("SSL_CERT_FILE", path_.c_str(), 1);
  }
  ~ScopedTrustStore() {
    ::unsetenv("SSL_CERT_FILE");
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  bool written() const { return written_; }

 private:
  std::filesystem::path path_;
  bool written_ = false;
};

/// A TLS server on 127.0.0.1 (port 0) that completes or fails the handshake of every connection
/// and then closes it; it counts both outcomes, so a test can tell that a client refused the
/// server's certificate rather than never reaching it.
class TlsTestServer {
 public:
  // A failed step returns early, leaving port() at 0 and no thread running. OpenSSL's context
  // takes its own references to the certificate and key.
  explicit TlsTestServer(const SelfSignedCertificate& certificate) {
    crypto::startOpenSsl();
    context_ = SSL_CTX_new(TLS_server_method());
    if (!context_ || SSL_CTX_use_certificate(context_, certificate.certificate()) != 1 ||
        SSL_CTX_use_PrivateKey(context_, certificate.key()) != 1) {
      return;
    }
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The port in the address is still 0, so the kernel picks a free one; getsockname then writes
    // it back.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    // Started last, because serve() reads the context and the listener without a lock.
    thread_ = std::thread([this] { serve(); });
  }

  ~TlsTestServer() {
    // The thread must end before the listener is closed and the context freed, as serve() uses
    // both.
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
    if (context_) SSL_CTX_free(context_);
  }

  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  std::uint16_t port() const { return port_; }
  int completedHandshakes() const { return completed_; }
  int failedHandshakes() const { return failed_; }

 private:
  void serve() {
    while (!stopping_) {
      pollfd waiting{listener_, POLLIN, 0};
      // The 50 ms limit brings the loop back to look at stopping_ when no client comes.
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      // A client that connects and stays silent would block SSL_accept, and with it the
      // destructor's join; a read gives up after 5 seconds and the handshake counts as failed.
      timeval limit{5, 0};
      ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
      SSL* tls = SSL_new(context_);
      SSL_set_fd(tls, connection);
      if (SSL_accept(tls) == 1) {
        ++completed_;
        SSL_shutdown(tls);
      } else {
        ++failed_;
      }
      // The error queue belongs to the thread, so leftovers of one handshake would otherwise be
      // seen by the next.
      ERR_clear_error();
      SSL_free(tls);
      ::close(connection);
    }
  }

  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> completed_{0};
  std::atomic<int> failed_{0};
  std::thread thread_;
};

}  // namespace wombat::test_support
