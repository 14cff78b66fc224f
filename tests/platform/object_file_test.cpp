#include "platform/FileMaterial.h"
#include "platform/store/ObjectFile.h"
#include "support/CertificateBuilder.h"
#include "support/CrlBuilder.h"

#include <algorithm>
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

// The objects, 'C' and 'L' for certificates and lists with their place among those above, and '!'
// with the number of each object that is malformed; "!0" for a file without any.
std::string read(const Bytes& bytes) {
    const std::vector<Bytes> known{a, v1, to_indefinite(a), list, old_list};
    const ObjectFile file({bytes.data(), static_cast<std::uint32_t>(bytes.size())});
    std::string content;
    for (const ObjectFile::Object& object : file.objects()) {
        const Bytes encoded(object.bytes.begin(), object.bytes.end());
        content += object.kind == ObjectKind::crl ? 'L' : 'C';
        content += std::to_string(std::ranges::find(known, encoded) - known.begin());
    }
    for (const ObjectFile::Fault& fault : file.faults())
        content += '!' + std::to_string(fault.number);
    return content;
}
std::string read(const std::string& text) { return read(text_bytes(text)); }

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != text.npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

TEST(ObjectFile, TellsCertificatesFromCrlsInDerAndTakesWholeObjectsOnly) {
    EXPECT_EQ(read(a) + read(v1) + read(to_indefinite(a)), "C0C1C2");
    EXPECT_EQ(read(list) + read(old_list), "L3L4");
    EXPECT_EQ(read(Bytes{}), "!0");
    for (const Bytes& bytes : {cat(a, a), Bytes(a.begin(), a.end() - 1), hex("30 80"),
                               cat(a, text_bytes(block)), sequence(Bytes(200, 0x05))})
        EXPECT_EQ(read(bytes), "!1");
}

TEST(ObjectFile, ReadsPemAsOthersWriteItAndSkipsOnlyBlocksThatAreMalformed) {
    for (const std::string& text : {"0 s:CN = A\n   i:CN = B\n" + block + "and behind it " + begin,
                                    replaced(block, "\n", "\r\n"), replaced(block, "\n", " \t\n\n"),
                                    replaced(block, "CERTIFICATE", "X509 CERTIFICATE"),
                                    pem("PKCS7", signed_data({context(0, a)})),
                                    "-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\n\n" +
                                        ("-----END RSA PRIVATE KEY-----\n" + block)})
        EXPECT_EQ(read(text), "C0") << text;
    EXPECT_EQ(read(pem("X509 CRL", list) + block), "L3C0");
    EXPECT_EQ(read(block + begin + block), "!0") << "blocks that do not end";
    for (const std::string body : {"", "MA=A\n", "MAAA====\n", "MAA!\n", "MAAA\n"})
        EXPECT_EQ(read(block + begin + body + "-----END CERTIFICATE-----\n" + block), "C0C0!2")
            << body;
}

TEST(ObjectFile, ReadsSignedDataInDerAndBer) {
    const Bytes attribute_certificate = context(1, sequence(integer(1)));
    const Bytes whole = signed_data({context(0, a, attribute_certificate, v1), context(1, list)});
    EXPECT_EQ(read(whole) + read(to_indefinite(whole)), "C0C1L3C0C1L3");
    EXPECT_EQ(read(cat(whole, hex("00"))), "!1");
}

} // namespace
} // namespace norvane::testing
