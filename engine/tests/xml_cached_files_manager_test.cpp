/*
 * Tests a cache that lends parsed XML readers by folder and sprite name. Each get hands out a copy
 * no other caller holds, and release returns it for reuse. A new copy is parsed only when none is
 * free. The fixture writes one small document into a temporary content folder and registers it
 * under its sxml name, which is the name the cache derives from a sprite name. The tests check the
 * parse log, the entry count, the reset to the root on reuse, missing files, long names, pruning
 * of idle copies and use from four threads.
 */
#include "xml_cached_files_manager.h"

#include "file_system.h"
#include "test_support.h"
#include "xml_data_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

class XmlCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The content folder scope is set before anything is written or registered, so the
        // relative paths below resolve inside the temporary folder.
        mContentFolder.emplace(content.path().string() + "/");
        content.write("gems.xml", R"(<root><title v="gems"/><inner><deep v="1"/></inner></root>)");
        // The cache looks up "gems_sprites" through this sxml name, so the tests ask for the
        // sprite name, not the file name.
        fs.registerFile("default", "gems_sxml", "/gems.xml");
    }
    void TearDown() override { mContentFolder.reset(); }

    // The title value seen from where the reader stands, used to tell documents and positions
    // apart.
    std::string title(KX::XmlDataReader* reader) {
        std::string text;
        reader->getString("title", &text);
        return text;
    }

    KXTest::LogCapture log;
    KXTest::TempDir content;
    KX::FileSystem fs;
    // Declared after the file system, so the cache is destroyed before the registry it reads from.
    KX::XmlCachedFilesManager cache;

private:
    std::optional<KXTest::ContentFolderScope> mContentFolder;
};

TEST_F(XmlCacheTest, LendsEachCopyToOneUserAtATime) {
    KX::XmlDataReader* first = cache.get("default", "gems_sprites");
    KX::XmlDataReader* second = cache.get("default", "gems_sprites");
    ASSERT_NE(first, second);
    EXPECT_EQ(2u, cache.entryCount());
    EXPECT_EQ("gems", title(first));
    EXPECT_EQ("gems", title(second));
    // The number in brackets counts the copies made for one name: two gets made copy 0 and copy 1.
    EXPECT_TRUE(log.contains(">>> XML Cache default: gems_sprites (0)"));
    EXPECT_TRUE(log.contains(">>> XML Cache default: gems_sprites (1)"));

    cache.release(first);
    cache.release(second);
    log.clear();
    // The copy released first is the one lent again.
    EXPECT_EQ(first, cache.get("default", "gems_sprites"));
    EXPECT_EQ(2u, cache.entryCount());
    // A reused copy is not parsed again.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(XmlCacheTest, AReturnedReaderStartsAtRoot) {
    KX::XmlDataReader* reader = cache.get("default", "gems_sprites");
    // The reader is left inside a child element, so the next get shows whether the cache rewinds
    // it.
    ASSERT_TRUE(reader->openElement("inner"));
    cache.release(reader);
    KX::XmlDataReader* again = cache.get("default", "gems_sprites");
    ASSERT_EQ(reader, again);
    EXPECT_EQ("root", again->currentElementName());
    EXPECT_EQ("gems", title(again));
}

TEST_F(XmlCacheTest, SpriteNamesReadTheirSxmlFile) {
    EXPECT_EQ("gems_sxml", KX::XmlCachedFilesManager::fileNameFor("gems_sprites"));
    // The name is cut at its last "_sprites" and "_sxml" is added. A name without "_sprites", as
    // on the next line, keeps all of it.
    EXPECT_EQ("a_sprites_b_sxml", KX::XmlCachedFilesManager::fileNameFor("a_sprites_b_sprites"));
    EXPECT_EQ("gems_sxml", KX::XmlCachedFilesManager::fileNameFor("gems"));
    EXPECT_EQ("gems_sxml", KX::XmlCachedFilesManager::fileNameFor("gems_sprites_extra"));
}

TEST_F(XmlCacheTest, MissingFileGivesACachedEmptyReader) {
    KX::XmlDataReader* reader = cache.get("default", "absent_sprites");
    ASSERT_NE(nullptr, reader);
    std::string text = "x";
    // A missing file still yields a reader, but one that finds nothing.
    EXPECT_FALSE(reader->getString("title", &text));
    EXPECT_EQ(1u, cache.entryCount());
    EXPECT_TRUE(log.contains(">>> XML Cache default: absent_sprites (0)"));

    // The empty copy is lent again as it is; no second entry is made.
    cache.release(reader);
    KX::XmlDataReader* again = cache.get("default", "absent_sprites");
    EXPECT_EQ(reader, again);
    EXPECT_FALSE(again->getString("title", &text));
    EXPECT_EQ(1u, cache.entryCount());
}

TEST_F(XmlCacheTest, NamesOfAnyLengthAreKeptWhole) {
    // Two names that agree on their first few hundred bytes stay two documents.
    std::string stem(300, 'n');
    content.write("long_a.xml", R"(<root><title v="a"/></root>)");
    content.write("long_b.xml", R"(<root><title v="b"/></root>)");
    fs.registerFile("default", stem + "a_sxml", "/long_a.xml");
    fs.registerFile("default", stem + "b_sxml", "/long_b.xml");
    KX::XmlDataReader* a = cache.get("default", (stem + "a_sprites").c_str());
    cache.release(a);
    KX::XmlDataReader* b = cache.get("default", (stem + "b_sprites").c_str());
    EXPECT_NE(a, b);
    EXPECT_EQ("a", title(a));
    EXPECT_EQ("b", title(b));
    cache.release(b);
}

TEST_F(XmlCacheTest, ReleaseUnusedKeepsOnlyLentCopies) {
    KX::XmlDataReader* kept = cache.get("default", "gems_sprites");
    KX::XmlDataReader* freed = cache.get("default", "gems_sprites");
    KX::XmlDataReader* other = cache.get("default", "absent_sprites");
    cache.release(freed);
    cache.release(other);
    // Only the two released copies go. The lent one stays, so the count is one.
    cache.releaseUnused();
    EXPECT_EQ(1u, cache.entryCount());
    // Releasing twice, or a reader the cache never lent, changes nothing.
    cache.release(kept);
    cache.release(kept);
    cache.release(nullptr);
    EXPECT_EQ(kept, cache.get("default", "gems_sprites"));
    // With kept lent again, a second get must make a fresh copy.
    EXPECT_NE(kept, cache.get("default", "gems_sprites"));
}

TEST_F(XmlCacheTest, ThreadsNeverShareACopy) {
    std::mutex heldMutex;
    std::map<KX::XmlDataReader*, int> held;
    std::atomic<int> clashes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                KX::XmlDataReader* reader = cache.get("default", "gems_sprites");
                {
                    std::lock_guard<std::mutex> lock(heldMutex);
                    // Under the mutex, a count above zero means another thread holds the same
                    // reader right now.
                    if (held[reader]++ != 0) {
                        ++clashes;
                    }
                }
                std::string text;
                reader->getString("title", &text);
                {
                    std::lock_guard<std::mutex> lock(heldMutex);
                    --held[reader];
                }
                cache.release(reader);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(0, clashes.load());
    // At most four readers are held at once, so a cache that reuses released copies never needs
    // more than four.
    EXPECT_LE(cache.entryCount(), 4u);
}

} // namespace
