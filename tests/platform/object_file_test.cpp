#include "platform/FileMaterial.h"
#include "platform/store/ObjectFile.h"
#include "support/CertificateBuilder.h"
#include "support/CrlBuilder.h"

#include <gtest/gtest.h>

namespace norvane::testing {
namespace {

const Bytes a = CertificateBuilder{.subject = common_name("A")}.sign(Key::ec(0));
const Bytes v1 = CertificateBuilder{.version = 0, .subject = common_name("B")}.sign(Key::ec(0));
const Bytes list = CrlBuilder{}.sign(Key::ec(0));
const Bytes old_list =
    CrlBuilder{.version = 0, .this_update = generalized_time("20260301000000Z")}.sign(Key::ec(0));

struct Content {
    std::vector<Bytes> certificates;
    std::vector<Bytes> crls;
    std::vector<std::uint32_t> faults; // numbers of the objects

    bool operator==(const Content&) const = default;
};

Content read(const Bytes& bytes) {
    const ObjectFile file({bytes.data(), static_cast<std::uint32_t>(bytes.size())});
    Content content;
    for (const ObjectFile::Object& object : file.objects())
        (object.kind == ObjectKind::crl ? content.crls : content.certificates)
            .emplace_back(object.bytes.begin(), object.bytes.end());
    for (const ObjectFile::Fault& fault : file.faults()) {
        EXPECT_FALSE(fault.text.empty());
        content.faults.push_back(fault.number);
    }
    return content;
}
Content read(const std::string& text) { return read(text_bytes(text)); }

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != text.npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

const Content nothing{{}, {}, {0}};

TEST(ObjectFile, TellsCertificatesFromCrlsInDer) {
    EXPECT_EQ(read(a), (Content{{a}, {}, {}}));
    EXPECT_EQ(read(v1), (Content{{v1}, {}, {}}));
    EXPECT_EQ(read(list), (Content{{}, {list}, {}}));
    EXPECT_EQ(read(old_list), (Content{{}, {old_list}, {}}));
    const Bytes ber = to_indefinite(a);
    EXPECT_EQ(read(ber), (Content{{ber}, {}, {}}));
}

TEST(ObjectFile, RefusesDerThatIsNoWholeObject) {
    EXPECT_EQ(read(Bytes{}), nothing);
    for (const Bytes& bytes : {cat(a, hex("00")), cat(a, a), Bytes(a.begin(), a.end() - 1),
                               cat(a, text_bytes(pem("CERTIFICATE", a))), hex("30 80"),
                               sequence(Bytes(200, 0x05)), sequence(oid("1.2.3"), Bytes(200, 0))})
        EXPECT_EQ(read(bytes), (Content{{}, {}, {1}}));
}

TEST(ObjectFile, ReadsPemAsOthersWriteIt) {
    const std::string block = pem("CERTIFICATE", a);
    const Content one{{a}, {}, {}};
    const std::string texts[] = {
        block,
        "0 s:CN = A\n   i:CN = B\n" + block + "and behind it -----BEGIN CERTIFICATE-----\n",
        replaced(block, "\n", "\r\n"),
        replaced(block, "\n", " \t\n\n"),
        block.substr(0, block.size() - 1),
        replaced(block, "CERTIFICATE", "X509 CERTIFICATE"),
        pem("PRIVATE KEY", hex("00")) + block,
        "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\n\n-----END RSA PRIVATE "
        "KEY-----\n" +
            block,
        pem("PKCS7", signed_data({a}, {})),
        pem("CMS", signed_data({a}, {})),
    };
    for (const std::string& text : texts)
        EXPECT_EQ(read(text), one) << text;
    EXPECT_EQ(read(pem("X509 CRL", list) + block), (Content{{a}, {list}, {}}));
}

TEST(ObjectFile, TakesNothingOfPemWhoseBoundariesDoNotFit) {
    const std::string block = pem("CERTIFICATE", a);
    const std::string begin = "-----BEGIN CERTIFICATE-----\n";
    const std::string texts[] = {
        "",
        "text",
        pem("PRIVATE KEY", a),
        block + begin,
        block + begin + block,
        block + replaced(block, "END CERTIFICATE", "END X509 CRL"),
        block + replaced(block, "-----END", "----END"),
    };
    for (const std::string& text : texts)
        EXPECT_EQ(read(text), nothing) << text;
}

TEST(ObjectFile, SkipsOnlyTheBlocksThatAreMalformed) {
    const std::string block = pem("CERTIFICATE", a);
    const std::string begin = "-----BEGIN CERTIFICATE-----\n";
    const std::string end = "-----END CERTIFICATE-----\n";
    const std::string bodies[] = {"",           "MAA\n",        "MA=A\n",
                                  "MAAA====\n", "M===\n",       "MAA!\n",
                                  "MAAA\n",     "MAA=\nMAA=\n", "Comment: none\n\nMAAA\n"};
    for (const std::string& body : bodies)
        EXPECT_EQ(read(block + begin + body + end + pem("CERTIFICATE", v1)),
                  (Content{{a, v1}, {}, {2}}))
            << body;
}

// ContentInfo with the parts of a SignedData as they are given.
Bytes content_info(const std::vector<Bytes>& parts) {
    return sequence(oid("1.2.840.113549.1.7.2"),
                    context(0, sequence(integer(1), set(), sequence(oid("1.2.840.113549.1.7.1")),
                                        cat(parts), set())));
}

TEST(ObjectFile, ReadsSignedDataInDerAndBer) {
    const Content both{{a, v1}, {list}, {}};
    EXPECT_EQ(read(signed_data({a, v1}, {list})), both);
    EXPECT_EQ(read(to_indefinite(signed_data({a, v1}, {list}))), both);
    const Bytes attribute_certificate = context(1, sequence(integer(1)));
    EXPECT_EQ(read(content_info({context(0, a, attribute_certificate, v1), context(1, list)})),
              both);
    EXPECT_EQ(read(content_info({context(1, list), Bytes{}})), (Content{{}, {list}, {}}));
    EXPECT_EQ(read(content_info({context(0, a), context(0, v1)})), (Content{{}, {}, {1}}));
    EXPECT_EQ(read(cat(signed_data({a}, {}), hex("00"))), (Content{{}, {}, {1}}));
    EXPECT_EQ(read(sequence(oid("1.2.840.113549.1.7.1"), context(0, octet_string(a)))),
              (Content{{}, {}, {1}}));
    EXPECT_EQ(read(signed_data({}, {})), nothing);
}

} // namespace
} // namespace norvane::testing
