/*
 * Tests the KXP archive format: a header of three little-endian words (magic, a second word, entry
 * count), then one 136-byte entry per file (a 128-byte name field, offset and size), then the file
 * data. KXPWriter builds archives and KXPReader loads one, places entries in a hash table by
 * hashName() modulo the entry count with wrap-around on collisions, and opens entries as KXPFile
 * views that read and seek only inside their own entry. Broken archives are checked for the table
 * they give, the files they refuse and the errors they log.
 */
#include "file.h"
#include "kxp_file.h"
#include "kxp_reader.h"
#include "kxp_writer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Encodes a value as four little-endian bytes, the byte order the archive's words are read in.
std::string word(uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) {
        out[size_t(i)] = char((value >> (8 * i)) & 0xFF);
    }
    return out;
}

// Builds a 136-byte entry: the name in a zero-filled 128-byte field, cut at 128 with no terminator
// if it is longer, then offset and size.
std::string entry(const std::string& name, uint32_t offset, uint32_t size) {
    std::string out(128, '\0');
    memcpy(&out[0], name.data(), name.size() < 128 ? name.size() : 128);
    return out + word(offset) + word(size);
}

std::string readAll(KX::File* file) {
    std::string out;
    // A 5-byte chunk forces several reads, so the end-of-entry handling is exercised.
    char chunk[5];
    int got = 0;
    while ((got = file->read(chunk, sizeof(chunk))) > 0) {
        out.append(chunk, size_t(got));
    }
    return out;
}

// Names whose slot in a table of `count` is `slot`.
std::vector<std::string> namesInSlot(uint32_t count, uint32_t slot, size_t how_many) {
    std::vector<std::string> names;
    // Tries generated names in order until enough of them hash to the slot; this only ends if such
    // names exist.
    for (int i = 0; names.size() < how_many; ++i) {
        std::string name = "/gfx/n" + std::to_string(i) + ".png";
        if (KX::KXPReader::hashName(name.c_str()) % count == slot) {
            names.push_back(name);
        }
    }
    return names;
}

TEST(KXPReader, HashesBytesAsSignedValues) {
    EXPECT_EQ(KX::KXPReader::hashName(""), 0u);
    EXPECT_EQ(KX::KXPReader::hashName("a"), 97u);
    // Multiply by 31 and add each byte: "ab" = 97*31+98 = 3105.
    EXPECT_EQ(KX::KXPReader::hashName("ab"), 97u * 31u + 98u);
    // Bytes are treated as signed, so 0xE9 adds -23 and "\xE9" hashes to 2^32-23.
    EXPECT_EQ(KX::KXPReader::hashName("\xE9"), uint32_t(-23));
    EXPECT_EQ(KX::KXPReader::hashName("a\xE9"), 97u * 31u - 23u);
}

TEST(KXPReader, FindsEveryEntryOfAPackedArchiveIncludingCollisionsThatWrap) {
    KXTest::LogCapture log;
    KXTest::TempDir dir;
    // Five entries; three of them want the last slot, so two wrap to the front.
    std::vector<std::string> crowded = namesInSlot(5, 4, 3);
    std::vector<std::string> names = crowded;
    names.push_back(namesInSlot(5, 1, 1)[0]);
    names.push_back(namesInSlot(5, 2, 1)[0]);

    KX::KXPWriter writer;
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(writer.addEntry(names[i], "contents of " + std::to_string(i)));
    }
    ASSERT_TRUE(writer.write(dir.file("data.kxp").string()));

    KX::KXPReader reader(dir.file("data.kxp").string());
    ASSERT_NE(reader.getTable(), nullptr);
    EXPECT_EQ(reader.getHeaderWord(0), KX::KXPWriter::kMagic);
    // All three crowded names want slot 4. The first takes slot 4, and the second wraps to slot 0,
    // as the check on entry 0 shows.
    EXPECT_EQ(std::string(reader.getTable()->entries()[0].name), crowded[1]) << "wrapped to slot 0";
    EXPECT_EQ(std::string(reader.getTable()->entries()[4].name), crowded[0]);

    for (size_t i = 0; i < names.size(); ++i) {
        std::unique_ptr<KX::File> file(reader.open(names[i]));
        ASSERT_TRUE(file) << names[i];
        EXPECT_EQ(readAll(file.get()), "contents of " + std::to_string(i));
    }
    EXPECT_EQ(reader.open("/gfx/absent.png"), nullptr);
    // An absent name and an empty name both open nothing.
    EXPECT_EQ(reader.open(""), nullptr);

    EXPECT_TRUE(log.contains("sizeof(TableEntry) = 136"));
    EXPECT_TRUE(log.contains("KXP Archive total files: 5"));
    EXPECT_TRUE(log.contains("KXP Hash table size: 700"));
    EXPECT_TRUE(log.contains("initHashTable done"));
}

TEST(KXPReader, FilesReadAndSeekInsideTheirOwnEntry) {
    KXTest::LogCapture log;
    KXTest::TempDir dir;
    KX::KXPWriter writer;
    writer.addEntry("/first.bin", "0123456789");
    writer.addEntry("/second.bin", "ABCDEFGHIJ");
    writer.addEntry("/empty.bin", "");
    ASSERT_TRUE(writer.write(dir.file("a.kxp").string()));
    KX::KXPReader reader(dir.file("a.kxp").string());

    std::unique_ptr<KX::KXPFile> file(static_cast<KX::KXPFile*>(reader.open("/first.bin")));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 10);
    char buffer[32] = {};
    EXPECT_EQ(file->read(buffer, 4), 4);
    EXPECT_EQ(file->tell(), 4);
    // The read is cut at the entry's 10 bytes, so the 6 bytes left come back without spilling into
    // "/second.bin".
    EXPECT_EQ(file->read(buffer, 32), 6) << "only what remains, never the next entry";
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(file->read(buffer, 32), 0);

    file->seek(9);
    EXPECT_EQ(file->read(buffer, 32), 1);
    EXPECT_EQ(buffer[0], '9');
    // Seek is clamped into the entry: for this 10-byte file, -5 gives 0 and 20 gives 9.
    file->seek(-5);
    EXPECT_EQ(file->tell(), 0);
    file->seek(20);
    EXPECT_EQ(file->tell(), 9);
    // A negative length reads nothing.
    EXPECT_EQ(file->read(buffer, -1), 0);

    std::unique_ptr<KX::KXPFile> empty(static_cast<KX::KXPFile*>(reader.open("/empty.bin")));
    ASSERT_TRUE(empty);
    // In an empty entry every seek lands at 0 and every read returns 0.
    empty->seek(3);
    EXPECT_EQ(empty->tell(), 0);
    EXPECT_EQ(empty->read(buffer, 8), 0);

    // Two files of one archive keep their own positions.
    std::unique_ptr<KX::File> second(reader.open("/second.bin"));
    // Moving the first file's position does not move the second's, even though both read through
    // the archive's one handle.
    file->seek(2);
    EXPECT_EQ(second->read(buffer, 3), 3);
    EXPECT_EQ(file->read(buffer + 3, 3), 3);
    EXPECT_EQ(std::string(buffer, 6), "ABC234");
}

// Files of one archive share its file handle; reads on several threads must
// still each get their own entry's bytes.
TEST(KXPReader, ThreadsReadTheirOwnEntriesThroughTheSharedHandle) {
    KXTest::LogCapture log;
    KXTest::TempDir dir;
    KX::KXPWriter writer;
    for (int i = 0; i < 4; ++i) {
        writer.addEntry("/e" + std::to_string(i), std::string(5000, char('A' + i)));
    }
    ASSERT_TRUE(writer.write(dir.file("t.kxp").string()));
    KX::KXPReader reader(dir.file("t.kxp").string());
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&reader, &wrong, t] {
            // Four threads each open and read their own 5000-byte entry 200 times in 97-byte
            // chunks; any byte from another entry is counted as wrong.
            for (int round = 0; round < 200; ++round) {
                std::unique_ptr<KX::File> file(reader.open("/e" + std::to_string(t)));
                char chunk[97];
                int got = 0;
                while ((got = file->read(chunk, sizeof(chunk))) > 0) {
                    for (int i = 0; i < got; ++i) {
                        wrong += chunk[i] != char('A' + t);
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(KXPReader, BrokenArchivesGiveNoFilesAndNoStrayReads) {
    KXTest::LogCapture log;
    KXTest::TempDir dir;
    // The header's first two words are magic and 1; each case appends its own count. With 12
    // header bytes and 136 per entry, one entry's data starts at 148 and two entries' data at 284.
    std::string header = word(KX::KXPWriter::kMagic) + word(1);
    struct Case {
        const char* what;
        std::string bytes;
        bool table;
        const char* line;
    };
    const Case cases[] = {
        {"missing", "", false, "ERROR: Failed to open KXP archive."},
        {"zero bytes", "", false, "ERROR: KXP archive is shorter than its header."},
        {"shorter than its header", "KXP1\x01", false, "ERROR: KXP archive is shorter than its header."},
        {"count beyond the file", header + word(0x7FFFFFFF) + entry("/a", 148, 1) + "x", false, nullptr},
        {"count one too many", header + word(2) + entry("/a", 148, 1) + "x", false, nullptr},
        {"entry past the end", header + word(2) + entry("/a", 284, 2) + entry("/b", 286, 50) + "aabb", true,
         "ERROR: KXP entry '/b' lies outside the archive."},
        {"offset past the end", header + word(1) + entry("/a", 0xFFFFFFF0u, 0x20), true,
         "ERROR: KXP entry '/a' lies outside the archive."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        std::string path = dir.file(std::string(c.what) + ".kxp").string();
        if (std::string(c.what) != "missing") {
            dir.write(std::string(c.what) + ".kxp", c.bytes);
        }
        KX::KXPReader reader(path);
        EXPECT_EQ(reader.getTable() != nullptr, c.table);
        EXPECT_EQ(reader.open("/b"), nullptr);
        if (std::string(c.what) == "entry past the end") {
            std::unique_ptr<KX::File> a(reader.open("/a"));
            ASSERT_TRUE(a);
            EXPECT_EQ(readAll(a.get()), "aa");
        }
        if (std::string(c.what) == "offset past the end") {
            EXPECT_EQ(reader.open("/a"), nullptr);
        }
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line));
        }
    }
}

TEST(KXPReader, ANameWithoutItsTerminatorStaysInsideItsEntry) {
    KXTest::LogCapture log;
    KXTest::TempDir dir;
    std::string longName(128, 'n');
    // The name fills all 128 bytes with no terminator and the magic word is 0; data starts at 12 +
    // 2*136 = 284.
    std::string bytes = word(0) + word(0) + word(2) + entry(longName, 284, 1) + entry("/ok", 285, 2) + "xok";
    dir.write("t.kxp", bytes);
    KX::KXPReader reader(dir.file("t.kxp").string());
    ASSERT_NE(reader.getTable(), nullptr);
    // The full 128-character name is not found; only its first 127 characters match, so the name
    // is read as ending inside its field.
    EXPECT_EQ(reader.open(longName), nullptr);
    EXPECT_TRUE(std::unique_ptr<KX::File>(reader.open(longName.substr(0, 127))))
        << "the name ends where its field ends";
    std::unique_ptr<KX::File> ok(reader.open("/ok"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(readAll(ok.get()), "ok");
}

TEST(KXPReader, AnArchiveWithoutEntriesIsFatal) {
    KXTest::TempDir dir;
    dir.write("zero.kxp", word(0) + word(0) + word(0));
    EXPECT_EXIT(
        {
            setenv("GLINTMOOR_FATAL", "cancel", 1);
            KXTest::LogCapture log;
            KX::KXPReader reader(dir.file("zero.kxp").string());
            exit(0);
        },
        testing::ExitedWithCode(255), "KXP must contain at least one file\n\nFile:\n  kxp_reader\n\nLine:\n  54");
}

TEST(KXPWriter, RefusesNamesThatDoNotFitAnEntry) {
    KX::KXPWriter writer;
    EXPECT_TRUE(writer.addEntry(std::string(127, 'a'), "x"));
    // A name must leave room for its terminator, so 127 characters fit and 128 do not; empty names
    // and repeated names are also refused.
    EXPECT_FALSE(writer.addEntry(std::string(128, 'b'), "x"));
    EXPECT_FALSE(writer.addEntry("", "x"));
    EXPECT_FALSE(writer.addEntry(std::string(127, 'a'), "again"));
    EXPECT_EQ(writer.entryCount(), 1u);
    // build() with no entries returns an empty result instead of an archive.
    EXPECT_TRUE(KX::KXPWriter().build().empty()) << "an archive needs an entry";
}

// The packer the content build runs: it packs a folder and refuses long names.
TEST(KXPPack, PacksFilesUnderTheirIndexNamesAndRefusesLongNames) {
    KXTest::LogCapture log;
    std::string packer = (KXTest::buildDir() / "tools" / "kxp_pack" / "kxp_pack").string();
    KXTest::TempDir dir;
    dir.write("root/a.txt", "A");
    dir.write("root/sub/b.txt", "BB");
    // File arguments are relative to the root folder, and the archive stores them with a leading
    // "/", as the open of "/sub/b.txt" shows.
    std::string command = packer + " " + dir.file("out.kxp").string() + " " + dir.file("root").string() +
                          " a.txt sub/b.txt >/dev/null";
    ASSERT_EQ(system(command.c_str()), 0);
    KX::KXPReader reader(dir.file("out.kxp").string());
    std::unique_ptr<KX::File> b(reader.open("/sub/b.txt"));
    ASSERT_TRUE(b);
    EXPECT_EQ(readAll(b.get()), "BB");

    std::string longName(130, 'L');
    dir.write("root/" + longName, "L");
    command = packer + " " + dir.file("long.kxp").string() + " " + dir.file("root").string() + " " + longName +
              " 2>/dev/null";
    // A 130-character name cannot fit an entry, so the packer must exit with a nonzero status.
    EXPECT_NE(system(command.c_str()), 0);
}

} // namespace
