// What a server may do over HTTP, and what becomes of it.
#include "platform/FileMaterial.h"
#include "retrieval/Retrieval.h"

namespace norvane::testing {
namespace {

using namespace std::chrono_literals;

TEST(HttpRetrieval, FormsOfResponsesGiveTheObjectsOfTheKindAskedFor) {
    const auto checks = [] {
        HttpServer server;
        const Bytes a = crl_of(260101, "A");
        const Bytes b = crl_of(260102, "B");
        const Bytes certificate = CertificateBuilder{}.sign(Key::ec(0));
        const struct {
            std::string name;
            std::string body;
            Retrieved crls;
            Retrieved certificates;
        } rows[] = {
            {"/pem", pem("X509 CRL", b) + pem("CERTIFICATE", certificate) + pem("X509 CRL", a),
             objects({b, a}), objects({certificate})},
            {"/pkcs7", text_of(signed_data({context(0, certificate), context(1, a, b)})),
             objects({a, b}), objects({certificate})},
            {"/empty", "", failure(CRYPT_E_NO_MATCH), failure(CRYPT_E_NO_MATCH)},
        };
        for (const auto& row : rows) {
            server.on(row.name, http_reply(row.body));
            const std::string url = server.url(row.name);
            for (const LPCSTR kind : {CONTEXT_OID_CRL, CONTEXT_OID_CERTIFICATE}) {
                const Retrieved& told = kind == CONTEXT_OID_CRL ? row.crls : row.certificates;
                EXPECT_EQ(retrieve(url, all_objects, ample_ms, kind), told) << row.name;
                EXPECT_EQ(retrieve(url, cached_objects, ample_ms, kind),
                          told.error == 0 ? told : failure(CRYPT_E_NOT_FOUND));
            }
            EXPECT_EQ(server.requests(row.name).size(), 2) << row.name;
        }

        const auto* const crl = static_cast<PCCRL_CONTEXT>(
            retrieve_handle(server.url("/pem"), CRYPT_CACHE_ONLY_RETRIEVAL));
        ASSERT_NE(crl, nullptr);
        EXPECT_EQ(Bytes(crl->pbCrlEncoded, crl->pbCrlEncoded + crl->cbCrlEncoded), b);
        CertFreeCRLContext(crl);
    };
    EXPECT_TRUE(passes_with_cache(checks));
}

TEST(HttpRetrieval, WhatAServerMustNotDoIsAFailureWithinTheTimeAndTheCacheStays) {
    constexpr DWORD limit_ms = 600;
    const auto checks = [] {
        HttpServer server;
        const Bytes good = crl_of(260101);
        const std::string body = text_of(crl_of(260102));
        const std::string whole = http_reply(body).bytes;
        const std::string cut = whole.substr(0, whole.size() - 5);
        const std::string ok = "HTTP/1.1 200 OK\r\n";
        const struct {
            std::string name;
            HttpReply reply;
            DWORD error;
        } rows[] = {
            {"/drip", {.bytes = whole, .chunk = 1, .between_chunks = 40ms}, ERROR_TIMEOUT},
            {"/late", {.bytes = whole, .before = 5s}, ERROR_TIMEOUT},
            {"/truncated", {.bytes = cut}, ERROR_INTERNET_CONNECTION_ABORTED},
            {"/endless",
             {.bytes = ok + "\r\n", .endless = std::string(50'000, '0')},
             ERROR_FILE_TOO_LARGE},
            {"/endless-header",
             {.bytes = ok + "X: ", .endless = std::string(50'000, 'x')},
             ERROR_INTERNET_CONNECTION_ABORTED},
            {"/endless-404",
             {.bytes = "HTTP/1.1 404 Not Found\r\n\r\n", .endless = std::string(50'000, '0')},
             HTTP_E_STATUS_FIRST + 404},
            {"/to-no-host", http_redirect("http://a~b/"), ERROR_HTTP_REDIRECT_FAILED},
            {"/loop", http_redirect(server.url("/loop")), ERROR_HTTP_REDIRECT_FAILED},
            {"/to-file", http_redirect("file:///etc/passwd"), ERROR_HTTP_REDIRECT_FAILED},
            {"/portal", http_reply("<html>Please log in</html>"), CRYPT_E_NO_MATCH},
            {"/partial", http_reply(body, "206 Partial Content"), HTTP_E_STATUS_FIRST + 206},
            {"/unasked-304", http_reply("", "304 Not Modified"), HTTP_E_STATUS_FIRST + 304},
            {"/http09", {.bytes = body}, ERROR_INTERNET_CONNECTION_ABORTED},
        };
        for (const auto& row : rows) {
            const std::string url = server.url(row.name);
            server.on(row.name, reply_of(good));
            ASSERT_EQ(retrieve(url), objects({good})) << row.name;
            server.on(row.name, row.reply);
            const auto start = Clock::now();
            EXPECT_EQ(retrieve(url, all_objects, limit_ms), failure(row.error)) << row.name;
            EXPECT_LT(Clock::now() - start, milliseconds(limit_ms + 100)) << row.name;
            EXPECT_EQ(retrieve(url, cached_objects), objects({good})) << row.name;
        }
        EXPECT_EQ(server.requests("/loop").size(), 1 + 1 + 5);

        const std::pair<std::string, DWORD> urls[] = {
            {"http://127.0.0.1:1/", ERROR_INTERNET_CANNOT_CONNECT},
            {"https" + server.url("/").substr(4), ERROR_INTERNET_SECURITY_CHANNEL_ERROR},
            {"http://name:secret@127.0.0.1/", ERROR_INTERNET_INVALID_URL},
            {"http://%31%32%37.0.0.1:1/", ERROR_INTERNET_INVALID_URL},
            {"http://[::1]:1/", ERROR_INTERNET_CANNOT_CONNECT},
            {"http://does-not-exist.invalid/", ERROR_INTERNET_NAME_NOT_RESOLVED},
            {"file:///etc/passwd", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        };
        for (const auto& [url, error] : urls)
            EXPECT_EQ(retrieve(url, all_objects, limit_ms), failure(error)) << url;
    };
    EXPECT_TRUE(passes_with_cache(checks, "response_limit = 100000\n"));
}

TEST(HttpRetrieval, CertificatesHaveALimitOfTheirOwnAndAFailureIsRememberedForItsKindAndTime) {
    const auto checks = [] {
        HttpServer server;
        const Bytes certificate = CertificateBuilder{}.sign(Key::ec(0));
        const Bytes crl = crl_of(260101);
        const auto ask = [&](const char* path, LPCSTR kind, DWORD limit_ms = ample_ms) {
            return retrieve(server.url(path), all_objects, limit_ms, kind);
        };
        server.on("/both", http_reply(pem("X509 CRL", crl) + pem("CERTIFICATE", certificate) +
                                      std::string(2000, '\n')));
        EXPECT_EQ(ask("/both", CONTEXT_OID_CERTIFICATE), failure(ERROR_FILE_TOO_LARGE));
        EXPECT_EQ(ask("/both", CONTEXT_OID_CRL), objects({crl}));
        EXPECT_EQ(ask("/both", CONTEXT_OID_CERTIFICATE), failure(ERROR_FILE_TOO_LARGE));
        EXPECT_EQ(server.requests("/both").size(), 2) << "the failure was remembered";

        HttpReply late = reply_of(crl);
        late.before = 300ms;
        server.on("/late", late);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(ask("/late", CONTEXT_OID_CRL, 100), failure(ERROR_TIMEOUT));
        EXPECT_EQ(server.requests("/late").size(), 1);
        EXPECT_EQ(ask("/late", CONTEXT_OID_CRL), objects({crl})) << "more time was offered";
        EXPECT_EQ(ask("/late", CONTEXT_OID_CRL, 100), failure(ERROR_TIMEOUT)) << "not remembered";
        EXPECT_EQ(server.requests("/late").size(), 3);
    };
    EXPECT_TRUE(passes_with_cache(checks, "certificate_limit = 2000\nfailure_memory = 1000s\n"));
}

} // namespace
} // namespace norvane::testing
