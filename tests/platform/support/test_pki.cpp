/*
 * Makes throwaway certificates for TLS tests by running the openssl command-line tool in a fresh
 * directory under /tmp. The first call of Get() creates two unrelated authorities, then the server
 * certificates they sign, and fills in the paths; later calls return the same object. An authority
 * has to be made before its server certificates, because signing reads its .pem and .key files.
 * The directory is removed when the program exits normally.
 */
#include "tests/platform/support/test_pki.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace pallamore::test {

namespace fs = std::filesystem;

namespace {

void Run(const std::string& command) {
    // The tool's own output is discarded, so the command in the exception text is what a failed
    // set-up leaves to go on.
    const std::string quiet = command + " >/dev/null 2>&1";
    if (std::system(quiet.c_str()) != 0) {
        throw std::runtime_error("test set-up command failed: " + command);
    }
}

// A key and a certificate for `san`, signed by the CA in `ca`/`caKey`.
void MakeServerCert(const fs::path& dir, const std::string& name, const std::string& san,
                    const fs::path& ca, const fs::path& caKey) {
    const fs::path key = dir / (name + ".key");
    const fs::path csr = dir / (name + ".csr");
    const fs::path ext = dir / (name + ".ext");
    {
        FILE* f = std::fopen(ext.c_str(), "w");
        // The signing request below carries no alternative names, so the signing step takes them
        // from this file.
        std::fprintf(f, "subjectAltName=%s\nbasicConstraints=CA:FALSE\n", san.c_str());
        std::fclose(f);
    }
    // -nodes leaves the key unencrypted; otherwise openssl would ask for a passphrase.
    Run("openssl req -new -newkey rsa:2048 -nodes -subj /CN=pallamore-test -keyout " +
        key.string() + " -out " + csr.string());
    Run("openssl x509 -req -in " + csr.string() + " -CA " + ca.string() + " -CAkey " +
        caKey.string() + " -CAcreateserial -days 2 -sha256 -extfile " + ext.string() + " -out " +
        (dir / (name + ".pem")).string());
}

void MakeCa(const fs::path& dir, const std::string& name) {
    Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -sha256 -subj /CN=" + name +
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign"
        " -keyout " +
        (dir / (name + ".key")).string() + " -out " + (dir / (name + ".pem")).string());
}

}  // namespace

const TestPki& TestPki::Get() {
    static const TestPki pki = [] {
        TestPki p;
        char tmpl[] = "/tmp/pallamore-test-pki-XXXXXX";
        p.dir = ::mkdtemp(tmpl);
        MakeCa(p.dir, "ca");
        MakeCa(p.dir, "otherca");
        MakeServerCert(p.dir, "server", "DNS:localhost,IP:127.0.0.1", p.dir / "ca.pem",
                       p.dir / "ca.key");
        MakeServerCert(p.dir, "localhost", "DNS:localhost", p.dir / "ca.pem", p.dir / "ca.key");
        MakeServerCert(p.dir, "other", "DNS:localhost,IP:127.0.0.1", p.dir / "otherca.pem",
                       p.dir / "otherca.key");
        p.caCert = p.dir / "ca.pem";
        p.serverCert = p.dir / "server.pem";
        p.serverKey = p.dir / "server.key";
        p.localhostOnlyCert = p.dir / "localhost.pem";
        p.localhostOnlyKey = p.dir / "localhost.key";
        p.otherCaCert = p.dir / "otherca.pem";
        p.otherServerCert = p.dir / "other.pem";
        p.otherServerKey = p.dir / "other.key";
        // atexit takes a plain function pointer, so the lambda cannot capture the path and reads
        // it from a static. The static is constructed before the handler is registered, so it is
        // destroyed only after the handler has run.
        static fs::path made;
        made = p.dir;
        std::atexit([] {
            // With an error code, remove_all does not throw for file system errors, which would
            // terminate the program during exit.
            std::error_code ec;
            fs::remove_all(made, ec);
        });
        return p;
    }();
    return pki;
}

}  // namespace pallamore::test
