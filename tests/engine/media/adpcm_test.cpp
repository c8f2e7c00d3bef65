/*
 * Checks the APC sound decoder through its public functions: small files are built in memory,
 * decoded whole or through a stream state, and compared with expected samples, error codes and
 * states. The fixture initialises the library before its tests; the version checks do without it,
 * one of them in a process of its own, because the initialised state belongs to the whole process.
 * Stream tests open a state, then pass a cursor that each decode moves past the samples it wrote,
 * so the requests on one state depend on their order. The last tests cover decoding in place, the
 * stored form of a stream state and the description of damaged files.
 */
#include "engine/media/adpcm.h"
#include "tests/engine/media/apc_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using apc_test::ApcFile;

// The decoder refuses its calls until a correct Adpcm_Init, so each test built on this fixture
// starts with one. The fatal assertion in SetUp keeps the test body from running if that fails.
class Adpcm : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Adpcm_Init(180), ADPCM_OK); }
};

// Runs in a fresh process, where nothing has initialised the library yet.
int UnusableAfterWrongVersion() {
    // One data byte, so two mono codes: just enough for a valid file, which leaves the missing
    // initialisation as the reason for each refusal below.
    const auto file = ApcFile(2, 22050, 0, 0, false, {0x77});
    int size, rate, stereo;
    StreamDatas datas;
    std::int16_t pcm[2];
    std::int16_t* cursor = pcm;
    char text[kAdpcmErrorTextSize];
    // Each comparison adds 1 when the result is not the expected one, since != binds tighter than
    // +=. The sum becomes the exit code of the child process, where a failed EXPECT would not
    // reach the parent's report.
    int faults = 0;
    faults += Adpcm_Init(179) != ADPCM_ERR_VERSION;
    faults += Adpcm_Init(170) != ADPCM_ERR_VERSION; // the second game's version
    faults += Adpcm_GetPcmSize(file.data(), file.size(), &size, &rate, &stereo) != ADPCM_ERR_NOT_INITIALISED;
    faults += Adpcm_DecodeBuffer(file.data(), file.size(), pcm, sizeof pcm) != ADPCM_ERR_NOT_INITIALISED;
    faults += Adpcm_OpenStream(file.data(), file.size(), &datas) != ADPCM_ERR_NOT_INITIALISED;
    faults += Adpcm_DecodeStream(&cursor, &datas, 1, &size) != ADPCM_ERR_NOT_INITIALISED;
    faults += Adpcm_GetErrorText(0, text) != ADPCM_ERR_NOT_INITIALISED;
    // The refused versions above must not block a later correct one: from here on the same call
    // that failed before succeeds.
    faults += Adpcm_Init(180) != ADPCM_OK;
    faults += Adpcm_GetPcmSize(file.data(), file.size(), &size, &rate, &stereo) != ADPCM_OK;
    faults += Adpcm_Init(179) != ADPCM_ERR_VERSION; // a later wrong version leaves it initialised
    faults += Adpcm_GetPcmSize(file.data(), file.size(), &size, &rate, &stereo) != ADPCM_OK;
    return faults;
}

TEST(AdpcmInit, AWrongVersionLeavesTheLibraryUnusable) {
    // The threadsafe style starts the test program anew for the child instead of only forking it.
    // A plain fork would inherit the state of any test that had already initialised the library,
    // and the checks for ADPCM_ERR_NOT_INITIALISED would fail.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(UnusableAfterWrongVersion()), testing::ExitedWithCode(0), "");
}

TEST(AdpcmInit, EachProgramHasItsVersion) {
    EXPECT_EQ(Adpcm_VersionOf(Velkgen::Program::Tolvaren2), 180);
    EXPECT_EQ(Adpcm_VersionOf(Velkgen::Program::Nelom), 170);
    EXPECT_EQ(Adpcm_VersionOf(), 180); // test programs stand for the first game
}

TEST_F(Adpcm, PcmSizeRateAndStereoFromTheHeader) {
    // The size is in bytes of 16-bit PCM, the smaller of what the header counts and what the data
    // can give. 1000 stereo samples are 1000 * 2 channels * 2 bytes = 4000; 999 mono samples give
    // 1998 although their 500 bytes hold 1000 codes. Ten data bytes hold 20 codes, so 40 bytes of
    // PCM for mono and stereo alike. The count 0xffffffff also shows that the multiplication must
    // not wrap before the data limits it.
    struct {
        bool stereo;
        std::uint32_t samples, dataBytes;
        int pcmSize;
    } cases[] = {
        {true, 1000, 1000, 4000},
        {false, 1000, 500, 2000},
        {false, 999, 500, 1998},
        {false, 0, 0, 0},
        // The header counts more than the data holds: the data decides.
        {false, 1000, 10, 40},
        {true, 1000, 10, 40},
        {false, 0xffffffffu, 8, 32},
    };
    for (const auto& c : cases) {
        const auto file = ApcFile(c.samples, 11025, 0, 0, c.stereo, std::vector<std::uint8_t>(c.dataBytes));
        // -1 is no valid answer for these three, so an output the call leaves unwritten fails the
        // comparison.
        int size = -1, rate = -1, stereo = -1;
        ASSERT_EQ(Adpcm_GetPcmSize(file.data(), file.size(), &size, &rate, &stereo), ADPCM_OK);
        EXPECT_EQ(size, c.pcmSize) << c.samples << " " << c.stereo;
        EXPECT_EQ(rate, 11025);
        EXPECT_EQ(stereo, c.stereo ? 1 : 0);
    }
}

// Where several things are wrong at once, the code returned tells which check comes first: the
// pointers in parameter order, then the signature, then the version.
TEST_F(Adpcm, ArgumentAndHeaderErrorsInTheirOrder) {
    const auto good = ApcFile(4, 22050, 0, 0, false, {0x12, 0x34});
    auto badSignature = good;
    badSignature[0] = 'X';
    auto badVersion = good;
    badVersion[11] = '1';
    // Wrong in both places, to show that the signature is judged before the version.
    auto bothBad = badVersion;
    bothBad[0] = 'X';
    int size, rate, stereo;
    // The length is passed apart from the vector, so that a call can claim fewer bytes than the
    // file has: 31 cuts off the last byte of the flags field, which lies at 28 to 31.
    const auto pcmSize = [&](const std::vector<std::uint8_t>& f, std::size_t n) {
        return Adpcm_GetPcmSize(f.data(), n, &size, &rate, &stereo);
    };
    StreamDatas datas;
    // Everything is null here, and the calls after it fill in one pointer at a time, so each
    // expects the error of the first pointer still missing.
    EXPECT_EQ(Adpcm_GetPcmSize(nullptr, 64, nullptr, nullptr, nullptr), ADPCM_ERR_ADPCMBUF_NULL);
    EXPECT_EQ(Adpcm_GetPcmSize(good.data(), good.size(), nullptr, nullptr, nullptr), ADPCM_ERR_PCMSIZE_NULL);
    EXPECT_EQ(Adpcm_GetPcmSize(good.data(), good.size(), &size, nullptr, nullptr), ADPCM_ERR_FREQUENCY_NULL);
    EXPECT_EQ(Adpcm_GetPcmSize(good.data(), good.size(), &size, &rate, nullptr), ADPCM_ERR_FSTEREO_NULL);
    EXPECT_EQ(pcmSize(badSignature, badSignature.size()), ADPCM_ERR_NOT_APC);
    EXPECT_EQ(pcmSize(badVersion, badVersion.size()), ADPCM_ERR_APC_VERSION);
    EXPECT_EQ(pcmSize(bothBad, bothBad.size()), ADPCM_ERR_NOT_APC);
    EXPECT_EQ(pcmSize(good, 31), ADPCM_ERR_NOT_APC); // no whole header
    EXPECT_EQ(pcmSize(good, 0), ADPCM_ERR_NOT_APC);

    EXPECT_EQ(Adpcm_OpenStream(nullptr, 64, &datas), ADPCM_ERR_ADPCMBUF_NULL);
    EXPECT_EQ(Adpcm_OpenStream(good.data(), good.size(), nullptr), ADPCM_ERR_STREAMDATAS_NULL);
    EXPECT_EQ(Adpcm_OpenStream(badSignature.data(), badSignature.size(), &datas), ADPCM_ERR_NOT_APC);
    EXPECT_EQ(Adpcm_OpenStream(badVersion.data(), badVersion.size(), &datas), ADPCM_ERR_APC_VERSION);

    std::int16_t pcm[8];
    std::int16_t* cursor = pcm;
    // A null cursor and a cursor that points to null are two different mistakes with the same
    // error code.
    std::int16_t* nowhere = nullptr;
    int shortfall;
    ASSERT_EQ(Adpcm_OpenStream(good.data(), good.size(), &datas), ADPCM_OK);
    EXPECT_EQ(Adpcm_DecodeStream(nullptr, &datas, 1, &shortfall), ADPCM_ERR_PCMSIZE_ZERO);
    EXPECT_EQ(Adpcm_DecodeStream(&nowhere, &datas, 1, &shortfall), ADPCM_ERR_PCMSIZE_ZERO);
    EXPECT_EQ(Adpcm_DecodeStream(&cursor, nullptr, 1, &shortfall), ADPCM_ERR_ADPCMBUF_NULL);
    // A state that was never opened has no data to read, and is answered with the same code as a
    // null state.
    StreamDatas unopened;
    EXPECT_EQ(Adpcm_DecodeStream(&cursor, &unopened, 1, &shortfall), ADPCM_ERR_ADPCMBUF_NULL);
    // The refused calls must not have moved the cursor.
    EXPECT_EQ(cursor, pcm);

    // The whole-buffer decoder checks no header, and decodes nothing without its buffers.
    EXPECT_EQ(Adpcm_DecodeBuffer(nullptr, 64, pcm, sizeof pcm), ADPCM_OK);
    EXPECT_EQ(Adpcm_DecodeBuffer(good.data(), good.size(), nullptr, 8), ADPCM_OK);
}

TEST_F(Adpcm, ErrorTexts) {
    char text[kAdpcmErrorTextSize];
    struct {
        int code;
        const char* text;
    } cases[] = {
        {0, "Adpcm Error : The request completed successfully."},
        {2, "Adpcm Error : You must call Adpcm_Init() first."},
        {3, "Adpcm Error : PcmSize parameter must be even (Pcm samples are 16 bits)."},
        {10, "Adpcm Error : AdpcmBuf parameter must not be NULL."},
        {13, "Adpcm Error : File is not a valid APC file."},
        {15, "Adpcm Error : Unknown ErrorCode parameter"},
        {16, "Adpcm Error : szOutStr parameter must not be NULL."},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Adpcm_GetErrorText(c.code, text), ADPCM_OK);
        EXPECT_STREQ(text, c.text);
    }
    // The length must be strictly below the buffer size, which leaves room for the terminating
    // zero. This covers each code, also those whose wording is not compared above.
    for (int code = 0; code < kAdpcmErrorCount; ++code) {
        ASSERT_EQ(Adpcm_GetErrorText(code, text), ADPCM_OK);
        EXPECT_LT(std::strlen(text), kAdpcmErrorTextSize) << code;
    }
    // Ten bytes are the nine letters and their terminator. The refused calls must leave this text
    // in the caller's buffer as it is.
    std::memcpy(text, "untouched", 10);
    EXPECT_EQ(Adpcm_GetErrorText(17, text), ADPCM_ERR_UNKNOWN_CODE);
    EXPECT_EQ(Adpcm_GetErrorText(-1, text), ADPCM_ERR_UNKNOWN_CODE);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(Adpcm_GetErrorText(0, nullptr), ADPCM_ERR_OUTSTR_NULL);
}

TEST_F(Adpcm, CodesSevenAndSevenAfterPredictorZero) {
    const auto file = ApcFile(2, 22050, 0, 0, false, {0x77});
    const auto pcm = apc_test::DecodeAll(file);
    ASSERT_EQ(pcm.size(), 2u);
    EXPECT_EQ(pcm[0], 11); // 7 >> 3 + 7 + 7 >> 1 + 7 >> 2 = 0 + 7 + 3 + 1; index 0 -> 8 (step 16)
    EXPECT_EQ(pcm[1], 41); // 2 + 16 + 8 + 4 = 30 more; index 8 -> 16

    StreamDatas datas;
    ASSERT_EQ(Adpcm_OpenStream(file.data(), file.size(), &datas), ADPCM_OK);
    // Opening already sets the step that belongs to index 0, before a code is decoded.
    EXPECT_EQ(datas.step[0], 7);
    std::int16_t out[2];
    std::int16_t* cursor = out;
    int shortfall = -1;
    ASSERT_EQ(Adpcm_DecodeStream(&cursor, &datas, 2, &shortfall), ADPCM_OK);
    EXPECT_EQ(out[0], 11);
    EXPECT_EQ(out[1], 41);
    EXPECT_EQ(shortfall, 0);
    // The state is left ready for the next code: step 34 belongs to the new index 16, while the
    // last sample was still made with step 16 of index 8.
    EXPECT_EQ(datas.predictor[0], 41);
    EXPECT_EQ(datas.stepIndex[0], 16);
    EXPECT_EQ(datas.step[0], 34);
    EXPECT_EQ(cursor, out + 2);
}

// The output saturates; the predictor keeps the plain 32-bit sum, so a big step back lands where the
// stored states always said it would.
TEST_F(Adpcm, OutputSaturatesWhileThePredictorKeepsItsSum) {
    // Each row sets a start predictor and index, then decodes the high and the low nibble of one
    // byte. In the first, 32760 + 11 = 32771 is put out as 32767, and code 0 at step 16 adds 2 to
    // the kept sum: 32773. In the third, 32760 + 61436 = 94196 is kept, and the same step back
    // lands on 32760; a predictor clamped to 32767 would end at -28669 instead.
    struct {
        std::int32_t predictor, stepIndex;
        std::uint8_t codes;
        std::int16_t first, second;
        std::int32_t predictorAfter;
    } cases[] = {
        {32760, 0, 0x70, 32767, 32767, 32773},      // +11 passes the top, then +2
        {-32760, 0, 0xF8, -32768, -32768, -32773},  // -11 passes the bottom, then -2
        {32760, 88, 0x7F, 32767, 32760, 32760},     // +61436 and back -61436
        {-32760, 88, 0xF7, -32768, -32760, -32760}, // the same, downwards
    };
    for (const auto& c : cases) {
        const auto file = ApcFile(2, 22050, c.predictor, 0, false, {c.codes});
        StreamDatas datas;
        ASSERT_EQ(Adpcm_OpenStream(file.data(), file.size(), &datas), ADPCM_OK);
        // The file header has no field for the index, so it is set after opening. The step field
        // is not set with it: the expected change of 61436 comes out only if the decoder looks the
        // step up from the index.
        datas.stepIndex[0] = c.stepIndex;
        std::int16_t out[2];
        std::int16_t* cursor = out;
        int shortfall;
        ASSERT_EQ(Adpcm_DecodeStream(&cursor, &datas, 1, &shortfall), ADPCM_OK);
        EXPECT_EQ(out[0], c.first) << c.predictor << " " << c.stepIndex;
        // The two codes are decoded by separate calls so that the sum between them can be seen. It
        // must lie outside 16 bits, or the row would not exercise saturation at all.
        const std::int32_t middle = datas.predictor[0];
        EXPECT_TRUE(middle > 32767 || middle < -32768) << middle;
        ASSERT_EQ(Adpcm_DecodeStream(&cursor, &datas, 1, &shortfall), ADPCM_OK);
        EXPECT_EQ(out[1], c.second);
        EXPECT_EQ(datas.predictor[0], c.predictorAfter);
    }
    // The whole-buffer decoder saturates the same way.
    EXPECT_EQ(apc_test::DecodeAll(ApcFile(1, 22050, 32760, 0, false, {0x70}))[0], 32767);
}

TEST_F(Adpcm, StereoTakesLeftFromTheHighNibbleAndRightFromTheLow) {
    // Both channels start at index 0 with step 7. In 0x7F the left code 7 adds 11 to 100, and the
    // right code F, the same size with the sign bit set, takes 11 from -100.
    const auto file = ApcFile(2, 22050, 100, -100, true, {0x7F, 0x00});
    const auto pcm = apc_test::DecodeAll(file);
    ASSERT_EQ(pcm.size(), 4u);
    EXPECT_EQ(pcm[0], 111);
    EXPECT_EQ(pcm[1], -111);
    EXPECT_EQ(pcm[2], 113); // index 8 (step 16) on the left: +2
    // Code 0 carries no sign bit, so the right channel goes up as well: -111 + 2 = -109. Each
    // channel keeps its own predictor and index.
    EXPECT_EQ(pcm[3], -109);
}

TEST_F(Adpcm, AStreamReadInRequestsOfThreeContinuesMidByte) {
    for (int channels : {1, 2}) {
        const auto file = apc_test::Encode(apc_test::Sine(22050, channels, 101, 440, 9000));
        const auto whole = apc_test::DecodeAll(file);
        ASSERT_EQ(whole.size(), 101u * channels);
        StreamDatas datas;
        ASSERT_EQ(Adpcm_OpenStream(file.data(), file.size(), &datas), ADPCM_OK);
        std::vector<std::int16_t> pieces(whole.size());
        std::int16_t* cursor = pieces.data();
        // The count is per channel, not per 16-bit value: 3 asks for 6 values in stereo. The last
        // request starts at 99 and asks for three where two are left, so it alone reports a
        // shortfall, of 1.
        for (int read = 0; read < 101; read += 3) {
            int shortfall = -1;
            ASSERT_EQ(Adpcm_DecodeStream(&cursor, &datas, 3, &shortfall), ADPCM_OK);
            EXPECT_EQ(shortfall, read + 3 > 101 ? read + 3 - 101 : 0);
            // Only mono can stop inside a byte, as a stereo sample pair uses a whole one. The byte
            // whose low nibble is still due waits in savedByte while next already points past it.
            if (channels == 1 && read == 0) {
                // Three codes: the high and low nibble of byte 0, the high nibble of byte 1.
                EXPECT_EQ(datas.phase, 1);
                EXPECT_EQ(datas.savedByte, file[kApcHeaderSize + 1]);
                EXPECT_EQ(datas.next, file.data() + kApcHeaderSize + 2);
            }
        }
        EXPECT_EQ(cursor, pieces.data() + pieces.size());
        EXPECT_EQ(pieces, whole) << channels << " channels";
        EXPECT_EQ(datas.remaining, 0);
    }
}

TEST_F(Adpcm, ShortfallWhenARequestPassesTheEnd) {
    const auto file = apc_test::Encode(apc_test::Sine(22050, 1, 10, 440, 9000));
    StreamDatas datas;
    ASSERT_EQ(Adpcm_OpenStream(file.data(), file.size(), &datas), ADPCM_OK);
    EXPECT_EQ(datas.total, 10);
    // Large enough for all 19 samples the steps ask for, so a decoder that ignored the end would
    // fail the checks and not overrun the array.
    std::int16_t out[32] = {};
    std::int16_t* cursor = out;
    // The rows run in order on one stream, each starting from what the row above left: 10 samples,
    // then 6, then none.
    struct {
        int count, decoded, shortfall, remaining;
    } steps[] = {
        {4, 4, 0, 6},  {0, 0, 0, 6}, // nothing asked, nothing short
        {10, 6, 4, 0},               // the rest, and what was missing
        {5, 0, 5, 0},                // after the end: the whole count is short
        {-3, 0, 0, 0},               // a negative count decodes nothing and adds nothing
    };
    for (const auto& s : steps) {
        std::int16_t* before = cursor;
        int shortfall = -1;
        ASSERT_EQ(Adpcm_DecodeStream(&cursor, &datas, s.count, &shortfall), ADPCM_OK);
        EXPECT_EQ(cursor - before, s.decoded) << s.count;
        EXPECT_EQ(shortfall, s.shortfall) << s.count;
        EXPECT_EQ(datas.remaining, s.remaining) << s.count;
        EXPECT_EQ(datas.total, 10);
    }
}

// The header may count more samples than the file holds: nothing beyond the data is read and nothing
// beyond the PCM buffer written.
TEST_F(Adpcm, DecodingStopsAtTheEndOfTheDataAndOfThePcmBuffer) {
    const auto file = ApcFile(1000, 22050, 0, 0, false, {0x11, 0x22, 0x33});
    // 0x5555 marks a place not written. The small codes in this file move the predictor far less
    // than that from 0, so no decoded sample can be mistaken for it.
    std::vector<std::int16_t> pcm(16, 0x5555);
    ASSERT_EQ(Adpcm_DecodeBuffer(file.data(), file.size(), pcm.data(), 16 * 2), ADPCM_OK);
    // Three bytes hold six codes, so index 5 is the last sample written, whatever the header
    // counts.
    EXPECT_NE(pcm[5], 0x5555);
    for (std::size_t i = 6; i < pcm.size(); ++i)
        EXPECT_EQ(pcm[i], 0x5555) << i;
    // A PCM buffer smaller than the file's PCM is filled and no more.
    std::fill(pcm.begin(), pcm.end(), 0x5555);
    // Seven bytes have room for three whole samples; the odd byte must not lead to half a sample
    // or a fourth one.
    ASSERT_EQ(Adpcm_DecodeBuffer(file.data(), file.size(), pcm.data(), 3 * 2 + 1), ADPCM_OK);
    EXPECT_NE(pcm[2], 0x5555);
    EXPECT_EQ(pcm[3], 0x5555);

    StreamDatas datas;
    ASSERT_EQ(Adpcm_OpenStream(file.data(), file.size(), &datas), ADPCM_OK);
    std::fill(pcm.begin(), pcm.end(), 0x5555);
    std::int16_t* cursor = pcm.data();
    int shortfall = 0;
    ASSERT_EQ(Adpcm_DecodeStream(&cursor, &datas, 10, &shortfall), ADPCM_OK);
    EXPECT_EQ(cursor, pcm.data() + 6);
    EXPECT_EQ(shortfall, 4);
    // The state goes on counting by the header: 1000 less the six decoded, although the data is
    // used up. The shortfall is what tells the caller that no more came.
    EXPECT_EQ(datas.remaining, 994);
    EXPECT_EQ(pcm[6], 0x5555);
}

// The first game decodes a sound in place: the file at the end of a buffer four times its size, the PCM
// growing from the start towards it.
TEST_F(Adpcm, DecodingInPlaceGivesTheSameSamples) {
    for (int channels : {1, 2}) {
        const auto file = apc_test::Encode(apc_test::Sine(22050, channels, 4001, 300, 12000));
        const auto expected = apc_test::DecodeAll(file);
        std::vector<std::uint8_t> buffer(file.size() * 4 + 1024);
        // Writing must not overtake reading. One data byte becomes four bytes of PCM, so after n
        // bytes the output ends at 4n, while the next read is beyond 3 * size + 1024 + n; as n is
        // less than the file size, the output stays behind. It does run over bytes already read:
        // with a 32-byte header the mono file starts at 3 * 2033 + 1024 = 7123, and its PCM is
        // 8002 bytes long.
        const std::size_t at = file.size() * 3 + 1024;
        std::copy(file.begin(), file.end(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
        int size, rate, stereo;
        // The size has to be read before decoding, because the PCM may overwrite the header.
        ASSERT_EQ(Adpcm_GetPcmSize(buffer.data() + at, file.size(), &size, &rate, &stereo), ADPCM_OK);
        ASSERT_EQ(Adpcm_DecodeBuffer(buffer.data() + at, file.size(), buffer.data(),
                                     static_cast<std::size_t>(size)),
                  ADPCM_OK);
        std::vector<std::int16_t> pcm(expected.size());
        // The buffer is an array of bytes, so the samples are copied out instead of being read
        // through a cast pointer.
        std::memcpy(pcm.data(), buffer.data(), pcm.size() * 2);
        EXPECT_EQ(pcm, expected) << channels;
    }
}

TEST_F(Adpcm, TheStoredStreamStateHasItsFixedLayout) {
    const auto file = apc_test::Encode(apc_test::Sine(22050, 1, 200, 440, 9000));
    StreamDatas datas;
    ASSERT_EQ(Adpcm_OpenStream(file.data(), file.size(), &datas), ADPCM_OK);
    std::vector<std::int16_t> first(200), resumed(200);
    std::int16_t* cursor = first.data();
    int shortfall;
    // An odd count stops the mono stream inside a byte, so the stored state must also carry the
    // phase and the saved byte.
    ASSERT_EQ(Adpcm_DecodeStream(&cursor, &datas, 77, &shortfall), ADPCM_OK);

    std::uint8_t stored[kStreamDatasSize];
    // The read position is stored as an offset from this base, not as a pointer, so that it can be
    // loaded against data at another address.
    const std::uint8_t* base = file.data() + kApcHeaderSize;
    Adpcm_StoreStreamDatas(datas, base, stored);
    // Puts a little-endian field together byte by byte, whatever the order of the host. The top
    // byte is widened to unsigned first, as shifting a set high bit into a signed int would
    // overflow.
    const auto field = [&](int offset) {
        return static_cast<std::int32_t>(stored[offset] | stored[offset + 1] << 8 | stored[offset + 2] << 16 |
                                         static_cast<std::uint32_t>(stored[offset + 3]) << 24);
    };
    EXPECT_EQ(field(0), 0);
    EXPECT_EQ(field(4), 39); // 77 codes: 38 whole bytes and the high nibble of the 39th
    EXPECT_EQ(field(8), 1);
    EXPECT_EQ(field(12), 22050);
    EXPECT_EQ(field(16), 200);
    EXPECT_EQ(field(20), 123);
    EXPECT_EQ(field(24), datas.predictor[0]);
    EXPECT_EQ(field(32), datas.stepIndex[0]);
    EXPECT_EQ(field(40), datas.step[0]);
    // Byte 38 counted from 0 is the 39th, whose low nibble is still to be decoded. The three bytes
    // around it in the stored form stay zero.
    EXPECT_EQ(stored[50], file[kApcHeaderSize + 38]);
    EXPECT_EQ(stored[48] | stored[49] | stored[51], 0);

    ASSERT_EQ(Adpcm_DecodeStream(&cursor, &datas, 123, &shortfall), ADPCM_OK);
    StreamDatas loaded;
    Adpcm_LoadStreamDatas(stored, base, file.data() + file.size(), &loaded);
    // The loaded state continues at sample 77, so the samples before it are taken from the first
    // run; then the two whole vectors can be compared.
    std::copy(first.begin(), first.begin() + 77, resumed.begin());
    cursor = resumed.data() + 77;
    ASSERT_EQ(Adpcm_DecodeStream(&cursor, &loaded, 123, &shortfall), ADPCM_OK);
    EXPECT_EQ(shortfall, 0);
    EXPECT_EQ(resumed, first);

    // A stored offset beyond the data in memory reads nothing (with no code held over in the saved byte).
    stored[4] = 0xff;
    stored[5] = 0xff;
    stored[8] = 0;
    Adpcm_LoadStreamDatas(stored, base, file.data() + file.size(), &loaded);
    cursor = resumed.data();
    ASSERT_EQ(Adpcm_DecodeStream(&cursor, &loaded, 10, &shortfall), ADPCM_OK);
    EXPECT_EQ(cursor, resumed.data());
    EXPECT_EQ(shortfall, 10);
}

} // namespace

namespace {

// What a file shows of damage: each header field outside its range, and data that does not fit the count.
TEST_F(Adpcm, DamageTheHeaderOrTheSizeShows) {
    // Sets the lowest and the highest byte of the little-endian flags field, which is enough for
    // the bits tried here; the two between keep what ApcFile wrote.
    auto withFlags = [](std::uint32_t flags) {
        auto file = ApcFile(4, 22050, 0, 0, false, {0x12, 0x34});
        file[28] = static_cast<std::uint8_t>(flags);
        file[31] = static_cast<std::uint8_t>(flags >> 24);
        return file;
    };
    // An empty text means no damage. Mono needs half a byte for each sample, rounded up, so 3
    // samples need 2 bytes; stereo needs one byte per sample pair. One byte too many is accepted,
    // two are not, and both ends of the rate range are valid. The right start value counts only in
    // stereo. Each damaged row breaks one rule alone, since the whole text is compared.
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        std::string damage;
    } cases[] = {
        {"whole, mono", ApcFile(4, 22050, 0, 0, false, {0x12, 0x34}), ""},
        {"an odd count of mono samples", ApcFile(3, 22050, -32768, 0, false, {0x12, 0x34}), ""},
        {"whole, stereo", ApcFile(2, 11025, 32767, -32768, true, {0x12, 0x34}), ""},
        {"one byte beyond the count", ApcFile(4, 22050, 0, 0, false, {0x12, 0x34, 0}), ""},
        {"the lowest rate", ApcFile(2, 1000, 0, 0, false, {0x12}), ""},
        {"the highest rate", ApcFile(2, 192000, 0, 0, false, {0x12}), ""},
        {"cut by a byte", ApcFile(4, 22050, 0, 0, false, {0x12}),
         "4 samples need 2 bytes of data, the file holds 1"},
        {"cut to its header", ApcFile(4, 22050, 0, 0, false, {}),
         "4 samples need 2 bytes of data, the file holds 0"},
        {"two bytes beyond the count", ApcFile(2, 22050, 0, 0, false, {1, 2, 3}),
         "2 samples need 1 bytes of data, the file holds 3"},
        {"a stereo flag on mono data", ApcFile(4, 22050, 0, 0, true, {0x12, 0x34}),
         "4 samples need 4 bytes of data, the file holds 2"},
        {"an unknown flag", withFlags(0x80000000u), "flags 0x80000000 hold bits other than stereo"},
        {"a start value past 16 bits", ApcFile(2, 22050, 0x10000, 0, false, {0x12}),
         "start value 65536 of channel 0 outside 16 bits"},
        {"a right start value below 16 bits", ApcFile(2, 22050, 0, -32769, true, {1, 2}),
         "start value -32769 of channel 1 outside 16 bits"},
        {"a right start value of mono is not read", ApcFile(2, 22050, 0, 1 << 30, false, {0x12}), ""},
        {"no rate", ApcFile(2, 0, 0, 0, false, {0x12}), "rate 0 Hz outside 1000 to 192000"},
        {"a rate too high", ApcFile(2, 22050 | 1 << 20, 0, 0, false, {0x12}),
         "rate 1070626 Hz outside 1000 to 192000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Adpcm_DescribeDamage(c.file.data(), c.file.size()), c.damage);
    }
}

} // namespace
