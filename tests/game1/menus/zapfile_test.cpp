// The run-length container: the writer's blocks byte for byte, round trips of random buffers with runs,
// partial loads, damaged files refused with their offset, and saves that never lose the previous file.
#include "game1/menus/zapfile.h"

#include "platform/file.h"
#include "tests/engine/base/base_fixture.h"
#include "tools/save/save_writer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using save_tool::Container;
using save_tool::Literal;
using save_tool::Pair;

// The text passes through a std::string, so a quoted literal gives its characters without the
// ending zero: Of("x") is one byte. Zeros wanted in a buffer have to be added afterwards, as the
// tests do with resize.
Bytes Of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes ReadBytes(const std::filesystem::path& path) {
    const std::string text = testing_files::ReadFile(path);
    return Bytes(text.begin(), text.end());
}

// Save and Load go through ZapFile, a new one per call, while Write puts raw bytes on disc so that
// a test can hand the loader a file no ZapFile wrote. Warnings returns the report lines printed
// since the stream was last taken.
class ZapFileTest : public base_testing::BaseTest {
protected:
    void TearDown() override {
        // Injected failures are global state. A test that stops at an assertion before its own
        // clearing would otherwise hand its failure to the next test.
        platform::ClearFileFailures();
        BaseTest::TearDown();
    }

    // Saves the bytes as "z.bin" through a ZapFile.
    bool Save(const Bytes& data, const char* path = "z.bin") {
        ZapFile zap;
        zap.CreateBuffer(static_cast<std::int32_t>(data.size()));
        zap.CopyData(data.data(), static_cast<std::int32_t>(data.size()));
        return zap.Save(path);
    }
    // Loads the file; the unpacked bytes, or nothing when refused.
    std::optional<Bytes> Load(std::int32_t limit = 0, const char* path = "z.bin") {
        ZapFile zap;
        if (!zap.Load(path, limit))
            return std::nullopt;
        // A limit of 0 asks for the whole file. Otherwise the result is cut to the smaller of
        // limit and size: a 20 byte buffer loaded with limit 48 gives 20 bytes.
        Bytes out(static_cast<std::size_t>(limit != 0 ? std::min(limit, zap.GetSize()) : zap.GetSize()));
        zap.GetData(out.data(), static_cast<std::int32_t>(out.size()));
        return out;
    }
    void Write(const Bytes& file, const char* path = "z.bin") {
        // A failed assertion here returns from Write only; the calling test carries on with
        // whatever file is on disc.
        ASSERT_TRUE(save_tool::WriteFile(folder_ / path, file));
    }
    std::vector<std::string> Warnings() {
        std::vector<std::string> warnings;
        // Taking the stream empties it, so a call also serves to discard earlier lines, and inside
        // a loop each case sees its own warnings only.
        for (const std::string& line : base_testing::Lines(TakeStream()))
            if (base_testing::IsReportLine(line))
                warnings.push_back(line);
        return warnings;
    }
};

// A header and two bytes of the size.
Bytes CutHeader() {
    // The text is padded with zeros to 16 bytes, then come two of the four size bytes, the first
    // of them 1. The file ends at offset 18, which is the offset its refusal must name.
    Bytes header = Of(kZapFileHeaderText);
    header.resize(kZapFileHeaderSize + 2, 0);
    header[kZapFileHeaderSize] = 1;
    return header;
}

// A buffer of the length with runs of equal bytes of random lengths (1 to 40) between random bytes.
Bytes RandomWithRuns(std::mt19937& random, std::size_t length) {
    Bytes data;
    while (data.size() < length) {
        const auto value = static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : random());
        const std::size_t run = random() % 3 == 0 ? 1 + random() % 40 : 1;
        // The last run is clipped so that the buffer ends at exactly the length asked: with 8 of
        // 10 bytes filled, a run of 5 adds 2.
        data.insert(data.end(), std::min(run, length - data.size()), value);
    }
    return data;
}

// The expected files show that a literal takes ten bytes before a run may start, even when those
// bytes are equal. 100 zeros become 10 literal zeros and a run of 90; with 15 zeros after ABCDE,
// five complete the literal and ten form the run.
TEST_F(ZapFileTest, TheWriterProducesTheBlocksOfTheEdgeCases) {
    const Bytes abcde = Of("ABCDE");
    Bytes thirty = abcde;
    thirty.resize(30, 0);
    Bytes fifteenZerosAfterFive = Of("ABCDE");
    fifteenZerosAfterFive.resize(20, 0);
    fifteenZerosAfterFive.push_back('x');
    Bytes nineRun = Of("abc");
    // Nine equal bytes after three others: the first ten bytes already take seven of them, and the
    // two left over are too few for a run.
    nineRun.insert(nineRun.end(), 9, 'z');
    nineRun.push_back('d');
    struct Case {
        const char* name;
        Bytes data;
        Bytes file;
    };
    const Case cases[] = {
        {"ABCDE and 25 zeros", thirty,
         Container(30, {Literal(Bytes{'A', 'B', 'C', 'D', 'E', 0, 0, 0, 0, 0}, 20, 0)})},
        {"12 bytes, no run", Of("0123456789ab"), Container(12, {Literal(Of("0123456789ab"))})},
        {"9 bytes", Of("123456789"), Container(9, {Literal(Of("123456789"))})},
        {"100 zeros", Bytes(100, 0), Container(100, {Literal(Bytes(10, 0), 90, 0)})},
        {"a run of 9 stays literal", nineRun, Container(13, {Literal(nineRun)})},
        {"15 zeros 5 bytes in", fifteenZerosAfterFive,
         Container(21, {Literal(Bytes{'A', 'B', 'C', 'D', 'E', 0, 0, 0, 0, 0}, 10, 0), Literal(Of("x"))})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Save(c.data));
        EXPECT_EQ(ReadBytes(folder_ / "z.bin"), c.file);
        EXPECT_EQ(Load(), c.data);
        EXPECT_FALSE(std::filesystem::exists(folder_ / "z.bin.tmp"));
    }
    ASSERT_TRUE(Save(thirty));
    // 16 header bytes and 4 of size make 20; the pair adds a 4 byte count, 10 literal bytes, a 4
    // byte run count and its value: 39.
    EXPECT_EQ(ReadBytes(folder_ / "z.bin").size(), 39u);
    ASSERT_TRUE(Save(Of("0123456789ab")));
    // Without a run the pair still carries a run count of 0 and a value byte, so 12 bytes of data
    // cost 20 + 4 + 12 + 4 + 1 = 41.
    EXPECT_EQ(ReadBytes(folder_ / "z.bin").size(), 41u);
    EXPECT_EQ(Warnings(), std::vector<std::string>{});
}

TEST_F(ZapFileTest, RandomBuffersRoundTripFollowTheBlockRulesAndLoadTheirPrefixes) {
    // The fixed seed gives the same buffers on each run, so a round number in a failure message is
    // enough to find the buffer again.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        const Bytes data = RandomWithRuns(random, 1 + random() % 3000);
        ASSERT_TRUE(Save(data));
        // Comparing with the save tool's Pack keeps the two writers in step: a block rule changed
        // on one side alone fails here, even if the file still loads.
        ASSERT_EQ(ReadBytes(folder_ / "z.bin"), save_tool::Pack(data)) << "round " << round;
        ASSERT_EQ(Load(), data);
        for (std::int32_t limit : {1, 9, 10, 48, static_cast<std::int32_t>(data.size() / 2),
                                   static_cast<std::int32_t>(data.size())}) {
            const auto prefix = Load(limit);
            ASSERT_TRUE(prefix.has_value());
            // The expected prefix is clamped to the data as well, since a short buffer can be
            // smaller than limits such as 48.
            ASSERT_EQ(*prefix, Bytes(data.begin(), data.begin() + std::min<std::size_t>(limit, data.size())));
        }
    }
    EXPECT_EQ(Warnings(), std::vector<std::string>{});
}

TEST_F(ZapFileTest, APartialLoadStopsInsideALiteralWithoutWarning) {
    Bytes sixty(60);
    // The values 1 to 60 are distinct and not zero, so a shifted copy or a byte left unfilled
    // would show.
    for (std::size_t i = 0; i < sixty.size(); ++i)
        sixty[i] = static_cast<std::uint8_t>(i + 1);
    Bytes data = sixty;
    data.resize(200, 0);
    // Only the first 48 bytes and their block's count come before the stop: the rest may be anything.
    Bytes file = Container(200, {Literal(sixty, 140, 0)});
    // The cut falls at 72, right after the 48th literal byte, while the count still announces 60.
    // A loader that read the whole literal before applying the limit would meet the end of the
    // file.
    file.resize(20 + 4 + 48);
    Write(file);
    ZapFile zap;
    ASSERT_TRUE(zap.Load("z.bin", 48));
    Bytes got(48);
    zap.GetData(got.data(), 48);
    EXPECT_EQ(got, Bytes(sixty.begin(), sixty.begin() + 48));
    EXPECT_EQ(Warnings(), std::vector<std::string>{});
}

// A buffer saved before it is full: the warning gives both sizes, and the whole reserved buffer is
// written (the bytes not copied are the zeros it was reserved with).
TEST_F(ZapFileTest, ABufferFilledShortIsSavedWholeWithAWarning) {
    ZapFile zap;
    zap.CreateBuffer(30);
    const Bytes ten = Of("0123456789");
    zap.CopyData(ten.data(), 10);
    EXPECT_TRUE(zap.Save("z.bin"));
    EXPECT_EQ(Warnings(),
              std::vector<std::string>{"erreur: ZapFile::Save(): 30 reserved bytes, 10 used bytes !"});
    EXPECT_EQ(ReadBytes(folder_ / "z.bin"), Container(30, {Literal(ten, 20, 0)}));
    Bytes whole = ten;
    whole.resize(30, 0);
    EXPECT_EQ(Load(), whole);
    // Saving a short buffer only warns; it must not take the fatal path that copying too much
    // does.
    EXPECT_EQ(base_testing::Fatal().quits, 0);
}

// A block whose count passes the end of the buffer is cut there, with the warning of its kind, and the
// load is accepted. Past the limit of a partial load but not past N, a block is cut without a warning.
TEST_F(ZapFileTest, ABlockCountPastTheSizeIsCutWithAWarning) {
    const Bytes ten = Of("0123456789");
    Bytes tenAndZeros = ten;
    // The five zeros matter: the loader stops the literal after ten bytes and reads the next five
    // as run count and value. Other bytes there would be taken for a run of some other length.
    tenAndZeros.resize(15, 0);
    struct Case {
        const char* name;
        Bytes file;
        std::int32_t limit;
        Bytes loaded;
        std::vector<std::string> warnings;
    };
    Bytes tenAndRun = ten;
    // These thirty bytes serve two cases: whole for the run of 25 cut to 20, and their first 12
    // (the digits and two sevens) for the limit of 12.
    tenAndRun.resize(30, 7);
    const Case cases[] = {
        // The warnings name the file and where its block begins.
        // N = 30: 10 literal bytes and a run of 25 where 20 remain.
        {"a run past N",
         Container(30, {Literal(ten, 25, 7)}),
         0,
         tenAndRun,
         {"erreur: LoadDuplicatedBytes(z.bin, block at offset 34) : 25 bytes !"}},
        // N = 10: a literal of 15 bytes; the pair's run block is then read from the literal's last five
        // bytes (a count of 0 and its value).
        {"a literal past N",
         Container(10, {Literal(tenAndZeros, 0, 0)}),
         0,
         ten,
         {"erreur: LoadUnduplicatedBytes(z.bin, block at offset 20) : 15 bytes !"}},
        {"a run past the limit only",
         Container(30, {Literal(ten, 20, 7)}),
         12,
         Bytes(tenAndRun.begin(), tenAndRun.begin() + 12),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.file);
        EXPECT_EQ(Load(c.limit), c.loaded);
        EXPECT_EQ(Warnings(), c.warnings);
    }
    EXPECT_EQ(base_testing::Fatal().quits, 0);
}

TEST_F(ZapFileTest, AForeignHeaderIsNotAZapFile) {
    // Only the header text differs from the valid file written at the end of the test, so the
    // refusal can come from nothing else.
    Write(Container(30, {Literal(Bytes(30, 1))}, "ZAPFILE 2.0"));
    ZapFile zap;
    EXPECT_EQ(zap.ReadHeaderSize("z.bin"), 0);
    EXPECT_EQ(Warnings(), std::vector<std::string>{
                              "erreur: ZapFile::OpenAndReadHeader(z.bin) :ZAPFILE 2.0 != ZAPFILE 1.0"});
    EXPECT_FALSE(zap.Load("z.bin", 0));
    EXPECT_EQ(zap.LastFailure(), ZapFileFailure::Damaged);
    EXPECT_EQ(zap.ReadHeaderSize("missing.bin"), 0);
    EXPECT_FALSE(zap.Load("missing.bin", 0));
    // The failure kind separates a file that could not be opened from one that opened with bad
    // contents.
    EXPECT_EQ(zap.LastFailure(), ZapFileFailure::Open);
    Write(Container(30, {Literal(Bytes(30, 1))}));
    // The same object reads a good header after its failures: a refusal leaves nothing behind that
    // blocks later use.
    EXPECT_EQ(zap.ReadHeaderSize("z.bin"), 30);
}

TEST_F(ZapFileTest, CopyingPastTheBufferIsFatalAndCopiesNothing) {
    ZapFile zap;
    zap.CreateBuffer(4);
    const Bytes five = Of("abcde");
    zap.CopyData(five.data(), 5);
    // The fatal exit is only counted under this fixture, so the test continues past it and can
    // look at the buffer.
    EXPECT_EQ(base_testing::Fatal().quits, 1);
    // Four bytes fill the buffer from its start only if the refused copy did not advance the write
    // position.
    zap.CopyData(five.data(), 4);
    EXPECT_EQ(Bytes(zap.GetBuffer(), zap.GetBuffer() + 4), Of("abcd"));
}

TEST_F(ZapFileTest, DamagedFilesAreRefusedWithTheirOffset) {
    const Bytes ten = Of("0123456789");
    Pair negativeLiteral = Literal(ten);
    // The count is set apart from the bytes, so the file announces -5 while ten bytes follow.
    negativeLiteral.literalCount = -5;
    Pair shortLiteral = Literal(ten);
    shortLiteral.literalCount = 20;
    // Without the run block the file ends after the ten bytes, at 20 + 4 + 10 = 34. With it, five
    // more bytes would be read as literal data and the end would move to 39.
    shortLiteral.withRun = false;
    struct Case {
        const char* name;
        Bytes file;
        std::string warning;
    };
    // Offsets follow from the layout: the first pair starts at 20, its run block at 34 after ten
    // literal bytes, the next pair at 39. An empty pair has to be refused because it brings the
    // load no nearer to its size. INT32_MIN has no positive counterpart in 32 bits, so a check
    // that negates the count would miss it.
    const Case cases[] = {
        {"negative literal", Container(40, {negativeLiteral}), "compte negatif -5 a l'offset 20"},
        {"negative run", Container(40, {Literal(ten, -1, 7)}), "compte negatif -1 a l'offset 34"},
        {"huge negative run", Container(40, {Literal(ten, INT32_MIN, 7)}),
         "compte negatif -2147483648 a l'offset 34"},
        {"empty pair", Container(40, {Literal(ten, 5, 1), Literal({}, 0, 0)}), "bloc vide a l'offset 39"},
        {"ends after a pair", Container(40, {Literal(ten, 5, 1)}), "fichier tronque a l'offset 39"},
        {"literal cut", Container(40, {shortLiteral}), "fichier tronque a l'offset 34"},
        {"size 0", Container(0, {}), "taille 0 refusee a l'offset 16"},
        {"negative size", Container(-3, {Literal(ten)}), "taille -3 refusee a l'offset 16"},
        {"size above 16 MiB", Container(kZapFileMaxSize + 1, {Literal(ten)}),
         "taille 16777217 refusee a l'offset 16"},
        {"size field cut", CutHeader(), "fichier tronque a l'offset 18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.file);
        ZapFile zap;
        EXPECT_FALSE(zap.Load("z.bin", 0));
        EXPECT_EQ(zap.LastFailure(), ZapFileFailure::Damaged);
        // A refused load leaves no half-filled buffer for a caller to use.
        EXPECT_EQ(zap.GetBuffer(), nullptr);
        const std::vector<std::string> warnings = Warnings();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
    EXPECT_EQ(base_testing::Fatal().quits, 0);
}

TEST_F(ZapFileTest, EveryCutOfASaveIsRefusedAndTheWholeOneLoads) {
    // A save of a game under way: a scene, a chapter, a few variables, flags and objects.
    save_tool::SaveValues values;
    values.scene = "tv0001.wam";
    values.chapter = 3;
    values.vueId = 12;
    values.saveTime = {2026, 12, 0, 13, 9, 15, 30, 0};
    // Values 1, 1001 and so on up to 39001, seven places apart, put the set entries among
    // untouched ones.
    for (std::size_t i = 0; i < 40; ++i)
        values.variables[i * 7] = static_cast<std::int32_t>(i * 1000 + 1);
    values.flags[5] = values.flags[600] = 1;
    values.objects[0] = {2, 4, 1};
    values.objectCount = 1;
    values.yaw = 0.75f;
    values.musikScript = "muzik01";
    values.subjects[3].count = 1;
    values.subjects[3].subjects[0] = {1, 2, true};
    const Bytes data = save_tool::BuildPayload(values);
    const Bytes file = save_tool::Pack(data);
    // Lengths run from the empty file to one byte short. Even the last cut must fail, because it
    // removes the value byte of the final run block.
    for (std::size_t length = 0; length < file.size(); ++length) {
        Write(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length)));
        ZapFile zap;
        ASSERT_FALSE(zap.Load("z.bin", 0)) << length;
        const std::vector<std::string> warnings = Warnings();
        ASSERT_EQ(warnings.size(), 1u) << length;
        // A cut inside the first 16 bytes still gives one warning, but that one need not name an
        // offset.
        if (length >= kZapFileHeaderSize) {
            ASSERT_NE(warnings[0].find("offset"), std::string::npos) << warnings[0];
        }
    }
    Write(file);
    EXPECT_EQ(Load(), data);
}

TEST_F(ZapFileTest, AFailedSaveLeavesThePreviousFile) {
    using platform::FileCall;
    const Bytes old = Of("the previous save, which must survive");
    Bytes fresh(500, 3);
    fresh[0] = 1;
    struct Case {
        const char* name;
        FileCall call;
        int after;
    };
    // The last number is how many matching calls pass before the failure: the header is the first
    // write and the blocks follow, so 1 lets the header through and fails the blocks.
    const Case cases[] = {
        {"open", FileCall::Open, 0},          {"header write", FileCall::Write, 0},
        {"blocks write", FileCall::Write, 1}, {"sync", FileCall::Sync, 0},
        {"close", FileCall::Close, 0},        {"rename", FileCall::Rename, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Save(old));
        Warnings();
        platform::InjectFileFailure(c.call, ENOSPC, 1, c.after, "z.bin");
        EXPECT_FALSE(Save(fresh));
        // Cleared before the file is read back, so that the check of the old contents does not run
        // with a failure still armed.
        platform::ClearFileFailures();
        EXPECT_EQ(Warnings(), std::vector<std::string>{"erreur: ZapFile::Save(z.bin)"});
        EXPECT_EQ(Load(), old);
        EXPECT_FALSE(std::filesystem::exists(folder_ / "z.bin.tmp"));
        // Whichever step failed, the file handle must have been given back.
        EXPECT_EQ(TolFile_GetOpenCount(), 0);
    }
    ASSERT_TRUE(Save(fresh));
    EXPECT_EQ(Load(), fresh);
}

TEST_F(ZapFileTest, AFileThatCannotBeCreatedWritesNothing) {
    const Bytes data = Of("0123456789abcdef");
    EXPECT_FALSE(Save(data, "missing\\z.bin"));
    EXPECT_EQ(Warnings(), std::vector<std::string>{"erreur: ZapFile::Save(missing\\z.bin)"});
    // Saving does not create the folder named in the path.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
}

TEST_F(ZapFileTest, ASaverKilledAtAnyMomentLeavesTheOldOrTheNewPayload) {
    std::mt19937 random(11);
    const Bytes a = RandomWithRuns(random, 69288);
    const Bytes b = RandomWithRuns(random, 69288);
    ASSERT_TRUE(Save(a));
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        // Has to stop here on failure: fork gives -1, and kill with -1 would signal every process
        // this user may signal.
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop, so it cannot go on to run the rest of the test. It
            // starts with b because a is already on disc.
            for (int i = 0;; ++i)
                Save(i % 2 == 0 ? b : a);
        }
        // A wait of 200 to 20199 microseconds spreads the kills over different points of a save.
        // SIGKILL cannot be caught, so the child gets no chance to tidy up.
        usleep(static_cast<useconds_t>(200 + random() % 20000));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting until the child is gone ensures that nothing still writes while the file is
        // loaded.
        waitpid(child, &status, 0);
        const auto loaded = Load();
        ASSERT_TRUE(loaded.has_value()) << "round " << round;
        // Both payloads have the same length, so a mixture of the two shows only when the contents
        // are compared.
        ASSERT_TRUE(*loaded == a || *loaded == b) << "round " << round;
    }
}

} // namespace
