/*
 * Tests KX::ZipReader against zip archives that minizip writes into a temporary content folder
 * during each test. The fixture swaps the global content directory and archive path for the test's
 * own, and restores them afterwards. The reader then finds "data.zip" in that folder without being
 * told, which the first test confirms. The tests cover name lookup, the pool of handles lent to
 * open files, damaged or missing archives, and the order in which KX::FileSystem asks the package
 * archive, the zip and loose files.
 */
#include "file.h"
#include "file_system.h"
#include "kxp_writer.h"
#include "test_support.h"
#include "zip_reader.h"
#include "zipped_file.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Writes a zip archive of (name, contents) pairs with minizip, deflated.
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    // A failed ASSERT inside this void helper only returns from the helper. The calling test keeps
    // running and fails later on the missing or partial archive.
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& entry : entries) {
        zip_fileinfo info = {};
        // Each entry gets a zeroed zip_fileinfo and no extra fields or comment, and is deflated at
        // the default level, so the reader must inflate every entry.
        ASSERT_EQ(zipOpenNewFileInZip(zip, entry.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, entry.second.data(), unsigned(entry.second.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Reads 64 bytes at a time until read returns 0 or less. An error ends the loop and keeps what
// came before it, so callers compare the whole result to spot a short read. For example, "menu =
// {}" comes back in one read of 9 bytes, then a read of 0.
std::string readAll(KX::File* file) {
    std::string out;
    char chunk[64];
    int got = 0;
    while ((got = file->read(chunk, sizeof(chunk))) > 0) {
        out.append(chunk, size_t(got));
    }
    return out;
}

class ZipReaderTest : public testing::Test {
protected:
    void SetUp() override {
        mSavedContent = KX::contentDirectory;
        mSavedZip = KX::zipArchivePath;
        // The trailing "/" matters: the last check in the first test expects the archive path to
        // be this string plus "data.zip".
        KX::contentDirectory = content.path().string() + "/";
        // Cleared so that the reader has to locate the archive itself.
        KX::zipArchivePath.clear();
    }
    void TearDown() override {
        KX::contentDirectory = mSavedContent;
        KX::zipArchivePath = mSavedZip;
    }

    KXTest::LogCapture log;
    KXTest::TempDir content;

private:
    std::string mSavedContent;
    std::string mSavedZip;
};

TEST_F(ZipReaderTest, OpensEntriesByNameWithOrWithoutTheLeadingSlash) {
    // 100000 bytes that cycle through 23 letters, far more than one 64-byte chunk, so the entry is
    // read back over many calls.
    std::string big(100000, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = char('a' + i % 23);
    }
    writeZip(content.file("data.zip").string(),
             {{"ui/menu.lua", "menu = {}"}, {"big.bin", big}, {"caf\xC3\xA9.txt", "utf"}});
    KX::ZipReader reader;

    std::unique_ptr<KX::File> menu(reader.open("/ui/menu.lua"));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->size(), 9);
    EXPECT_EQ(readAll(menu.get()), "menu = {}");
    EXPECT_EQ(menu->tell(), 9);
    EXPECT_TRUE(std::unique_ptr<KX::File>(reader.open("ui/menu.lua")));
    // Lookup does not normalise names: a doubled slash, a ".." step or a 401-character name all
    // fail.
    EXPECT_EQ(reader.open("//ui/menu.lua"), nullptr) << "only one leading slash is dropped";
    EXPECT_EQ(reader.open("/ui/../ui/menu.lua"), nullptr);
    EXPECT_EQ(reader.open("/../menu.lua"), nullptr);
    EXPECT_EQ(reader.open("/" + std::string(400, 'x')), nullptr);

    std::unique_ptr<KX::File> large(reader.open("/big.bin"));
    ASSERT_TRUE(large);
    EXPECT_EQ(readAll(large.get()), big);
    std::unique_ptr<KX::File> accented(reader.open("/caf\xC3\xA9.txt"));
    ASSERT_TRUE(accented);
    EXPECT_EQ(readAll(accented.get()), "utf");

    ASSERT_FALSE(log.lines().empty());
    // rfind with a start position of 0 is a starts-with check on the first logged line.
    EXPECT_EQ(log.lines()[0].rfind("ZipReader::cacheFileLocationInfo: done in ", 0), 0u);
    EXPECT_EQ(KX::zipArchivePath, KX::contentDirectory + "data.zip");
}

TEST_F(ZipReaderTest, FilesBorrowHandlesAndGiveThemBackOnce) {
    writeZip(content.file("data.zip").string(), {{"a.txt", "A"}, {"b.txt", "B"}});
    KX::ZipReader reader;
    KX::ZippedFile* a = static_cast<KX::ZippedFile*>(reader.open("/a.txt"));
    KX::ZippedFile* b = static_cast<KX::ZippedFile*>(reader.open("/b.txt"));
    ASSERT_TRUE(a && b);
    void* handleA = a->getHandle();
    void* handleB = b->getHandle();
    EXPECT_NE(handleA, handleB);
    // Both handles are on loan, so the pool is empty.
    EXPECT_EQ(reader.pooledHandles(), 0u);

    a->close();
    a->close();
    // Only the first close returns the handle.
    EXPECT_EQ(reader.pooledHandles(), 1u) << "a second close gives nothing back";
    char byte = 0;
    EXPECT_EQ(a->read(&byte, 1), 0) << "a closed file reads nothing";
    delete a;
    delete b;
    // Deleting b returns its handle; deleting the already closed a adds nothing, so the pool holds
    // 2.
    EXPECT_EQ(reader.pooledHandles(), 2u);

    KX::ZippedFile* third = static_cast<KX::ZippedFile*>(reader.open("/a.txt"));
    ASSERT_TRUE(third);
    // The pool is last-in, first-out: b's handle went back after a's, so it is lent first.
    EXPECT_EQ(third->getHandle(), handleB) << "the handle returned last is lent first";
    delete third;

    // A name that is not there lends a handle and returns it.
    EXPECT_EQ(reader.open("/c.txt"), nullptr);
    EXPECT_EQ(reader.pooledHandles(), 2u);
}

TEST_F(ZipReaderTest, BrokenArchivesGiveNoFiles) {
    KX::ZipReader missing;
    // Nothing named data.zip exists in the content folder yet.
    EXPECT_EQ(missing.open("/a.txt"), nullptr);

    std::string payload(4000, '\0');
    for (size_t i = 0; i < payload.size(); ++i) {
        // i*7919 mod 251 gives varied byte values, for example 138 for i=1.
        payload[i] = char((i * 7919) % 251);
    }
    writeZip(content.file("full.zip").string(), {{"a.txt", payload}, {"b.txt", "bee"}});
    std::string whole = KXTest::readFile(content.file("full.zip"));

    // Cut in half: the directory at the end is gone.
    content.write("data.zip", whole.substr(0, whole.size() / 2));
    {
        KX::ZipReader reader;
        EXPECT_EQ(reader.open("/a.txt"), nullptr);
    }
    content.write("data.zip", "");
    {
        KX::ZipReader reader;
        EXPECT_EQ(reader.open("/a.txt"), nullptr);
    }
    // Damaged compressed bytes: the read reports an error or stops short, and
    // the file closes itself rather than handing out garbage silently.
    std::string damaged = whole;
    // The damage starts past a.txt's 30-byte local header and 5-byte name, so it begins inside
    // that entry's compressed data.
    for (size_t i = 60; i < 400; ++i) {
        damaged[i] = char(damaged[i] ^ 0x5A);
    }
    content.write("data.zip", damaged);
    {
        KX::ZipReader reader;
        std::unique_ptr<KX::File> file(reader.open("/a.txt"));
        // The damage may already be caught at open, and then there is nothing to read.
        if (file) {
            std::string got;
            char chunk[512];
            int n = 0;
            while ((n = file->read(chunk, sizeof(chunk))) > 0) {
                got.append(chunk, size_t(n));
            }
            EXPECT_TRUE(n < 0 || got != payload);
            // After an error or a short stream, the file has closed itself, so any further read
            // returns 0.
            EXPECT_EQ(file->read(chunk, sizeof(chunk)), 0);
        }
    }
    // An entry that claims more bytes than an int counts is not opened: its
    // size would read as negative. The other entries still open.
    std::string huge = whole;
    // Stored little-endian, this is 0xF0000000, which is above 2147483647 and so negative as an
    // int.
    const char claimed[4] = {0, 0, 0, char(0xF0)};
    const size_t local = huge.find("b.txt");
    // A local header has 30 fixed bytes before the name, and its uncompressed size sits at offset
    // 22.
    ASSERT_EQ(huge.compare(local - 30, 4, "PK\x03\x04"), 0) << "the entry's local header";
    huge.replace(local - 30 + 22, 4, claimed, 4);
    // rfind finds the name's second copy, in the central directory, where the record's 46 fixed
    // bytes come first and the uncompressed size sits at offset 24. Both places are patched so
    // that the two headers agree.
    const size_t central = huge.rfind("b.txt");
    ASSERT_EQ(huge.compare(central - 46, 4, "PK\x01\x02"), 0) << "the entry's directory record";
    huge.replace(central - 46 + 24, 4, claimed, 4);
    content.write("data.zip", huge);
    {
        KX::ZipReader reader;
        EXPECT_EQ(std::unique_ptr<KX::File>(reader.open("/b.txt")), nullptr);
        EXPECT_NE(std::unique_ptr<KX::File>(reader.open("/a.txt")), nullptr);
    }
}

// all.txt exists in all three sources and comes from the package archive. zip_and_loose.txt exists
// in two and comes from the zip, so each source wins over those asked after it.
TEST_F(ZipReaderTest, TheFileSystemAsksThePackageArchiveThenTheZipThenLooseFiles) {
    KX::KXPWriter packed;
    packed.addEntry("/all.txt", "from kxp");
    ASSERT_TRUE(packed.write(content.file("data.kxp").string()));
    writeZip(content.file("data.zip").string(),
             {{"all.txt", "zip"}, {"only_zip.txt", "zip only"}, {"zip_and_loose.txt", "from zip"}});
    content.write("all.txt", "loose");
    content.write("zip_and_loose.txt", "loose");
    content.write("only_loose.txt", "loose only");
    KX::FileSystem fs;
    const std::pair<const char*, const char*> expected[] = {
        {"/all.txt", "from kxp"},
        {"/only_zip.txt", "zip only"},
        {"/zip_and_loose.txt", "from zip"},
        {"/only_loose.txt", "loose only"},
    };
    for (const auto& e : expected) {
        // Each name is registered in package "default" under its own path before it is opened.
        fs.registerFile("default", e.first, e.first);
        std::unique_ptr<KX::File> file(fs.openFile("default", e.first));
        ASSERT_TRUE(file) << e.first;
        EXPECT_EQ(readAll(file.get()), e.second);
    }
}

} // namespace
