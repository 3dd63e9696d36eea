// SPDX-License-Identifier: GPL-3.0-or-later
// ZModem framing: CRC tables, escaping, the three header forms and subpackets, checked
// against known bytes (the frames below are what lrzsz sends and accepts) and against
// a scripted line on the virtual clock.

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "netcall/crc.h"
#include "netcall/zmodem_frame.h"
#include "zmodem_peer.h"

namespace lv {
namespace {

using namespace std::string_literals;
using test::RecordingScreen;
using test::ScriptLine;

// updateCrc16 takes the data in augmented form: the last 16 bits of the message are still in the
// register after the loop, and two zero bytes push them through. The CRC-32 step needs no such
// flush, but starts from CRC32_START and is inverted at the end.
TEST(Crc, CheckValuesOfTheStandardTables) {
    const std::string check = "123456789";
    std::uint16_t crc16 = 0;
    for (char c : check) {
        crc16 = updateCrc16(static_cast<std::uint8_t>(c), crc16);
    }
    crc16 = updateCrc16(0, updateCrc16(0, crc16));
    EXPECT_EQ(crc16, 0x31C3);  // CRC-16/XMODEM

    std::uint32_t crc32 = CRC32_START;
    for (char c : check) {
        crc32 = updateCrc32(static_cast<std::uint8_t>(c), crc32);
    }
    EXPECT_EQ(~crc32, 0xCBF43926u);  // CRC-32/ISO-HDLC
}

// A receiver need not cut the CRC off: it runs the CRC bytes through the same register and
// compares with a constant, 0 for CRC-16 and CRC32_RESIDUE for CRC-32.
TEST(Crc, BlockFollowedByItsCrcLeavesTheResidue) {
    const std::string block = test::randomBytes(300, 3);
    std::uint16_t crc16 = 0;
    std::uint32_t crc32 = CRC32_START;
    for (char c : block) {
        crc16 = updateCrc16(static_cast<std::uint8_t>(c), crc16);
        crc32 = updateCrc32(static_cast<std::uint8_t>(c), crc32);
    }
    std::uint16_t sent16 = updateCrc16(0, updateCrc16(0, crc16));
    // CRC-16 travels high byte first. The other order would not bring the register to 0.
    crc16 = updateCrc16(static_cast<std::uint8_t>(sent16 >> 8), crc16);
    crc16 = updateCrc16(static_cast<std::uint8_t>(sent16 & 0xFF), crc16);
    EXPECT_EQ(crc16, 0);
    // The CRC-32 goes out inverted and low byte first, with shifts of 0, 8, 16 and 24. The
    // register itself runs on uninverted, so the residue is compared without a final inversion.
    std::uint32_t sent32 = ~crc32;
    for (int i = 0; i < 4; ++i) {
        crc32 = updateCrc32(static_cast<std::uint8_t>(sent32 >> (8 * i)), crc32);
    }
    EXPECT_EQ(crc32, CRC32_RESIDUE);
}

// The block forms against the byte-wise steps, at every length around the eight-byte
// steps of CRC-32 and at odd starting offsets.
TEST(Crc, BlocksEqualTheByteWiseSteps) {
    const std::string bytes = test::randomBytes(80, 9);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // With 80 bytes, offset 3 runs through the sizes 0 to 77. Size 0 is part of the check: an
    // empty block must hand back its start value unchanged.
    for (std::size_t offset : {0, 1, 3}) {
        for (std::size_t size = 0; size + offset <= bytes.size(); ++size) {
            // Starting from 0x1D0F instead of 0 makes the result depend on the start argument, so
            // a block form that ignored it would fail here.
            std::uint16_t crc16 = 0x1D0F;
            std::uint32_t crc32 = CRC32_START;
            for (std::size_t i = offset; i < offset + size; ++i) {
                crc16 = updateCrc16(data[i], crc16);
                crc32 = updateCrc32(data[i], crc32);
            }
            SCOPED_TRACE(testing::Message() << "offset " << offset << " size " << size);
            EXPECT_EQ(crc16Block(data + offset, size, 0x1D0F), crc16);
            EXPECT_EQ(crc32Block(data + offset, size, CRC32_START), crc32);
        }
    }
    const std::string check = "123456789";
    EXPECT_EQ(
        ~crc32Block(reinterpret_cast<const std::uint8_t*>(check.data()), check.size(), CRC32_START),
        0xCBF43926u);
}

// Entry 1 of the CRC-16 table is its polynomial 0x1021, as bits are shifted out at the top. CRC-32
// works from the low end, so its polynomial 0xEDB88320 stands at index 128.
TEST(Crc, TableEntries) {
    struct Row {
        int index;
        std::uint16_t crc16;
        std::uint32_t crc32;
    };
    const Row rows[] = {
        {0, 0x0000, 0x00000000},   {1, 0x1021, 0x77073096},   {2, 0x2042, 0xEE0E612C},
        {128, 0x9188, 0xEDB88320}, {255, 0x1EF0, 0x2D02EF8D},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(crc16Table[row.index], row.crc16);
        EXPECT_EQ(crc32Table[row.index], row.crc32);
    }
}

// A transfer state on a scripted line and the virtual clock.
struct Wire {
    ScriptLine line;
    VirtualClock clock;
    RecordingScreen screen;
    // Members are built in the order of declaration and this initialiser uses the three above, so
    // z has to stay last. The empty fourth argument means that no close button is polled.
    ZmodemState z{line, clock, screen, {}};

    // Input is queued before a test can read. Without input the line is silent, which the timeout
    // tests rely on.
    explicit Wire(std::string input = {}) {
        if (!input.empty()) {
            line.queue(std::move(input));
        }
    }
};

// One known header, used in both directions: the flags are what goes into headerOut and what must
// come back in headerIn, and bytes is the whole frame with its CRC.
struct HeaderRow {
    const char* name;
    int type;
    std::uint32_t position;
    std::array<std::uint8_t, 4> flags;  // used when position is 0
    char form;                          // 'B' hex, 'A' binary, 'C' binary-32
    std::string bytes;
};

// Literals are split after an escape such as \x18 because a following B or digit would be taken as
// part of the hex number. Rows with zero bytes need the s suffix, or the string would end at the
// first of them.
const HeaderRow HEADER_ROWS[] = {
    {"zrinit_hex",
     ZRINIT,
     0,
     {0, 0, 0, 0x23},
     'B',
     "**\x18"
     "B0100000023be50\r\n"},
    {"zrqinit_hex",
     ZRQINIT,
     0,
     {0, 0, 0, 0},
     'B',
     "**\x18"
     "B00000000000000\r\n"},
    {"zrpos_hex",
     ZRPOS,
     0,
     {0, 0, 0, 0},
     'B',
     "**\x18"
     "B0900000000a87c\r\n"},
    {"zfin_hex",
     ZFIN,
     0,
     {0, 0, 0, 0},
     'B',
     "**\x18"
     "B0800000000022d\r\n"},
    {"zfile_bin16",
     ZFILE,
     0,
     {0, 0, 0, 0},
     'A',
     "*\x18"
     "A\x04\x00\x00\x00\x00\x89\x06"s},
    {"zfile_bin32",
     ZFILE,
     0,
     {0, 0, 0, 0},
     'C',
     "*\x18"
     "C\x04\x00\x00\x00\x00\xdd"
     "Q\xa2"
     "3"s},
    {"zdata_bin32",
     ZDATA,
     0,
     {0, 0, 0, 0},
     'C',
     "*\x18"
     "C\x0a\x00\x00\x00\x00\xbc\xef\x92\x8c"s},
};

class HeaderForms : public ::testing::TestWithParam<HeaderRow> {};

// The four header bytes go out in array order: {0, 0, 0, 0x23} with type 01 becomes 01 00000023,
// then the CRC be50. sendBinaryHeader picks form A or C from crc32Mode, so the mode must be set
// before the call.
TEST_P(HeaderForms, SentAsKnownBytes) {
    const HeaderRow& row = GetParam();
    Wire w;
    w.z.headerOut = row.flags;
    w.z.crc32Mode = row.form == 'C';
    if (row.form == 'B') {
        sendHexHeader(w.z, row.type);
    } else {
        sendBinaryHeader(w.z, row.type);
    }
    EXPECT_EQ(w.line.written(), row.bytes);
}

// The receiver is not told the form. It sets crc32Mode from the header it finds, and that mode
// then decides how long a CRC receiveSubpacket expects.
TEST_P(HeaderForms, ReceivedBack) {
    const HeaderRow& row = GetParam();
    Wire w(row.bytes);
    EXPECT_EQ(receiveHeader(w.z), row.type);
    EXPECT_EQ(w.z.headerIn, row.flags);
    EXPECT_EQ(w.z.crc32Mode, row.form == 'C');
}

TEST_P(HeaderForms, OneDamagedByteIsNoHeader) {
    const HeaderRow& row = GetParam();
    std::string damaged = row.bytes;
    // In the hex rows index 5 is the second digit of the type, and flipping bit 0 leaves a digit
    // ('1' becomes '0', '9' becomes '8'). In the binary rows it is the second data byte, 00 to 01.
    // The frame stays well formed, so it is the CRC that has to reject it.
    damaged[5] = static_cast<char>(damaged[5] ^ 0x01);
    Wire w(damaged);
    EXPECT_EQ(receiveHeader(w.z), NO_BYTE);
    // NO_BYTE is also the result for silence and noise; huntEnd tells them apart.
    EXPECT_EQ(w.z.huntEnd, HuntEnd::Damaged);
    const char* text = row.form == 'B'   ? "Header defekt HEX"
                       : row.form == 'A' ? "Header defekt BIN"
                                         : "Header defekt 32";
    EXPECT_TRUE(w.screen.everShown(ScreenLine::Error, text));
}

// GoogleTest builds the test names from the row names, so these must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Frames, HeaderForms, ::testing::ValuesIn(HEADER_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Headers, PositionIsLittleEndianAndEscapedInBinaryForm) {
    Wire w;
    // The low byte goes first: 11 02 93 18. An escaped byte is sent as ZDLE and the byte with bit
    // 0x40 flipped, so 0x11 becomes 18 51 ('Q'), 0x93 becomes 18 D3 and 0x18 becomes 18 58 ('X'),
    // while 0x02 passes plain.
    putPosition(w.z, 0x18930211);
    EXPECT_EQ(w.z.headerOut, (std::array<std::uint8_t, 4>{0x11, 0x02, 0x93, 0x18}));
    w.z.crc32Mode = true;
    sendBinaryHeader(w.z, ZRPOS);
    // Eleven bytes are three of prefix, one of type and seven of escaped position. The CRC behind
    // them is checked by reading the header back.
    EXPECT_EQ(w.line.written().substr(0, 11),
              "*\x18"
              "C\x09\x18Q\x02\x18\xd3\x18X"s);
    Wire back(w.line.written());
    EXPECT_EQ(receiveHeader(back.z), ZRPOS);
    EXPECT_EQ(getPosition(back.z), 0x18930211u);
}

// wire is the 32-bit value from a header, reference the 64-bit position the transfer has reached,
// expected the full position rebuilt from both.
struct PositionRow {
    const char* name;
    std::uint32_t wire;
    std::uint64_t reference;
    std::uint64_t expected;
};

// A header carries 32 bits; the file position stays 64-bit and takes the value nearest
// to where the transfer is, on either side of every 4 GB boundary.
TEST(Headers, PositionsBeyondFourGigabytesDoNotWrap) {
    constexpr std::uint64_t G4 = std::uint64_t{1} << 32;
    // For just_past_4g the candidates are 0x100 and G4 + 0x100; the second is 0x200 from the
    // reference and wins. In the last row the nearest value would be -1, which no file position
    // can be, so the wire value stands.
    const PositionRow rows[] = {
        {"same_span", 0x1000, 0x800, 0x1000},
        {"just_past_4g", 0x100, G4 - 0x100, G4 + 0x100},
        {"just_before_4g", 0xFFFFFF00u, G4 + 0x100, G4 - 0x100},
        {"far_beyond", 5, 3 * G4 + 1, 3 * G4 + 5},
        {"near_zero_stays_non_negative", 0xFFFFFFFFu, 0, 0xFFFFFFFFu},
    };
    for (const PositionRow& row : rows) {
        EXPECT_EQ(positionNear(row.wire, row.reference), row.expected) << row.name;
    }
    Wire w;
    // putPosition keeps the low 32 bits and drops the 5 * G4. Copying headerOut to headerIn plays
    // the part of the line, and the reference brings the high part back.
    putPosition(w.z, 5 * G4 + 0x01020304);
    EXPECT_EQ(w.z.headerOut, (std::array<std::uint8_t, 4>{0x04, 0x03, 0x02, 0x01}));
    w.z.headerIn = w.z.headerOut;
    EXPECT_EQ(positionNear(getPosition(w.z), 5 * G4), 5 * G4 + 0x01020304);
}

TEST(Escaping, ExactlyTheSevenBytes) {
    std::string escaped;
    for (int b = 0; b < 256; ++b) {
        if (isEscaped(static_cast<std::uint8_t>(b))) {
            escaped += static_cast<char>(b);
        }
    }
    EXPECT_EQ(escaped, "\x10\x11\x13\x18\x90\x91\x93"s);
    std::string out;
    appendEscaped(out, 0x18);
    // 0x98 is 0x18 with the high bit set, yet it passes plain, unlike 0x90, 0x91 and 0x93. CR also
    // stays plain as long as no control escaping is asked for.
    appendEscaped(out, 0x98);
    appendEscaped(out, 0x0D);
    EXPECT_EQ(out, "\x18\x58\x98\x0d"s);
}

TEST(Escaping, AllBytesRoundTripInBothCrcModes) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    for (bool crc32 : {false, true}) {
        SCOPED_TRACE(crc32);
        Wire out;
        out.z.crc32Mode = crc32;
        out.z.frameEnd = ZCRCG;
        sendSubpacket(out.z, all);
        Wire in(out.line.written());
        // A subpacket does not say which CRC it carries. In a transfer the header before it
        // settles that; here the reading side must be given the same mode by hand.
        in.z.crc32Mode = crc32;
        receiveSubpacket(in.z);
        EXPECT_TRUE(in.z.subpacketOk);
        EXPECT_EQ(in.z.frameEnd, ZCRCG);
        EXPECT_EQ(std::string(in.z.subpacketBuffer.data(), in.z.subpacketLength), all);
    }
}

// The control characters a line that asks for them gets escaped, besides the fixed set.
TEST(Escaping, ControlCharactersWhereTheLineAsks) {
    struct Row {
        const char* name;
        std::uint8_t escape;
        std::string extra;  // escaped beyond the fixed seven
    };
    // c0 is 0x00 to 0x1F and c1 is 0x80 to 0x9F. They overlap the fixed seven, which does no harm
    // as the expected set is a union.
    std::string c0;
    std::string c1;
    for (int b = 0; b < 0x20; ++b) {
        c0 += static_cast<char>(b);
        c1 += static_cast<char>(b | 0x80);
    }
    const Row rows[] = {
        {"escctl", ESCCTL, c0 + c1},
        {"esc8", ESC8, c1},
        {"both", ESCCTL | ESC8, c0 + c1},
    };
    const std::string fixed = "\x10\x11\x13\x18\x90\x91\x93"s;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string escaped;
        std::string expected;
        for (int b = 0; b < 256; ++b) {
            auto c = static_cast<char>(b);
            if (isEscaped(static_cast<std::uint8_t>(b), row.escape)) {
                escaped += c;
            }
            if (fixed.find(c) != std::string::npos || row.extra.find(c) != std::string::npos) {
                expected += c;
            }
        }
        EXPECT_EQ(escaped, expected);
    }
    // A binary header's type byte and data bytes (ZRPOS 0x0D) go escaped, too.
    Wire out;
    // The type 0x09 now goes out as 18 49 and the position byte 0x0D as 18 4D. Without ESCCTL the
    // type goes plain, as in the little-endian test above.
    out.z.escape = ESCCTL;
    putPosition(out.z, 0x0D);
    sendBinaryHeader(out.z, ZRPOS);
    EXPECT_EQ(out.line.written().substr(0, 7),
              "*\x18"
              "A\x18\x49\x18\x4d"s);
}

// Every byte value at every place of an eight-byte step of the escaper, between plain
// bytes, with each set of control characters a line may ask for: the subpacket's data
// part is what appendEscaped makes byte by byte.
TEST(Escaping, EveryByteAtEveryPlaceOfAStep) {
    const std::uint8_t both = ESCCTL | ESC8;
    for (std::uint8_t escape : {std::uint8_t{0}, ESCCTL, ESC8, both}) {
        for (int b = 0; b < 256; ++b) {
            for (std::size_t place = 0; place < 8; ++place) {
                // Nineteen bytes make two whole steps of eight and a rest of three. The byte under
                // test sits at the same place in both steps, so the second also shows that the
                // first left the output in order.
                std::string data(19, 'x');
                data[place] = static_cast<char>(b);
                data[place + 8] = static_cast<char>(b);
                std::string expected;
                for (char c : data) {
                    appendEscaped(expected, static_cast<std::uint8_t>(c), escape);
                }
                Wire out;
                out.z.escape = escape;
                out.z.frameEnd = ZCRCE;
                sendSubpacket(out.z, data);
                ASSERT_EQ(out.line.written().substr(0, expected.size()), expected)
                    << "escape " << int{escape} << " byte " << b << " place " << place;
                // The frame end must follow directly. This catches surplus data bytes, which the
                // prefix comparison alone would let through.
                ASSERT_EQ(out.line.written().substr(expected.size(), 2), "\x18h"s);
            }
        }
    }
}

// The result is an int because it may be more than a byte: a frame end is returned as
// FRAME_END_BASE plus its letter, so that it cannot be mistaken for the same letter as data.
struct ZdleRow {
    const char* name;
    std::string input;
    int expected;
};

// ZDLE and CAN are the same byte, 0x18. Further ones after the first are read over, so three and
// an X still give 0x18, while the run of six cancels. 'l' and 'm' get no special meaning: 0x6C
// with bit 0x40 flipped is 0x2C.
const ZdleRow ZDLE_ROWS[] = {
    {"plain", "A", 'A'},
    {"escaped_zdle", "\x18X", 0x18},
    {"escaped_high_xon", "\x18\xd1", 0x91},
    {"zrub0_is_xored", "\x18l", 0x2C},
    {"zrub1_is_xored", "\x18m", 0x2D},
    {"frame_end_g", "\x18i", FRAME_END_BASE + 'i'},
    {"frame_end_w", "\x18k", FRAME_END_BASE + 'k'},
    {"five_can", "\x18\x18\x18\x18\x18\x18", ZDLE_CANCEL},
    {"cans_read_over", "\x18\x18\x18X", 0x18},
    {"nothing", "", NO_BYTE},
    {"zdle_then_nothing", "\x18", NO_BYTE},
};

class ZdleDecoding : public ::testing::TestWithParam<ZdleRow> {};

TEST_P(ZdleDecoding, Decodes) {
    Wire w(GetParam().input);
    EXPECT_EQ(readZdleByte(w.z, 1000), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Frames, ZdleDecoding, ::testing::ValuesIn(ZDLE_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

// The first call returns with the XON still unread. The next hunt must pass over it as garbage and
// not report a damaged header.
TEST(Hunt, XonAfterAHexHeaderIsSkippedByTheNextHunt) {
    Wire w(
        "**\x18"
        "B0100000023be50\r\n\x11"
        "**\x18"
        "B0800000000022d\r\n");
    EXPECT_EQ(receiveHeader(w.z), ZRINIT);
    EXPECT_EQ(receiveHeader(w.z), ZFIN);
}

TEST(Hunt, FiveCansAbort) {
    Wire w("\x18\x18\x18\x18\x18");
    EXPECT_EQ(receiveHeader(w.z), NO_BYTE);
    // The return value is NO_BYTE as for silence, so a caller has to look at transferAborted to
    // know that the peer cancelled.
    EXPECT_TRUE(w.z.transferAborted);
    EXPECT_TRUE(w.screen.everShown(ScreenLine::Status, "Userabbruch (Head)"));
}

TEST(Hunt, SilenceEndsAfterFourSeconds) {
    Wire w;
    std::int64_t start = w.clock.nowMs();
    EXPECT_EQ(receiveHeader(w.z), NO_BYTE);
    EXPECT_EQ(w.z.huntEnd, HuntEnd::Silence);
    // The upper bound leaves 100 ms for the steps in which the wait polls the clock.
    EXPECT_GE(w.clock.nowMs() - start, HUNT_SILENCE_MS);
    EXPECT_LT(w.clock.nowMs() - start, HUNT_SILENCE_MS + 100);
}

TEST(Hunt, GivesUpAfterTheGarbageLimit) {
    const std::string header =
        "**\x18"
        "B0800000000022d\r\n";
    struct Row {
        std::size_t garbage;
        int expected;
    };
    // Ten bytes on either side of the limit keep the test independent of the exact byte at which
    // the hunt gives up.
    for (Row row :
         {Row{HEADER_GARBAGE_LIMIT - 10, ZFIN}, Row{HEADER_GARBAGE_LIMIT + 10, NO_BYTE}}) {
        SCOPED_TRACE(row.garbage);
        Wire w(std::string(row.garbage, 'x') + header);
        EXPECT_EQ(receiveHeader(w.z), row.expected);
        if (row.expected == NO_BYTE) {
            EXPECT_EQ(w.z.huntEnd, HuntEnd::Noise);
            // Giving up never eats the next header.
            EXPECT_EQ(receiveHeader(w.z), ZFIN);
        }
    }
}

// A pad may begin a header, so a run of them could keep a hunt going. Ending with Noise and not
// Silence shows that the pads count as garbage.
TEST(Hunt, EndlessPadsEndTheHunt) {
    Wire w(std::string(5000, '*'));
    EXPECT_EQ(receiveHeader(w.z), NO_BYTE);
    EXPECT_EQ(w.z.huntEnd, HuntEnd::Noise);
}

// Subpackets as sz sends them: a ZFILE information block with CRC-16 and with CRC-32.
TEST(Subpackets, KnownFromLrzsz) {
    // Each row is checked in both directions. The bytes are the data, ZDLE 'k' for ZCRCW and the
    // CRC, two or four bytes long; sendSubpacket adds nothing behind the CRC.
    struct Row {
        bool crc32;
        std::string bytes;
        std::string data;
    };
    const Row rows[] = {
        {false,
         "zf.txt\x00"
         "3 15312520431 100644 0 1 3\x00\x18k$\xba"s,
         "zf.txt\x00"
         "3 15312520431 100644 0 1 3\x00"s},
        {true,
         "a.bin\x00"
         "100 15312512417 100644 0 1 100\x00\x18k\x12[w\xfa"s,
         "a.bin\x00"
         "100 15312512417 100644 0 1 100\x00"s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.crc32);
        Wire w(row.bytes);
        w.z.crc32Mode = row.crc32;
        receiveSubpacket(w.z);
        EXPECT_TRUE(w.z.subpacketOk);
        EXPECT_EQ(w.z.frameEnd, ZCRCW);
        EXPECT_EQ(std::string(w.z.subpacketBuffer.data(), w.z.subpacketLength), row.data);

        Wire out;
        out.z.crc32Mode = row.crc32;
        out.z.frameEnd = ZCRCW;
        sendSubpacket(out.z, row.data);
        EXPECT_EQ(out.line.written(), row.bytes);
    }
}

// A line that hands over at most `chunk` bytes per read, so that escapes, frame ends
// and CRCs fall across the ends of reads.
class ChunkedLine final : public Line {
  public:
    ChunkedLine(ScriptLine& script, int chunk) : script_(script), chunk_(chunk) {}
    bool write(std::string_view bytes) override { return script_.write(bytes); }
    // A chunk must be at least 1, since with 0 no byte would ever be handed over.
    int read(char* buffer, int max) override { return script_.read(buffer, std::min(max, chunk_)); }
    bool carrier() override { return script_.carrier(); }

  private:
    ScriptLine& script_;
    int chunk_;
};

// One subpacket's bytes on a ChunkedLine, read with CRC-32.
struct ChunkedWire {
    ScriptLine script;
    ChunkedLine line;
    VirtualClock clock;
    RecordingScreen screen;
    ZmodemState z{line, clock, screen, {}};

    // The mode is set and the bytes are queued before the read, which happens here in the
    // constructor; tests then just look at z.
    ChunkedWire(std::string bytes, int chunk) : line(script, chunk) {
        script.queue(std::move(bytes));
        z.crc32Mode = true;
        receiveSubpacket(z);
    }
};

// Every byte value, escaped as a line that escapes all control characters has it, comes
// out whole wherever the reads cut the subpacket; escaped bytes beyond the buffer make
// it bad without writing past it, and ZDLE CAN still cancels.
TEST(Subpackets, DecodedWhereverTheReadsEnd) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    const std::string data = all + all + all;
    Wire out;
    out.z.crc32Mode = true;
    out.z.escape = ESCCTL | ESC8;
    out.z.frameEnd = ZCRCQ;
    sendSubpacket(out.z, data);
    // One byte more than the buffer holds, each escaped to two on the wire, so the overflow
    // happens in the decoding of an escape and not in the copying of plain bytes.
    Wire big;
    big.z.crc32Mode = true;
    big.z.frameEnd = ZCRCG;
    sendSubpacket(big.z, std::string(SUBPACKET_BUFFER_SIZE + 1, '\x18'));
    // With chunks of 1 each escape pair is cut in two; 2, 3 and 7 move the cuts through the
    // escapes, the frame end and the CRC.
    for (int chunk : {1, 2, 3, 7, 1000, RECEIVE_BLOCK}) {
        SCOPED_TRACE(chunk);
        ChunkedWire whole(out.line.written(), chunk);
        EXPECT_TRUE(whole.z.subpacketOk);
        EXPECT_EQ(whole.z.frameEnd, ZCRCQ);
        EXPECT_TRUE(std::string(whole.z.subpacketBuffer.data(), whole.z.subpacketLength) == data);
        ChunkedWire oversized(big.line.written(), chunk);
        EXPECT_FALSE(oversized.z.subpacketOk);
        EXPECT_LE(oversized.z.subpacketLength, SUBPACKET_BUFFER_SIZE);
        ChunkedWire cancelled("a\x18\x4d\x18\x18"s, chunk);
        EXPECT_FALSE(cancelled.z.subpacketOk);
        EXPECT_TRUE(cancelled.z.transferAborted);
    }
}

// One CRC byte arrives, so one or three are missing. The upper bound of two waits means that the
// first missing bytes end the read; three full waits for CRC-32 would fail.
TEST(Subpackets, MissingCrcEndsBadAfterTheOneSecondWaits) {
    for (bool crc32 : {false, true}) {
        SCOPED_TRACE(crc32);
        Wire w("data\x18i\x01"s);
        w.z.crc32Mode = crc32;
        std::int64_t start = w.clock.nowMs();
        receiveSubpacket(w.z);
        EXPECT_FALSE(w.z.subpacketOk);
        EXPECT_GE(w.clock.nowMs() - start, SUBPACKET_ESCAPE_MS);
        EXPECT_LE(w.clock.nowMs() - start, 2 * SUBPACKET_ESCAPE_MS + 100);
    }
}

TEST(Subpackets, OversizedIsBadAndStaysInItsBuffer) {
    // Plain bytes this time, 500 too many, followed by a complete frame end with four CRC bytes,
    // so the read ends without a timeout.
    Wire w(std::string(SUBPACKET_BUFFER_SIZE + 500, 'x') + "\x18i\x00\x00\x00\x00"s);
    w.z.crc32Mode = true;
    receiveSubpacket(w.z);
    EXPECT_FALSE(w.z.subpacketOk);
    EXPECT_LE(w.z.subpacketLength, SUBPACKET_BUFFER_SIZE);
}

// Inside a subpacket two 0x18 bytes are enough to cancel, whereas readZdleByte reads over a second
// and third one.
TEST(Subpackets, ZdleCanCancels) {
    Wire w("abc\x18\x18"s);
    receiveSubpacket(w.z);
    EXPECT_FALSE(w.z.subpacketOk);
    EXPECT_TRUE(w.z.transferAborted);
    EXPECT_TRUE(w.screen.everShown(ScreenLine::Error, "Userabbruch"));
}

// Each silence shows its own message and the third ends the read. The exact list also proves that
// no CRC error is reported when no frame end came.
TEST(Subpackets, ThreeSilencesSpoilIt) {
    Wire w("abc");
    receiveSubpacket(w.z);
    EXPECT_FALSE(w.z.subpacketOk);
    EXPECT_EQ(w.screen.shown(ScreenLine::Error),
              (std::vector<std::string>{"Timeout GD1", "Timeout GD2", "Timeout GD3"}));
}

TEST(Subpackets, DamagedCrcShowsTheError) {
    Wire out;
    out.z.crc32Mode = true;
    out.z.frameEnd = ZCRCE;
    sendSubpacket(out.z, "payload");
    std::string bytes = out.line.written();
    // The 'y' of "payload" becomes a plain 'X', so length and frame end stay intact and the CRC is
    // what fails.
    bytes[2] = 'X';
    Wire w(bytes);
    w.z.crc32Mode = true;
    receiveSubpacket(w.z);
    EXPECT_FALSE(w.z.subpacketOk);
    EXPECT_TRUE(w.screen.everShown(ScreenLine::Error, "Fehler im Header"));
}

TEST(Screen, CloseButtonStopsWithSysopabbruch) {
    ScriptLine line;
    VirtualClock clock;
    RecordingScreen screen;
    int polls = 0;
    // The callback says stop at its fourth call, so the button is noticed during the wait and not
    // just at its start. It holds polls by reference, which therefore has to outlive z.
    ZmodemState z(line, clock, screen, [&] { return ++polls > 3; });
    EXPECT_EQ(readByteTimed(z, 4000), NO_BYTE);
    EXPECT_EQ(z.userAbort, 1);
    EXPECT_TRUE(screen.everShown(ScreenLine::Status, "Sysopabbruch"));
}

// Without the closed line this would be a plain timeout. The clock must not have moved at all: a
// lost carrier is noticed before the first waiting step.
TEST(Line, ClosedLineEndsAWaitAtOnce) {
    Wire w;
    w.line.closeWhenDry = true;
    std::int64_t start = w.clock.nowMs();
    EXPECT_EQ(readByteTimed(w.z, 4000), NO_BYTE);
    EXPECT_TRUE(w.z.carrierLost);
    EXPECT_TRUE(w.z.transferAborted);
    EXPECT_EQ(w.clock.nowMs(), start);
}

}  // namespace
}  // namespace lv

namespace lv {
namespace {

// How long callPause(1 s) lasts, in virtual milliseconds, on our end of a line.
std::int64_t pauseLength(int readFd, int writeFd) {
    // A socket is passed as the same descriptor twice, a pipe as its two ends. The caller still
    // closes them afterwards.
    FdLine line(readFd, writeFd);
    VirtualClock clock;
    RecordingScreen screen;
    ZmodemState z(line, clock, screen, {});
    const std::int64_t start = clock.nowMs();
    callPause(z, 1.0);
    return clock.nowMs() - start;
}

// The cases differ in what lies on the line before the pause: nothing, a byte from the peer, or
// bytes of ours that the peer has not read.
enum class PauseLine { QuietSocket, AnsweredSocket, SocketNotDrained, Pipe };

struct PauseRow {
    const char* name;
    PauseLine kind;
    std::int64_t atLeast;
    std::int64_t atMost;
};

class SocketPause : public ::testing::TestWithParam<PauseRow> {};

// On a socket the pause ends once our output has left and the peer has answered or
// stayed quiet; a socket still holding our bytes, and a line that is no socket, keep the
// whole pause.
TEST_P(SocketPause, EndsWhenItsPurposeIsMet) {
    const PauseRow& row = GetParam();
    int fds[2];
    if (row.kind == PauseLine::Pipe) {
        ASSERT_EQ(pipe(fds), 0);
    } else {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    }
    if (row.kind == PauseLine::AnsweredSocket) {
        // fds[1] is the peer's end. Its answer is waiting before the pause begins, so the pause
        // takes no time at all.
        ASSERT_EQ(write(fds[1], "*", 1), 1);
    }
    if (row.kind == PauseLine::SocketNotDrained) {
        // Nobody reads fds[1], so these six bytes stay in the socket and our output never counts
        // as having left.
        ASSERT_EQ(write(fds[0], "unread", 6), 6);
    }
    const std::int64_t length =
        row.kind == PauseLine::Pipe ? pauseLength(fds[0], fds[1]) : pauseLength(fds[0], fds[0]);
    EXPECT_GE(length, row.atLeast);
    EXPECT_LE(length, row.atMost);
    close(fds[0]);
    close(fds[1]);
}

// The quiet row allows one poll slice more, as silence is noticed in steps. The full pause is
// exact: callPause takes 1.0 seconds, the rows count 1000 milliseconds.
const PauseRow PAUSE_ROWS[] = {
    {"quiet_socket", PauseLine::QuietSocket, SOCKET_QUIET_MS, SOCKET_QUIET_MS + POLL_SLICE_MS},
    {"answered_socket", PauseLine::AnsweredSocket, 0, 0},
    {"socket_not_drained", PauseLine::SocketNotDrained, 1000, 1000},
    {"pipe", PauseLine::Pipe, 1000, 1000},
};

INSTANTIATE_TEST_SUITE_P(Pause, SocketPause, ::testing::ValuesIn(PAUSE_ROWS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lv
