// The save-file container: header, checksum, byte transform, the reader's
// checks in order, and writes that never leave a half-written file.
#include "game/shell/save_file_codec.h"
#include "game/shell/save_game_input_serializer.h"
#include "game/shell/save_game_output_serializer.h"

#include "file_system.h"
#include "kx_files.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Builds the 16-byte container header: the version in bytes 0 to 7 and the checksum in bytes 8 to
// 15, each least significant byte first. For header(11, 631), byte 0 is 11, byte 8 is 119 and byte
// 9 is 2, since 631 is 2 * 256 + 119; every other byte is zero.
std::string header(int64_t version, int64_t sum) {
    std::string bytes(16, '\0');
    for (int i = 0; i < 8; ++i) {
        bytes[size_t(i)] = char(uint8_t(uint64_t(version) >> (8 * i)));
        bytes[size_t(8 + i)] = char(uint8_t(uint64_t(sum) >> (8 * i)));
    }
    return bytes;
}

TEST(SaveFileCodec, StoresTheDocumentedBytes) {
    const std::string plain = "<root/>\n";
    const std::string file = SaveFileCodec::encode(plain, 11);
    ASSERT_EQ(file.size(), 24u);
    // 631 is the sum of the plain text's bytes, 60 + 114 + 111 + 111 + 116 + 47 + 62 + 10, so the
    // checksum covers the text before the transform, not the stored bytes.
    EXPECT_EQ(file.substr(0, 16), header(11, 631));
    const std::vector<uint8_t> stored(file.begin() + 16, file.end());
    // The body has as many bytes as the plain text: the transform changes bytes but adds none.
    EXPECT_EQ(stored, (std::vector<uint8_t>{67, 13, 16, 16, 11, 80, 65, 117}));

    std::string back;
    EXPECT_EQ(SaveFileCodec::decode(file, 11, back), SaveFileCodec::Status::Ok);
    EXPECT_EQ(back, plain);

    // Bytes above 127 count as negative; an empty text is a valid container.
    EXPECT_EQ(SaveFileCodec::checksum(std::string("\xC3\xA9", 2)), -61 - 87);
    EXPECT_EQ(SaveFileCodec::encode("", 0), header(0, 0));
}

// Each test works in the user data folder; loadFile and saveFile take names relative to it, which
// is why the checks join folder and name.
class SaveFileTest : public ::testing::Test {
protected:
    void SetUp() override { fs.getUserDataFolder(folder); }

    // Writes the bytes exactly, in binary mode, so tests can plant containers the serializer would
    // never write; the ASSERT ends only this helper, not the calling test.
    void writeRaw(const std::string& name, const std::string& bytes) const {
        std::FILE* file = std::fopen((folder + name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    KXTest::LogCapture log;
    KXTest::UserDataScope data;
    KX::FileSystem fs;
    std::string folder;
};

TEST_F(SaveFileTest, WrittenDocumentsReadBackWhole) {
    SaveGameOutputSerializer out;
    out.saveInt("count", -7);
    out.saveString("name", "Größe");
    out.saveList("names", std::vector<std::string>{"a", "", "level_3"});
    ASSERT_EQ(out.saveFile("doc.dat", 11), 0);

    const std::string stored = KXTest::readFile(folder + "doc.dat");
    std::string plain;
    ASSERT_EQ(SaveFileCodec::decode(stored, 11, plain), SaveFileCodec::Status::Ok);
    // rfind at position 0 is a prefix check: the decoded text starts with the XML declaration, the
    // root element and the first field, tab-indented.
    EXPECT_EQ(plain.rfind("<?xml version=\"1.0\"?>\n<root>\n\t<count v=\"-7\" />\n", 0), 0u) << plain;
    EXPECT_FALSE(std::filesystem::exists(folder + "doc.dat.tmp")) << "no temporary file is left";

    SaveGameInputSerializer in;
    CaptureStdout();
    ASSERT_EQ(in.loadFile("doc.dat", 11), 0);
    int32_t count = 0;
    std::string name;
    // Seeded with a stale item so the check shows that loadList replaces the vector's contents
    // rather than appending to them.
    std::vector<std::string> names{"stale"};
    in.loadInt("count", count);
    in.loadString("name", name);
    in.loadList("names", names);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(count, -7);
    EXPECT_EQ(name, "Größe");
    EXPECT_EQ(names, (std::vector<std::string>{"a", "", "level_3"}));
}

TEST_F(SaveFileTest, BrokenFilesAreRejectedInTheDocumentedOrder) {
    const std::string xml = "<?xml version=\"1.0\"?>\n<root><a v=\"1\"/></root>\n";
    const std::string good = SaveFileCodec::encode(xml, 11);
    std::string flipped = good;
    // Byte 20 lies in the body, past the 16-byte header; flipping its low bit leaves size and
    // version right, so only the checksum check can catch it.
    flipped[20] = char(flipped[20] ^ 0x01);
    const std::string notXml = SaveFileCodec::encode("this is not <xml", 11);
    // Fifteen bytes is one short of a header.
    std::string shortFile = good.substr(0, 15);
    // A wrong version wins over a wrong checksum; a wrong size over both.
    std::string wrongVersionAndSum = SaveFileCodec::encode(xml, 12);
    // Byte 9 is the second checksum byte, so this file is wrong in both version and checksum.
    wrongVersionAndSum[9] = 0x55;

    struct Case {
        const char* name;
        std::string bytes;
        int32_t expected;
        int result;
        std::string line;
    };
    const std::string at = " " + folder;
    pugi::xml_document probe;
    // Asks pugixml for its own error text on the same input, so the expected line doesn't
    // hard-code the parser's wording.
    const std::string notXmlStatus = probe.load_string("this is not <xml").description();
    const std::vector<Case> cases = {
        {"short.dat", shortFile, 11, 1, "[SAVEGAME ERROR] Wrong file size" + at + "short.dat \n"},
        {"empty.dat", "", 11, 1, "[SAVEGAME ERROR] Wrong file size" + at + "empty.dat \n"},
        {"v12.dat", SaveFileCodec::encode(xml, 12), 11, 1, "[SAVEGAME ERROR] Wrong file version" + at + "v12.dat \n"},
        {"both.dat", wrongVersionAndSum, 11, 1, "[SAVEGAME ERROR] Wrong file version" + at + "both.dat \n"},
        {"flipped.dat", flipped, 11, 1, "[SAVEGAME ERROR] Wrong checksumm" + at + "flipped.dat \n"},
        {"notxml.dat", notXml, 11, 1, "[SAVEGAME ERROR] Failed to parse xml data: " + notXmlStatus + " \n"},
        {"header.dat", header(11, 0), 11, 1, "[SAVEGAME ERROR] Failed to parse xml data: No document element found \n"},
        // Version 11 is read whatever the caller expects; the caller's own too.
        {"v11.dat", good, 0, 0, ""},
        {"v0.dat", SaveFileCodec::encode(xml, 0), 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw(c.name, c.bytes);
        SaveGameInputSerializer in;
        CaptureStdout();
        EXPECT_EQ(in.loadFile(c.name, c.expected), c.result);
        EXPECT_EQ(GetCapturedStdout(), c.line);
        // A node to read from is set only when the load succeeds.
        EXPECT_EQ(in.mCurrentNode != nullptr, c.result == 0);
        // The file is only read.
        EXPECT_EQ(KXTest::readFile(folder + c.name), c.bytes);
    }

    SaveGameInputSerializer in;
    CaptureStdout();
    // A missing file returns 2, apart from the 1 of every rejected file, so callers can tell no
    // save from a bad one.
    EXPECT_EQ(in.loadFile("missing.dat", 11), 2);
    EXPECT_EQ(GetCapturedStdout(), "[SAVEGAME ERROR] Failed to open file" + at + "missing.dat \n");

    // A file that is there but cannot be opened is rejected, not missing.
    writeRaw("locked.dat", good);
    KXP::injectFileFault(KXP::FileCall::Open, EACCES, "locked.dat");
    CaptureStdout();
    EXPECT_EQ(in.loadFile("locked.dat", 11), 1);
    // Faults are cleared right after the call so that no later file access is refused.
    KXP::clearFileFaults();
    EXPECT_EQ(GetCapturedStdout(), "[SAVEGAME ERROR] Failed to open file" + at + "locked.dat \n");
}

TEST_F(SaveFileTest, ADocumentWithoutRootReadsAsNothing) {
    writeRaw("other.dat", SaveFileCodec::encode("<config><a v=\"1\"/></config>", 11));
    SaveGameInputSerializer in;
    CaptureStdout();
    // A well-formed document whose top element is not root still loads with 0, but leaves no
    // current node, so every later read returns 1 and keeps the caller's value.
    EXPECT_EQ(in.loadFile("other.dat", 11), 0);
    int32_t a = 5;
    EXPECT_EQ(in.loadInt("a", a), 1);
    GetCapturedStdout();
    EXPECT_EQ(in.mCurrentNode, nullptr);
    EXPECT_EQ(a, 5);
}

TEST_F(SaveFileTest, AFailedWriteKeepsTheOldFileAndIsReported) {
    SaveGameOutputSerializer first;
    first.saveInt("a", 1);
    ASSERT_EQ(first.saveFile("keep.dat", 11), 0);
    const std::string before = KXTest::readFile(folder + "keep.dat");

    // The temporary file cannot be made: a folder stands in its place.
    std::filesystem::create_directory(folder + "keep.dat.tmp");
    SaveGameOutputSerializer second;
    second.saveInt("a", 2);
    CaptureStdout();
    // The save reports 1 and prints a line naming the target file, not the temporary one.
    EXPECT_EQ(second.saveFile("keep.dat", 11), 1);
    EXPECT_EQ(GetCapturedStdout(), "[SAVEGAME ERROR] Failed to write file " + folder + "keep.dat \n");
    EXPECT_EQ(KXTest::readFile(folder + "keep.dat"), before);

    // A full disk: the write fails part-way and the old file stays.
    std::filesystem::remove(folder + "keep.dat.tmp");
    // Skipped where /dev/full is absent.
    if (std::filesystem::exists("/dev/full")) {
        // /dev/full accepts the open but fails writes for lack of space, so writing the temporary
        // file fails part-way through the save.
        std::filesystem::create_symlink("/dev/full", folder + "keep.dat.tmp");
        CaptureStdout();
        EXPECT_EQ(second.saveFile("keep.dat", 11), 1);
        GetCapturedStdout();
        EXPECT_EQ(KXTest::readFile(folder + "keep.dat"), before);
        // is_symlink looks at the link itself, so this passes only once the link no longer stands
        // in the folder.
        EXPECT_FALSE(std::filesystem::is_symlink(folder + "keep.dat.tmp")) << "the broken temporary file is removed";
    }
}

} // namespace
