// The server over TLS, with a certificate from a test CA made here: a client that does not
// trust the CA refuses the server; one given the CA file talks to it.
#include <cstdlib>
#include <set>
#include <sstream>

#include "share_fixture.h"

namespace brindle::test {
namespace {

// Starts its own server instead of calling StartServer, because the certificate and key must be
// given on the command line. Its tests share the CA files in `home` and the https address in
// `url`.
class ShareTlsTest : public TShareTest {
 protected:
  // The certificate must exist before the server starts and reads it, and alice is added to the
  // database before the first request.
  void SetUp() override {
    TShareTest::SetUp();
    MakeTestCa();
    ASSERT_EQ(RunServerTool({"user", "add", "alice", "secret", "--batch", "--db", db}), 0);
    server = std::make_unique<TServerProcess>(
        db, std::vector<std::string>{"--tls-cert", home / "server.pem", "--tls-key",
                                     home / "server.key"});
    url = "https://127.0.0.1:" + std::to_string(server->Port()) + "/brindle/servshare.php";
  }
  void TearDown() override {
    // The variable belongs to the whole test process. Left set, it would point later tests at a CA
    // file from this test's directory.
    unsetenv("BRINDLE_SHARE_CA_FILE");
    TShareTest::TearDown();
  }

  // A CA, and a certificate it signed for 127.0.0.1 and localhost.
  void MakeTestCa() {
    const std::string at = home.Path();
    WriteBytes(home / "server.ext",
               "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth\n");
    // Three steps joined by &&, so a failure stops the chain: a self-signed CA, then a key and
    // signing request for the server, then the certificate the CA signs from that request with the
    // extensions written above.
    const std::string commands =
        "cd " + at +
        " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
        " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Brindle Test CA'"
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign"
        " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
        " -keyout server.key -out server.csr -subj /CN=127.0.0.1"
        " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
        " -out server.pem -days 2 -extfile server.ext";
    ASSERT_EQ(std::system((commands + " > openssl.log 2>&1").c_str()), 0)
        << ReadBytes(home / "openssl.log");
  }

  std::string url;
};

TEST_F(ShareTlsTest, ACaFileLetsTheClientTrustTheServer) {
  const std::string rights =
      url + "?&action=checkrights&user=alice&pass=" + PasswordDigest("secret");
  TScriptedFrontEnd untrusting;
  // A refused certificate gives an empty reply, as a failed connection does; the reason reaches
  // the user as a message.
  EXPECT_EQ(HttpGet(untrusting, rights), "");
  ASSERT_EQ(untrusting.messages.size(), 1u);
  EXPECT_TRUE(untrusting.messages[0].starts_with("The server's certificate was refused: "))
      << untrusting.messages[0];
  // The upload must stop before the body is accepted. The same fingerprint is sent again below and
  // gets S_000001; had this one been stored, the reply would be a duplicate message.
  EXPECT_EQ(
      HttpPost(
          untrusting, url,
          UploadBody("alice", PasswordDigest("secret"), false, "tip_0001", Fp("TLS"), "T", "X"), 0),
      "");

  // Set while the process runs: the next calls must pick it up without a restart.
  setenv("BRINDLE_SHARE_CA_FILE", (home / "ca.pem").c_str(), 1);
  TScriptedFrontEnd trusting;
  EXPECT_EQ(HttpGet(trusting, rights), "BAT=YES");
  EXPECT_EQ(
      HttpPost(
          trusting, url,
          UploadBody("alice", PasswordDigest("secret"), false, "tip_0001", Fp("TLS"), "T", "X"), 0),
      "OK=Shared as S_000001");
  EXPECT_EQ(trusting.messages, std::vector<std::string>{});

  // Plain HTTP to the TLS port gets no reply.
  std::string plain = rights;
  // Cuts the five characters of "https" down to "http"; host, port and query stay, so the request
  // reaches the TLS port in plain text.
  plain.replace(0, 5, "http");
  TScriptedFrontEnd quiet;
  EXPECT_EQ(HttpGet(quiet, plain), "");
}

// What sslscan finds offered for TLS 1.2 is Mozilla's "intermediate" list: forward-secret
// AEAD suites, none with CBC, SHA-1 or a static RSA key exchange.
TEST_F(ShareTlsTest, OnlyIntermediateSuitesAreOffered) {
  // Lists the RSA suites as well, although the test certificate has an EC key and cannot serve
  // them, so the check does not depend on the kind of key.
  const std::set<std::string> intermediate = {
      "ECDHE-ECDSA-AES128-GCM-SHA256", "ECDHE-RSA-AES128-GCM-SHA256",
      "ECDHE-ECDSA-AES256-GCM-SHA384", "ECDHE-RSA-AES256-GCM-SHA384",
      "ECDHE-ECDSA-CHACHA20-POLY1305", "ECDHE-RSA-CHACHA20-POLY1305",
      "DHE-RSA-AES128-GCM-SHA256",     "DHE-RSA-AES256-GCM-SHA384",
      "DHE-RSA-CHACHA20-POLY1305"};
  const std::string scan = home / "sslscan.txt";
  // Needs sslscan on the path. Its output goes to a file, which is parsed below and shown when a
  // check fails.
  ASSERT_EQ(std::system(("sslscan --no-colour 127.0.0.1:" + std::to_string(server->Port()) + " > " +
                         scan + " 2>&1")
                            .c_str()),
            0)
      << ReadBytes(scan);
  std::istringstream lines(ReadBytes(scan));
  std::vector<std::string> tls12;
  bool tls13 = false;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string verdict, version, bits, unit, suite;
    // A line such as "Accepted  TLSv1.2  256 bits  ECDHE-..." splits into verdict, version, 256,
    // "bits" and suite. Headings and other lines have a different first word and are passed over.
    words >> verdict >> version >> bits >> unit >> suite;
    if (verdict != "Accepted" && verdict != "Preferred")
      continue;
    // For TLS 1.3 it is enough that a suite was accepted; its name is not compared. An accepted
    // suite of an older protocol version fails the test at once.
    if (version == "TLSv1.2")
      tls12.push_back(suite);
    else if (version == "TLSv1.3")
      tls13 = true;
    else
      ADD_FAILURE() << line;
  }
  // Without this, a scan that found no TLS 1.2 suite would pass the loop below unnoticed.
  EXPECT_FALSE(tls12.empty()) << ReadBytes(scan);
  EXPECT_TRUE(tls13) << ReadBytes(scan);
  for (const std::string& suite : tls12)
    EXPECT_TRUE(intermediate.contains(suite)) << suite;
}

// Exit code 1 stands for a start that failed, here on a key file that does not exist. A
// certificate given without --tls-key is already a wrong command line and ends with 2.
TEST_F(ShareTlsTest, TheServerRefusesToStartWithoutItsKey) {
  EXPECT_EQ(RunServerTool({"--listen", "127.0.0.1:0", "--db", db, "--tls-cert", home / "server.pem",
                           "--tls-key", home / "missing.key"}),
            1);
  EXPECT_EQ(
      RunServerTool({"--listen", "127.0.0.1:0", "--db", db, "--tls-cert", home / "server.pem"}), 2);
}

}  // namespace
}  // namespace brindle::test
