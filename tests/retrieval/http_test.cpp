// What a server may do over HTTP, and what becomes of it.
#include "platform/FileMaterial.h"
#include "retrieval/Retrieval.h"

namespace norvane::testing {
namespace {

using namespace std::chrono_literals;

TEST(HttpRetrieval, FormsOfResponsesGiveTheObjectsOfTheKindAskedFor) {
    const auto checks = [] {
        HttpServer server;
        const Bytes a = crl_of_day(1, "A");
        const Bytes b = crl_of_day(2, "B");
        const Bytes certificate = CertificateBuilder{}.sign(Key::ec(0));
        const Bytes message = signed_data({context(0, certificate), context(1, a, b)});
        const struct {
            std::string name;
            std::string body;
            Retrieved crls;
            Retrieved certificates;
        } rows[] = {
            {"/der", text_of(a), objects({a}), failure(CRYPT_E_NO_MATCH)},
            {"/pem", pem("X509 CRL", b) + pem("CERTIFICATE", certificate) + pem("X509 CRL", a),
             objects({b, a}), objects({certificate})},
            {"/pkcs7", text_of(message), objects({a, b}), objects({certificate})},
            {"/pkcs7-pem", pem("PKCS7", message), objects({a, b}), objects({certificate})},
            {"/portal", "<html>Please log in</html>", failure(CRYPT_E_NO_MATCH),
             failure(CRYPT_E_NO_MATCH)},
            {"/empty", "", failure(CRYPT_E_NO_MATCH), failure(CRYPT_E_NO_MATCH)},
        };
        for (const auto& row : rows) {
            server.on(row.name, http_reply(row.body));
            const std::string url = server.url(row.name);
            EXPECT_EQ(retrieve(url), row.crls) << row.name;
            EXPECT_EQ(retrieve_certificates(url), row.certificates) << row.name;
            EXPECT_EQ(server.requests(row.name).size(), 2) << row.name;
            const auto cached = [](const Retrieved& result) {
                return result.error == 0 ? result : failure(CRYPT_E_NOT_FOUND);
            };
            EXPECT_EQ(retrieve(url, cached_objects), cached(row.crls)) << row.name;
            EXPECT_EQ(retrieve_certificates(url, cached_objects), cached(row.certificates))
                << row.name;
            EXPECT_EQ(server.requests(row.name).size(), 2) << row.name;
        }

        void* object = nullptr;
        ASSERT_TRUE(CryptRetrieveObjectByUrlA(server.url("/pem").c_str(), CONTEXT_OID_CRL,
                                              CRYPT_CACHE_ONLY_RETRIEVAL, 0, &object, nullptr,
                                              nullptr, nullptr, nullptr));
        const auto* const crl = static_cast<PCCRL_CONTEXT>(object);
        EXPECT_EQ(Bytes(crl->pbCrlEncoded, crl->pbCrlEncoded + crl->cbCrlEncoded), b);
        CertFreeCRLContext(crl);
    };
    const TemporaryFolder folder;
    EXPECT_TRUE(passes_with_cache(folder, checks));
}

TEST(HttpRetrieval, WhatAServerMustNotDoIsAFailureWithinTheTimeAndTheCacheStays) {
    constexpr DWORD limit_ms = 600;
    const auto checks = [] {
        HttpServer server;
        const HttpServer silent(HttpServer::Accepts::nothing);
        const Bytes good = crl_of_day(1);
        const std::string body = text_of(crl_of_day(2));
        const std::string whole = http_reply(body).bytes;
        const std::string cut = whole.substr(0, whole.size() - 5);
        const std::string loop = server.url("/loop");
        const struct {
            std::string name;
            HttpReply reply;
            DWORD error;
        } rows[] = {
            {"/drip", {.bytes = whole, .chunk = 1, .between_chunks = 40ms}, ERROR_TIMEOUT},
            {"/late", {.bytes = whole, .before = 5s}, ERROR_TIMEOUT},
            {"/unfinished", {.bytes = cut, .hang = true}, ERROR_TIMEOUT},
            {"/truncated", {.bytes = cut}, ERROR_INTERNET_CONNECTION_ABORTED},
            {"/nothing", {.bytes = ""}, ERROR_INTERNET_CONNECTION_ABORTED},
            {"/short-length",
             {.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n" + body},
             CRYPT_E_NO_MATCH},
            {"/no-length",
             {.bytes = "HTTP/1.1 200 OK\r\n\r\n" + body.substr(0, 90)},
             CRYPT_E_NO_MATCH},
            {"/cut-chunks",
             {.bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\n" +
                       body.substr(0, 9) + "\r\n"},
             ERROR_INTERNET_CONNECTION_ABORTED},
            {"/endless",
             {.bytes = "HTTP/1.1 200 OK\r\n\r\n", .endless = std::string(50'000, '0')},
             ERROR_FILE_TOO_LARGE},
            {"/too-large", http_reply(std::string(100'001, '0')), ERROR_FILE_TOO_LARGE},
            {"/endless-header",
             {.bytes = "HTTP/1.1 200 OK\r\nX: ", .endless = std::string(50'000, 'x')},
             ERROR_NOT_ENOUGH_MEMORY},
            {"/loop", http_redirect(loop), ERROR_HTTP_REDIRECT_FAILED},
            {"/to-file", http_redirect("file:///etc/passwd"), ERROR_HTTP_REDIRECT_FAILED},
            {"/to-ldap", http_redirect("ldap://127.0.0.1/"), ERROR_HTTP_REDIRECT_FAILED},
            {"/portal", http_reply("<html>Please log in</html>"), CRYPT_E_NO_MATCH},
            {"/gzip", http_reply("\x1f\x8b\x08" + body, "200 OK", {"Content-Encoding: gzip"}),
             CRYPT_E_NO_MATCH},
            {"/gone", http_reply(body, "410 Gone"), HTTP_E_STATUS_FIRST + 410},
            {"/partial", http_reply(body, "206 Partial Content"), HTTP_E_STATUS_FIRST + 206},
            {"/unasked-304", http_reply("", "304 Not Modified"), HTTP_E_STATUS_FIRST + 304},
            {"/http09", {.bytes = body}, ERROR_INTERNET_CONNECTION_ABORTED},
        };
        for (const auto& row : rows) {
            const std::string url = server.url(row.name);
            server.on(row.name, http_reply(text_of(good)));
            ASSERT_EQ(retrieve(url), objects({good})) << row.name;
            server.on(row.name, row.reply);
            const auto start = Clock::now();
            EXPECT_EQ(retrieve(url, all_objects, limit_ms), failure(row.error)) << row.name;
            EXPECT_LT(Clock::now() - start, milliseconds(limit_ms + 100)) << row.name;
            EXPECT_EQ(retrieve(url, cached_objects), objects({good})) << row.name;
        }
        EXPECT_EQ(server.requests("/loop").size(), 1 + 1 + 5);

        const std::pair<std::string, DWORD> urls[] = {
            {silent.url("/"), ERROR_TIMEOUT},
            {"http://127.0.0.1:1/", ERROR_INTERNET_CANNOT_CONNECT},
            {"https" + server.url("/gone").substr(4), ERROR_INTERNET_SECURITY_CHANNEL_ERROR},
            {"http://name:secret@127.0.0.1/", ERROR_INTERNET_INVALID_URL},
            {"http://127.0.0.1/ x", ERROR_INTERNET_INVALID_URL},
            {"http://127.0.0.1/" + std::string(9000, 'x'), ERROR_INTERNET_INVALID_URL},
            {"http://does-not-exist.invalid/", ERROR_INTERNET_NAME_NOT_RESOLVED},
            {"ftp://127.0.0.1/", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
            {"file:///etc/passwd", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
            {"nonsense", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        };
        for (const auto& [url, error] : urls)
            EXPECT_EQ(retrieve(url, all_objects, limit_ms), failure(error)) << url;
    };
    const TemporaryFolder folder;
    EXPECT_TRUE(passes_with_cache(folder, checks, "response_limit = 100000\n"));
}

} // namespace
} // namespace norvane::testing
