#include "RsaSha1Signer.h"
#include "SignerTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace qor::test {
namespace {

const std::string kLibraryPath = std::string(QOR_BIN_DIR) + "/libRsaSha1Signer.so";

// The signature the outside component declares for the function it looks up by name.
using SignDataFunction = int32_t (*)(const unsigned char*, int32_t, const char*, int32_t, unsigned char*, int32_t);
static_assert(std::is_same_v<SignDataFunction, decltype(&sign_data)>);

TEST(RsaSha1SignerLibrary, SignsThroughDlopenAndTheCSignature) {
    void* library = dlopen(kLibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto signData = reinterpret_cast<SignDataFunction>(dlsym(library, "sign_data"));
    ASSERT_NE(signData, nullptr) << dlerror();

    EVP_PKEY* key = TestKeys::Get().rsa2048.get();
    const std::string pem = PrivateKeyPem(key);
    const std::string data = "loaded by name";
    std::vector<unsigned char> buffer(400, 0);
    EXPECT_EQ(signData(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int32_t>(data.size()),
                       pem.data(), static_cast<int32_t>(pem.size()), buffer.data(), 400),
              0);
    const std::string text(reinterpret_cast<const char*>(buffer.data()));
    EXPECT_EQ(text.size(), 350u);
    EXPECT_TRUE(VerifySha1Pkcs1(key, data, DecodeBase64Lines(text)));
    EXPECT_EQ(dlclose(library), 0);
}

// Defined symbols of the library's dynamic symbol table that another module can bind to.
std::set<std::string> ExportedSymbols(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    auto read = [&image](std::size_t offset, auto& out) {
        if (offset + sizeof(out) > image.size()) {
            throw std::runtime_error("truncated ELF file");
        }
        std::memcpy(&out, image.data() + offset, sizeof(out));
    };

    Elf64_Ehdr header{};
    read(0, header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
        throw std::runtime_error("not a 64-bit ELF file");
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        read(header.e_shoff + i * header.e_shentsize, sections[i]);
    }

    std::set<std::string> names;
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNSYM) {
            continue;
        }
        const Elf64_Shdr& strings = sections.at(section.sh_link);
        for (std::size_t offset = 0; offset + sizeof(Elf64_Sym) <= section.sh_size; offset += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol{};
            read(section.sh_offset + offset, symbol);
            const unsigned bind = ELF64_ST_BIND(symbol.st_info);
            const unsigned visibility = ELF64_ST_VISIBILITY(symbol.st_other);
            if (symbol.st_shndx == SHN_UNDEF || bind == STB_LOCAL ||
                (visibility != STV_DEFAULT && visibility != STV_PROTECTED)) {
                continue;
            }
            const std::size_t nameOffset = strings.sh_offset + symbol.st_name;
            if (nameOffset >= image.size()) {
                throw std::runtime_error("bad symbol name");
            }
            names.insert(std::string(image.data() + nameOffset, strnlen(image.data() + nameOffset, image.size() - nameOffset)));
        }
    }
    return names;
}

TEST(RsaSha1SignerLibrary, ExportsOnlySignData) {
    EXPECT_EQ(ExportedSymbols(kLibraryPath), std::set<std::string>{"sign_data"});
}

}  // namespace
}  // namespace qor::test
