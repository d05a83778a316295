/*
 * Points a real transport at local servers whose answers each test sets up, then checks the result
 * the client gets and, where it matters, the requests the server recorded. Most requests go
 * through Perform, which starts a transfer and blocks until it ends; the cancellation test calls
 * Start itself because it needs transfers that are still running. Servers are declared before the
 * transport that talks to them, so they outlive it. A failure shows as transportError plus an
 * error text, and the HTTP status stays 0 unless a complete response was kept.
 */
#include "platform/network/http_transport.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/support/local_http_server.hpp"
#include "tests/platform/support/test_pki.hpp"

namespace pallamore {
namespace {

using test::LocalHttpServer;
using test::ScriptedResponse;
using namespace std::chrono_literals;

// Copies by range, not as a C string, so zero bytes in a body survive and a length mismatch shows
// in the comparison.
std::string Text(const HttpBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Takes the request by value, so a test can change one field of its own copy and send it again.
// Wait comes before Result so that only a finished transfer is read, and the result is returned by
// value because the transfer handle ends here.
HttpResult Perform(HttpTransport& transport, HttpRequest request) {
    auto transfer = transport.Start(std::move(request));
    transfer->Wait();
    return transfer->Result();
}

struct StatusCase {
    // Becomes the last part of the GoogleTest name, so it must be unique in the suite and hold
    // only letters, digits and underscores.
    const char* name;
    // The cases fill this by position: status, body, headers, delay before the answer, and whether
    // the connection is dropped instead.
    ScriptedResponse response;
    long timeoutMs;
    // Also true for a complete answer with an error status: the 404 case expects true together
    // with status 404 and the body "nope".
    bool transportError;
    // 0 when no response was obtained, as for a time-out or a dropped connection.
    long status;
    std::string body;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StatusCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

class HttpTransportStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(HttpTransportStatus, ReportsTheOutcomeOfOneGet) {
    const StatusCase& c = GetParam();
    LocalHttpServer server;
    server.Script("/r", {c.response});
    HttpTransport transport;
    HttpRequest request;
    request.url = server.Url("/r");
    request.timeoutMs = c.timeoutMs;
    const HttpResult result = Perform(transport, request);
    EXPECT_FALSE(result.canceled);
    EXPECT_EQ(result.transportError, c.transportError);
    EXPECT_EQ(result.httpStatus, c.status);
    EXPECT_EQ(Text(result.body), c.body);
    // Ties the two fields together in both directions: a failure must carry a text, and a success
    // must leave none.
    EXPECT_EQ(result.error.empty(), !c.transportError);
}

// Only the time-out case lowers the limit: the server waits 3000 ms while the request allows 200
// ms, so the limit ends the transfer long before "late" could be sent. The other cases answer at
// once and never come near their 5000 ms.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpTransportStatus,
    ::testing::Values(
        StatusCase{"Ok", {200, "hello", {}, 0ms, false}, 5000, false, 200, "hello"},
        StatusCase{"NoContentIsSuccess", {204, "", {}, 0ms, false}, 5000, false, 204, ""},
        StatusCase{"NotFoundKeepsResponse", {404, "nope", {}, 0ms, false}, 5000, true, 404, "nope"},
        StatusCase{"ServerError", {500, "boom", {}, 0ms, false}, 5000, true, 500, "boom"},
        StatusCase{"TimeOutHasNoResponse", {200, "late", {}, 3000ms, false}, 200, true, 0, ""},
        StatusCase{"DroppedConnection", {200, "", {}, 0ms, true}, 5000, true, 0, ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(HttpTransport, PostsRawBytesWithoutAContentTypeAndFormsEncoded) {
    LocalHttpServer server;
    server.Serve("/up", "answer");
    HttpTransport transport;

    HttpRequest raw;
    raw.kind = HttpRequest::Kind::PostBytes;
    raw.url = server.Url("/up");
    // The leading zero byte and 0xff would be lost or altered if the body were handled as text
    // anywhere on the way.
    raw.body = {0x00, 0x01, 0xff, 'a'};
    HttpResult result = Perform(transport, raw);
    EXPECT_EQ(result.httpStatus, 200);
    EXPECT_EQ(Text(result.body), "answer");

    HttpRequest form;
    form.kind = HttpRequest::Kind::PostForm;
    form.url = server.Url("/up");
    form.form = {{"name", "a b&c"}, {"n", "1"}};
    result = Perform(transport, form);
    EXPECT_EQ(result.httpStatus, 200);

    const auto requests = server.RequestsFor("/up");
    // A fatal check, because the lines below index both entries. They are in sending order, since
    // Perform finishes the first post before the second starts.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    // The explicit length 4 is needed because the literal starts with a zero byte, at which a
    // plain conversion would stop. The literal is split because "\xffa" would be read as one hex
    // escape.
    EXPECT_EQ(requests[0].body, std::string("\0\x01\xff"
                                            "a",
                                            4));
    EXPECT_FALSE(requests[0].HasHeader("Content-Type"));
    EXPECT_EQ(requests[1].method, "POST");
    // A space becomes %20, not a plus sign, and the ampersand inside the value becomes %26 so that
    // it cannot be taken for the separator between pairs. The pairs keep the order in which they
    // were given.
    EXPECT_EQ(requests[1].body, "name=a%20b%26c&n=1");
    EXPECT_EQ(requests[1].Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(HttpTransport, RefusesSchemesOtherThanHttpAndOversizedBodies) {
    LocalHttpServer server;
    server.Serve("/big", std::string(2048, 'x'));
    HttpTransport::Options options;
    options.maxBodyBytes = 1024;
    HttpTransport transport(options);

    // The two failures have different causes, yet they must look alike to the caller. For "/big"
    // the server does answer, with 2048 bytes against a limit of 1024, but neither its status nor
    // a partial body may show in the result.
    for (const std::string& url : {std::string("file:///etc/hostname"), server.Url("/big")}) {
        HttpRequest request;
        request.url = url;
        const HttpResult result = Perform(transport, request);
        EXPECT_TRUE(result.transportError) << url;
        EXPECT_EQ(result.httpStatus, 0) << url;
        EXPECT_TRUE(result.body.empty()) << url;
        EXPECT_FALSE(result.error.empty()) << url;
    }
    // A request may lower the bound for itself, never raise it.
    server.Serve("/small", std::string(20, 'b'));
    HttpRequest request;
    request.url = server.Url("/small");
    request.maxBodyBytes = 10;
    EXPECT_EQ(Perform(transport, request).error, "response body larger than 10 bytes");
    request.maxBodyBytes = 4096;
    EXPECT_FALSE(Perform(transport, request).transportError);
    // The 2048 bytes would fit the 4096 the request asks for, so the 1024 in the message shows
    // that the smaller of the two limits applies.
    request.url = server.Url("/big");
    EXPECT_EQ(Perform(transport, request).error, "response body larger than 1024 bytes");
}

TEST(HttpTransport, ResolveMapsANamedHostToLoopback) {
    LocalHttpServer server;
    server.Serve("/app/version/x", "v");
    HttpTransport::Options options;
    // An entry reads host:port:address and covers that port only, so the port here must be the one
    // used in the URL below.
    options.resolve = {"fs.content.test:" + std::to_string(server.Port()) + ":127.0.0.1"};
    HttpTransport transport(options);
    HttpRequest request;
    request.url = "http://fs.content.test:" + std::to_string(server.Port()) + "/app/version/x";
    const HttpResult result = Perform(transport, request);
    EXPECT_EQ(result.httpStatus, 200);
    EXPECT_EQ(Text(result.body), "v");
}

// Over "https" the server's certificate must come from a trusted authority and name the host the
// URL names; a server that fails either gets no request at all.
struct TlsCase {
    const char* name;
    std::filesystem::path cert;
    std::filesystem::path key;
    std::string host;  // as the URL names it ("localhost" resolves to 127.0.0.1)
    bool trustTestCa;  // the transport trusts the test's authority (else the system's store)
    bool answered;
};

TEST(HttpTransport, HttpsVerifiesTheCertificateAndTheHostName) {
    const test::TestPki& pki = test::TestPki::Get();
    const TlsCase cases[] = {
        {"trusted, names the address", pki.serverCert, pki.serverKey, "127.0.0.1", true, true},
        {"trusted, names the host", pki.localhostOnlyCert, pki.localhostOnlyKey, "localhost", true,
         true},
        {"trusted, for another host", pki.localhostOnlyCert, pki.localhostOnlyKey, "127.0.0.1",
         true, false},
        {"another authority", pki.otherServerCert, pki.otherServerKey, "127.0.0.1", true, false},
        {"an authority the system does not know", pki.serverCert, pki.serverKey, "127.0.0.1", false,
         false},
    };
    for (const TlsCase& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server(LocalHttpServer::TlsIdentity{c.cert, c.key});
        server.Serve("/doc", "secret");
        HttpTransport::Options options;
        const std::string port = std::to_string(server.Port());
        // Pins "localhost" to the IPv4 loopback address, as a system may also resolve it to ::1.
        options.resolve = {"localhost:" + port + ":127.0.0.1"};
        if (c.trustTestCa) {
            options.caFile = pki.caCert.string();
        }
        HttpTransport transport(options);
        HttpRequest request;
        request.url = "https://" + c.host + ":" + port + "/doc";
        const HttpResult result = Perform(transport, request);
        EXPECT_EQ(!result.transportError, c.answered) << result.error;
        EXPECT_EQ(Text(result.body), c.answered ? "secret" : "");
        // Counts requests, not connections. A rejected certificate ends the handshake before the
        // path is sent, so the count must be 0 and not merely the body empty.
        EXPECT_EQ(server.CountFor("/doc"), c.answered ? 1u : 0u);
    }
}

// A request made over "https" follows a redirect only to another "https" URL: a redirect to
// plain "http" fails before anything is asked in the clear.
TEST(HttpTransport, HttpsNeverFollowsARedirectIntoTheClear) {
    const test::TestPki& pki = test::TestPki::Get();
    LocalHttpServer secure(LocalHttpServer::TlsIdentity{pki.serverCert, pki.serverKey});
    LocalHttpServer plain;
    plain.Serve("/doc", "in the clear");
    secure.Serve("/doc", "over tls");
    secure.Script("/to-plain",
                  {{.status = 302, .body = "", .headers = {{"Location", plain.Url("/doc")}}}});
    secure.Script("/to-secure",
                  {{.status = 302, .body = "", .headers = {{"Location", secure.Url("/doc")}}}});
    plain.Script("/to-secure",
                 {{.status = 302, .body = "", .headers = {{"Location", secure.Url("/doc")}}}});
    HttpTransport::Options options;
    options.caFile = pki.caCert.string();
    HttpTransport transport(options);
    struct Case {
        std::string url;
        std::string body;  // "" when it must fail
    };
    // The last case starts on plain "http" and moves to "https", which is allowed: only the step
    // down is refused. An empty body doubles as the mark for an expected failure.
    for (const Case& c :
         {Case{secure.Url("/to-plain"), ""}, Case{secure.Url("/to-secure"), "over tls"},
          Case{plain.Url("/to-secure"), "over tls"}}) {
        SCOPED_TRACE(c.url);
        HttpRequest request;
        request.url = c.url;
        const HttpResult result = Perform(transport, request);
        EXPECT_EQ(result.transportError, c.body.empty()) << result.error;
        EXPECT_EQ(Text(result.body), c.body);
    }
    // Shows that the refusal comes before the second request and not after its answer. No case
    // asks the plain server for this path directly, so a single hit could only come from the
    // redirect.
    EXPECT_EQ(plain.CountFor("/doc"), 0u);
}

TEST(HttpTransport, AnswersComputedFromTheRequest) {
    LocalHttpServer server;
    server.Handle("/echo", [](const test::RecordedRequest& request) {
        return ScriptedResponse{.status = 200,
                                .body = request.method + ":" + request.target + ":" + request.body};
    });
    HttpTransport transport;
    HttpRequest request;
    request.kind = HttpRequest::Kind::PostBytes;
    // The handler is registered for "/echo" without the query, so the query plays no part in
    // finding it, but it does reach the handler in the target.
    request.url = server.Url("/echo?q=1");
    request.body = {'h', 'i'};
    EXPECT_EQ(Text(Perform(transport, request).body), "POST:/echo?q=1:hi");
}

TEST(HttpTransport, AStallTimeOutCutsOnlyATransferThatStopsMoving) {
    LocalHttpServer server;
    const std::string body(1500, 'x');
    // About 1.5 s in all, a piece every 0.1 s: longer than the stall time-out, never still for it.
    server.Script("/slow", {{.status = 200, .body = body, .pieceBytes = 100, .piecePause = 100ms}});
    // Sends 600 of the 1500 bytes and then goes still, which covers a stall in the middle of a
    // body; the next script covers silence before the first byte.
    server.Script("/stuck", {{.status = 200, .body = body, .stallAfter = 600, .stall = 10s}});
    server.Script("/silent", {{.status = 200, .body = "late", .delay = 10s}});
    HttpTransport transport;
    HttpRequest request;
    // Takes the overall limit out of play, so that the stall limit alone decides how these
    // transfers end.
    request.timeoutMs = 0;
    request.stallTimeoutMs = 1000;
    request.url = server.Url("/slow");
    const HttpResult slow = Perform(transport, request);
    EXPECT_FALSE(slow.transportError) << slow.error;
    EXPECT_EQ(Text(slow.body), body);
    for (const char* path : {"/stuck", "/silent"}) {
        request.url = server.Url(path);
        const HttpResult result = Perform(transport, request);
        EXPECT_TRUE(result.transportError) << path;
        // "/stuck" had already begun a 200 answer with 600 bytes of body, and the result must keep
        // none of it.
        EXPECT_EQ(result.httpStatus, 0) << path;
        EXPECT_EQ(result.error, "no data for 1000 ms") << path;
        EXPECT_TRUE(result.body.empty()) << path;
    }
}

TEST(HttpTransport, CancelAndShutdownCompleteRunningTransfersAsCanceled) {
    LocalHttpServer server;
    server.Script("/slow", {{200, "late", {}, 5000ms, false}});
    // Lives outside the block so that the transfer can still be examined after its transport is
    // destroyed.
    std::shared_ptr<HttpTransfer> survivor;
    {
        HttpTransport transport;
        HttpRequest request;
        request.url = server.Url("/slow");
        auto canceled = transport.Start(request);
        survivor = transport.Start(request);
        // Both requests must have reached the server before the cancel. Otherwise the test might
        // cancel a transfer that had not begun, and prove nothing about running ones.
        ASSERT_TRUE(server.WaitForRequests(2, 5000ms));
        canceled->Cancel();
        canceled->Wait();
        EXPECT_TRUE(canceled->Result().canceled);
        // Canceling one transfer must leave its neighbour alone. The server holds its answer back
        // for 5 s, so the survivor is still waiting here.
        EXPECT_FALSE(survivor->IsDone());
    }
    // There is no Wait before this check: the transport's destructor must itself have completed
    // the transfer by the time it returns.
    ASSERT_TRUE(survivor->IsDone());
    EXPECT_TRUE(survivor->Result().canceled);
}

}  // namespace
}  // namespace pallamore
