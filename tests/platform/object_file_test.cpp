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
const std::string block = pem("CERTIFICATE", a);
const std::string begin = "-----BEGIN CERTIFICATE-----\n";

struct Content {
    std::vector<Bytes> certificates;
    std::vector<Bytes> crls;
    std::vector<std::uint32_t> faults; // numbers of the objects

    bool operator==(const Content&) const = default;
};
const Content one{{a}, {}, {}};
const Content nothing{{}, {}, {0}};
const Content malformed{{}, {}, {1}};

Content read(const Bytes& bytes) {
    const ObjectFile file({bytes.data(), static_cast<std::uint32_t>(bytes.size())});
    Content content;
    for (const ObjectFile::Object& object : file.objects())
        (object.kind == ObjectKind::crl ? content.crls : content.certificates)
            .emplace_back(object.bytes.begin(), object.bytes.end());
    for (const ObjectFile::Fault& fault : file.faults())
        content.faults.push_back(fault.number);
    return content;
}
Content read(const std::string& text) { return read(text_bytes(text)); }

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != text.npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

TEST(ObjectFile, TellsCertificatesFromCrlsInDerAndTakesWholeObjectsOnly) {
    for (const Bytes& certificate : {a, v1, to_indefinite(a)})
        EXPECT_EQ(read(certificate), (Content{{certificate}, {}, {}}));
    for (const Bytes& crl : {list, old_list})
        EXPECT_EQ(read(crl), (Content{{}, {crl}, {}}));
    EXPECT_EQ(read(Bytes{}), nothing);
    for (const Bytes& bytes : {cat(a, a), Bytes(a.begin(), a.end() - 1), hex("30 80"),
                               cat(a, text_bytes(block)), sequence(Bytes(200, 0x05))})
        EXPECT_EQ(read(bytes), malformed);
}

TEST(ObjectFile, ReadsPemAsOthersWriteIt) {
    const std::string texts[] = {
        "0 s:CN = A\n   i:CN = B\n" + block + "and behind it -----BEGIN CERTIFICATE-----\n",
        replaced(block, "\n", "\r\n"),
        replaced(block, "\n", " \t\n\n"),
        replaced(block, "CERTIFICATE", "X509 CERTIFICATE"),
        "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\n\n-----END RSA PRIVATE "
        "KEY-----\n" +
            block,
        pem("PKCS7", signed_data({context(0, a)})),
    };
    for (const std::string& text : texts)
        EXPECT_EQ(read(text), one) << text;
    EXPECT_EQ(read(pem("X509 CRL", list) + block), (Content{{a}, {list}, {}}));
}

TEST(ObjectFile, SkipsOnlyTheBlocksThatAreMalformed) {
    EXPECT_EQ(read(block + begin + block), nothing) << "blocks that do not end";
    for (const std::string body : {"", "MA=A\n", "MAAA====\n", "MAA!\n", "MAAA\n"})
        EXPECT_EQ(read(block + begin + body + "-----END CERTIFICATE-----\n" + block),
                  (Content{{a, a}, {}, {2}}))
            << body;
}

TEST(ObjectFile, ReadsSignedDataInDerAndBer) {
    const Content both{{a, v1}, {list}, {}};
    const Bytes attribute_certificate = context(1, sequence(integer(1)));
    const Bytes whole = signed_data({context(0, a, attribute_certificate, v1), context(1, list)});
    EXPECT_EQ(read(whole), both);
    EXPECT_EQ(read(to_indefinite(whole)), both);
    EXPECT_EQ(read(signed_data({context(0, a), context(0, v1)})), malformed);
    EXPECT_EQ(read(cat(whole, hex("00"))), malformed);
}

} // namespace
} // namespace norvane::testing
