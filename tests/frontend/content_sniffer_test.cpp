// Content sniffing: one row per signature, the 17-tag HTML rule, and text that must not match.
#include "frontend/content_sniffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace velmora {
namespace {

using namespace std::string_literals;

// `head` followed by zeros up to `size` bytes.
std::string padded(std::string head, std::size_t size = 64) {
  // Only ever lengthens: a head already at or beyond the size comes back whole. Heads that contain
  // NULs must be passed as ""s literals, since a plain literal would end at its first NUL.
  if (head.size() < size) {
    head.resize(size, '\0');
  }
  return head;
}

// Zeros with the magic written at the given offset. The buffer grows when the magic would not fit,
// so the replacement always lies inside it: 8 bytes at 257 end at 265, within the default 512.
std::string at(std::size_t offset, const std::string& magic, std::size_t size = 512) {
  std::string bytes(std::max(size, offset + magic.size()), '\0');
  bytes.replace(offset, magic.size(), magic);
  return bytes;
}

// An Ogg page whose first packet starts with `codec_header` (at offset 28).
std::string ogg(const std::string& codec_header) {
  // The codec name starts after a 27-byte page header and a one-byte segment table, 27 + 1 = 28.
  // Only the "OggS" mark is then filled in, and the rest of the header stays zero.
  std::string bytes = at(28, codec_header, 128);
  bytes.replace(0, 4, "OggS");
  return bytes;
}

// Low byte first: 0x1234 gives 34 12. Bits above the lowest 16 are dropped, so a longer name or a
// larger value would be cut silently.
std::string u16le(unsigned value) {
  return {static_cast<char>(value & 0xff), static_cast<char>(value >> 8 & 0xff)};
}

// The low half goes first, each half itself little-endian: 0x12345678 gives 78 56 34 12.
std::string u32le(std::uint32_t value) { return u16le(value & 0xffff) + u16le(value >> 16); }

// A ZIP local file header with its name and stored data.
std::string zip_entry(const std::string& name, const std::string& data) {
  // The fixed part is 30 bytes, so the name starts at offset 30 and the data right after it. Both
  // sizes are the same because the data is stored uncompressed, and together with the name length
  // they tell a reader where the next entry begins. The checksum stays zero. For "readme.txt" and
  // "hello" the entry is 30 + 10 + 5 = 45 bytes.
  return "PK\x03\x04"s + u16le(20) + u16le(0) + u16le(0) + u16le(0) + u16le(0) + u32le(0) +
         u32le(static_cast<std::uint32_t>(data.size())) +
         u32le(static_cast<std::uint32_t>(data.size())) +
         u16le(static_cast<unsigned>(name.size())) + u16le(0) + name + data;
}

// A file type box: a big-endian size of 0x20, "ftyp", the main brand at offset 8, a zero minor
// version, and the same brand again as a compatible one at offset 16. The brand must be exactly
// four characters, hence the trailing spaces in "M4A " and "qt  ".
std::string iso_media(const std::string& brand) {
  return padded("\0\0\0\x20"s + "ftyp" + brand + "\0\0\0\0"s + brand);
}

// "MZ" alone does not make an executable. The four bytes at 0x3C hold the little-endian offset of
// the second mark, here 0x80, and "PE" with two NULs stands there. The 256 bytes leave room for
// both.
std::string portable_executable() {
  std::string bytes = padded("MZ", 256);
  bytes.replace(0x3C, 4, u32le(0x80));
  bytes.replace(0x80, 4, "PE\0\0"s);
  return bytes;
}

// One row of the tables below: the file's opening bytes and the type expected for them.
struct SniffCase {
  const char* name;
  std::string bytes;
  std::string_view type;  // empty: nothing sniffed
};

// Lets GoogleTest print a failing row by name; the bytes are binary and would be unreadable in the
// output.
std::ostream& operator<<(std::ostream& out, const SniffCase& c) { return out << c.name; }

// Shared by all the tables below. Each instantiation needs a prefix of its own, as the prefix
// keeps their test names apart.
class Sniff : public testing::TestWithParam<SniffCase> {};

TEST_P(Sniff, GivesTheSignaturesType) {
  const std::optional<std::string_view> type = sniff_content_type(GetParam().bytes);
  // An empty type stands for no result at all, so the sniffer must return nullopt there and not an
  // empty string.
  if (GetParam().type.empty()) {
    EXPECT_EQ(type, std::nullopt);
  } else {
    EXPECT_EQ(type, GetParam().type);
  }
}

// Several rows share a container and differ further in. RIFF is settled by the four bytes at
// offset 8, which is WEBP here but WAVE and AVI in later tables, and "ftyp" files by their brand.
// The icon row has an image count of 1 after 00 00 01 00; the same opening with a count of 0
// appears in the Text table and must give nothing.
INSTANTIATE_TEST_SUITE_P(
    Images, Sniff,
    testing::Values(SniffCase{"Png", padded("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"s), "image/png"},
                    SniffCase{"Jpeg", padded("\xFF\xD8\xFF\xE0\0\x10JFIF"s), "image/jpeg"},
                    SniffCase{"Gif87", padded("GIF87a"), "image/gif"},
                    SniffCase{"Gif89", padded("GIF89a"), "image/gif"},
                    SniffCase{"Webp", padded("RIFF\x24\0\0\0WEBPVP8 "s), "image/webp"},
                    SniffCase{"Bmp", padded("BM\x46\0\0\0\0\0\0\0\x36\0\0\0"s), "image/bmp"},
                    SniffCase{"Ico", padded("\0\0\1\0\1\0\x10\x10"s), "image/vnd.microsoft.icon"},
                    SniffCase{"TiffLittleEndian", padded("II*\0\x08\0\0\0"s), "image/tiff"},
                    SniffCase{"TiffBigEndian", padded("MM\0*\0\0\0\x08"s), "image/tiff"},
                    SniffCase{"Psd", padded("8BPS\0\1"s), "image/vnd.adobe.photoshop"},
                    SniffCase{"Avif", iso_media("avif"), "image/avif"},
                    SniffCase{"Heic", iso_media("heic"), "image/heif"},
                    SniffCase{"JpegXlCodestream", padded("\xFF\x0A\xFA"s), "image/jxl"},
                    SniffCase{"JpegXlContainer", padded("\0\0\0\x0CJXL \r\n\x87\n"s), "image/jxl"},
                    SniffCase{"Jpeg2000", padded("\0\0\0\x0CjP  \r\n\x87\n"s), "image/jp2"}),
    test::CaseName());

// MP3 and AAC frames both start with 0xFF and a second byte of 0xF-something. The two layer bits,
// mask 0x06, tell them apart: 0xFB, 0xF3 and 0xF2 leave 0x02 and are MP3, while 0xF1 and 0xF9
// leave 0 and are AAC. The AIFF and AIFC literals are split after \x24 because the following A
// would otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Audio, Sniff,
    testing::Values(SniffCase{"Mp3WithId3", padded("ID3\x04\0\0"s), "audio/mpeg"},
                    SniffCase{"Mp3FrameMpeg1", padded("\xFF\xFB\x90\x64"s), "audio/mpeg"},
                    SniffCase{"Mp3FrameMpeg2", padded("\xFF\xF3\x90\x64"s), "audio/mpeg"},
                    SniffCase{"Mp3FrameMpeg25", padded("\xFF\xF2\x90\x64"s), "audio/mpeg"},
                    SniffCase{"AacAdtsMpeg4", padded("\xFF\xF1\x50\x80"s), "audio/aac"},
                    SniffCase{"AacAdtsMpeg2", padded("\xFF\xF9\x50\x80"s), "audio/aac"},
                    SniffCase{"OggVorbis", ogg("\x01vorbis"), "audio/ogg"},
                    SniffCase{"OggOpus", ogg("OpusHead"), "audio/opus"},
                    SniffCase{"Flac", padded("fLaC\0\0\0\x22"s), "audio/x-flac"},
                    SniffCase{"Wav", padded("RIFF\x24\0\0\0WAVEfmt "s), "audio/wav"},
                    SniffCase{"Aiff",
                              padded("FORM\0\0\0\x24"
                                     "AIFF"s),
                              "audio/aiff"},
                    SniffCase{"Aifc",
                              padded("FORM\0\0\0\x24"
                                     "AIFC"s),
                              "audio/aiff"},
                    SniffCase{"Midi", padded("MThd\0\0\0\x06"s), "audio/midi"},
                    SniffCase{"Amr", padded("#!AMR\n"), "audio/amr"},
                    SniffCase{"M4a", iso_media("M4A "), "audio/mp4"}),
    test::CaseName());

// WebM and Matroska share the mark 1A 45 DF A3 and differ in the document type, which follows 42
// 82 and a length byte: 0x84 for the 4 letters of "webm", 0x88 for the 8 of "matroska". The MPEG
// rows begin 00 00 01 like an icon, so the fourth byte decides, BA or B3 against 00. For Ogg it is
// the codec header that makes this row video and not audio.
INSTANTIATE_TEST_SUITE_P(
    Video, Sniff,
    testing::Values(
        SniffCase{"Mp4Isom", iso_media("isom"), "video/mp4"},
        SniffCase{"Mp4Mp42", iso_media("mp42"), "video/mp4"},
        SniffCase{"M4v", iso_media("M4V "), "video/x-m4v"},
        SniffCase{"QuickTime", iso_media("qt  "), "video/quicktime"},
        SniffCase{"ThreeGpp", iso_media("3gp5"), "video/3gpp"},
        SniffCase{"Webm", padded("\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x84webm"s),
                  "video/webm"},
        SniffCase{"Matroska", padded("\x1A\x45\xDF\xA3\xA3\x42\x86\x81\x01\x42\x82\x88matroska"s),
                  "video/x-matroska"},
        SniffCase{"Avi",
                  padded("RIFF\x24\0\0\0"
                         "AVI LIST"s),
                  "video/x-msvideo"},
        SniffCase{"Flv", padded("FLV\x01\x05"s), "video/x-flv"},
        SniffCase{"MpegProgramStream", padded("\0\0\1\xBA\x44"s), "video/mpeg"},
        SniffCase{"MpegVideo", padded("\0\0\1\xB3\x14"s), "video/mpeg"},
        SniffCase{"Asf", padded("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9"s), "video/x-ms-asf"},
        SniffCase{"OggTheora", ogg("\x80theora"), "video/ogg"}),
    test::CaseName());

// TrueType has no letters to go by, just the bytes 00 01 00 00, whereas the other rows carry a
// readable mark.
INSTANTIATE_TEST_SUITE_P(
    Fonts, Sniff,
    testing::Values(SniffCase{"Woff", padded("wOFF\0\1\0\0"s), "font/woff"},
                    SniffCase{"Woff2", padded("wOF2\0\1\0\0"s), "font/woff2"},
                    SniffCase{"TrueType", padded("\0\1\0\0\0\x0F\0\x80"s), "font/ttf"},
                    SniffCase{"OpenType", padded("OTTO\0\x0B\0\x80"s), "font/otf"},
                    SniffCase{"EmbeddedOpenType",
                              [] {
                                // Embedded OpenType has nothing distinctive at the start: the row
                                // sets "LP" at offset 34 and three bytes at offset 8. Two edits
                                // need statements, hence the lambda called on the spot.
                                std::string eot = at(34, "LP", 128);
                                // The s suffix matters: the middle byte is NUL, and without the
                                // suffix the replacement would be one byte long and shift "LP"
                                // away from offset 34.
                                eot.replace(8, 3, "\x02\x00\x01"s);
                                return eot;
                              }(),
                              "application/vnd.ms-fontobject"}),
    test::CaseName());

// Some marks contain others. A Debian package is an ar archive whose first member is
// debian-binary, so the longer match has to win over "!<arch>". Tar is recognised at offset 257,
// which is why it uses a 512-byte buffer. Its literal is split because \0 followed by 00 would be
// read as one octal escape, and the Xz literal because 7 would extend \xFD.
INSTANTIATE_TEST_SUITE_P(
    Archives, Sniff,
    testing::Values(SniffCase{"Zip", zip_entry("readme.txt", "hello"), "application/zip"},
                    SniffCase{"EmptyZip", padded("PK\x05\x06"s), "application/zip"},
                    SniffCase{"Gzip", padded("\x1F\x8B\x08\0"s), "application/gzip"},
                    SniffCase{"Bzip2", padded("BZh91AY&SY"), "application/x-bzip2"},
                    SniffCase{"SevenZip", padded("7z\xBC\xAF\x27\x1C\0\x04"s),
                              "application/x-7z-compressed"},
                    SniffCase{"Xz",
                              padded("\xFD"
                                     "7zXZ\0\0\x04"s),
                              "application/x-xz"},
                    SniffCase{"Rar4", padded("Rar!\x1A\x07\x00\xCF"s), "application/vnd.rar"},
                    SniffCase{"Rar5", padded("Rar!\x1A\x07\x01\x00"s), "application/vnd.rar"},
                    SniffCase{"Zstandard", padded("\x28\xB5\x2F\xFD\x04"s), "application/zstd"},
                    SniffCase{"Tar",
                              at(257,
                                 "ustar\0"
                                 "00"s),
                              "application/x-tar"},
                    SniffCase{"Cab", padded("MSCF\0\0\0\0"s), "application/vnd.ms-cab-compressed"},
                    SniffCase{"Rpm", padded("\xED\xAB\xEE\xDB\x03"s), "application/x-rpm"},
                    SniffCase{"Deb", padded("!<arch>\ndebian-binary   "),
                              "application/vnd.debian.binary-package"},
                    SniffCase{"Ar", padded("!<arch>\nlibfoo.o/       "), "application/x-archive"},
                    SniffCase{"Sqlite", padded("SQLite format 3\0"s), "application/vnd.sqlite3"}),
    test::CaseName());

// The Office and OpenDocument rows are all ZIP files, told apart by their entries. Office files
// open with the same [Content_Types].xml, so a later name decides. In the Docx row the first entry
// takes 30 + 19 + 8 = 57 bytes and the second 30 + 11 + 1 = 42, so the third starts at 99 and
// "word/" at 129. Epub and OpenDocument instead store their type as the data of a first entry
// named mimetype, and it has to be read to its end, since the OpenDocument types differ only in
// the last word.
INSTANTIATE_TEST_SUITE_P(
    Documents, Sniff,
    testing::Values(
        SniffCase{"Pdf", padded("%PDF-1.7\n"), "application/pdf"},
        SniffCase{"Rtf", padded("{\\rtf1\\ansi"), "application/rtf"},
        SniffCase{"PostScript", padded("%!PS-Adobe-3.0\n"), "application/postscript"},
        SniffCase{"OleCompoundFile", padded("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s),
                  "application/x-ole-storage"},
        SniffCase{"Docx",
                  zip_entry("[Content_Types].xml", "<Types/>") + zip_entry("_rels/.rels", "x") +
                      zip_entry("word/document.xml", "<w/>"),
                  "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        SniffCase{"Xlsx",
                  zip_entry("[Content_Types].xml", "<T/>") + zip_entry("xl/workbook.xml", ""),
                  "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        SniffCase{"Pptx",
                  zip_entry("[Content_Types].xml", "<T/>") + zip_entry("ppt/slide1.xml", ""),
                  "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        SniffCase{"Epub",
                  zip_entry("mimetype", "application/epub+zip") + zip_entry("META-INF/", ""),
                  "application/epub+zip"},
        SniffCase{"Odt", zip_entry("mimetype", "application/vnd.oasis.opendocument.text"),
                  "application/vnd.oasis.opendocument.text"},
        SniffCase{"Ods", zip_entry("mimetype", "application/vnd.oasis.opendocument.spreadsheet"),
                  "application/vnd.oasis.opendocument.spreadsheet"},
        SniffCase{"Odp", zip_entry("mimetype", "application/vnd.oasis.opendocument.presentation"),
                  "application/vnd.oasis.opendocument.presentation"}),
    test::CaseName());

// Universal Mach-O files and Java classes both open with CA FE BA BE. The next four bytes,
// big-endian, separate them: 2 is a small count of architectures, 0x34 = 52 a class file version.
// The ELF literal is split because E is a hex digit and would be taken into \x7F.
INSTANTIATE_TEST_SUITE_P(
    Executables, Sniff,
    testing::Values(
        SniffCase{"WebAssembly", padded("\0asm\1\0\0\0"s), "application/wasm"},
        SniffCase{"Elf",
                  padded("\x7F"
                         "ELF\2\1\1"s),
                  "application/x-executable"},
        SniffCase{"PortableExecutable", portable_executable(),
                  "application/vnd.microsoft.portable-executable"},
        SniffCase{"MachO64", padded("\xCF\xFA\xED\xFE\x07\0\0\x01"s), "application/x-mach-binary"},
        SniffCase{"MachO32BigEndian", padded("\xFE\xED\xFA\xCE"s), "application/x-mach-binary"},
        SniffCase{"MachOUniversal", padded("\xCA\xFE\xBA\xBE\0\0\0\x02"s),
                  "application/x-mach-binary"},
        SniffCase{"JavaClass", padded("\xCA\xFE\xBA\xBE\0\0\0\x34"s), "application/java-vm"}),
    test::CaseName());

// Mostly near misses. "BZh," has no digit for the block size. The MZ text is 34 characters padded
// with zeros, so the offset at 0x3C reads 0, where "MZ i" stands and not the PE mark. The PNG row
// has 6 of the 8 signature bytes. The last ZIP row claims a name of 0xFFFF = 65535 bytes with 5
// present: the sniffer must stay within the input and answer plain ZIP, though those bytes spell
// "word/".
INSTANTIATE_TEST_SUITE_P(
    Text, Sniff,
    testing::Values(
        SniffCase{"Xml", "<?xml version=\"1.0\"?>\n<feed/>", "text/xml"},
        SniffCase{"ShellScript", "#!/bin/sh\necho hi\n", "text/x-shellscript"},
        SniffCase{"Html", "<!doctype html>\n<html lang=\"en\">", "text/html"},
        SniffCase{"HtmlAfterWhitespace", " \t\r\n\f<html>", "text/html"},
        // Nothing of the kind: the start page's script and stylesheet must fall to their extension.
        SniffCase{"Script", "// The start page's module script\n(function () {})();\n", ""},
        SniffCase{"Stylesheet", "/* The stylesheet */\n:root { color: #0f0f0f; }\n", ""},
        SniffCase{"Json", "{\"a\": 1}", ""}, SniffCase{"PlainText", "Hello, world\n", ""},
        SniffCase{"Empty", "", ""}, SniffCase{"OnlyWhitespace", " \n\t", ""},
        SniffCase{"BzhWithoutBlockSize", "BZh, said the bee\n", ""},
        SniffCase{"BmMeansNothingInText", "BMW and Audi, in a list of cars\n", ""},
        SniffCase{"MzMeansNothingInText", padded("MZ is a postcode area in England.\n", 128), ""},
        SniffCase{"IcoLikeButNoImages", padded("\0\0\1\0\0\0"s), ""},
        SniffCase{"RiffOfAnotherKind", padded("RIFF\x24\0\0\0CDXA"s), ""},
        SniffCase{"IsoMediaOfAnotherBrand", iso_media("zzzz"), ""},
        SniffCase{"EbmlOfAnotherDocType",
                  padded("\x1A\x45\xDF\xA3\x9F\x42\x82\x84"
                         "abcd"s),
                  ""},
        SniffCase{"TruncatedPng", "\x89PNG\r\n"s, ""},
        SniffCase{"ZipWithOverlongName",
                  "PK\x03\x04"s + std::string(22, '\0') + "\xFF\xFF"s + "\0\0"s + "word/",
                  "application/zip"}),
    test::CaseName());

// The 17 tags of the HTML rule, each followed by ">" and by a space, in upper and lower case.
TEST(LooksLikeHtml, AcceptsEachOfTheSeventeenTags) {
  // Some tags are prefixes of others, such as "<B" of "<BODY" and "<BR", so a match on the letters
  // alone is not enough and the byte after the tag counts.
  const std::string tags[] = {"<!DOCTYPE HTML",
                              "<HTML",
                              "<HEAD",
                              "<SCRIPT",
                              "<IFRAME",
                              "<H1",
                              "<DIV",
                              "<FONT",
                              "<TABLE",
                              "<A",
                              "<STYLE",
                              "<TITLE",
                              "<B",
                              "<BODY",
                              "<BR",
                              "<P",
                              "<!--"};
  for (const std::string& tag : tags) {
    std::string lower = tag;
    for (char& c : lower) {
      // The cast to unsigned char comes first because tolower is undefined for negative values
      // other than EOF, which a signed char could hold.
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // For "<!--" both spellings are the same, as it has no letters, and the checks simply run
    // twice.
    for (const std::string& spelling : {tag, lower}) {
      EXPECT_TRUE(looks_like_html(spelling + ">")) << spelling;
      EXPECT_TRUE(looks_like_html(spelling + " x")) << spelling;
      // Tab, line feed, form feed, carriage return and space are the bytes skipped before a tag.
      EXPECT_TRUE(looks_like_html("\t\n\f\r " + spelling + ">")) << spelling;
      // The end of the input does not count as a terminator, so a buffer cut right after the tag
      // is not taken for HTML.
      EXPECT_FALSE(looks_like_html(spelling)) << spelling << " with nothing after it";
      // Only a space or ">" ends a tag. A tab is skipped in front of a tag but does not close one,
      // so the two sets of bytes must not be merged.
      EXPECT_FALSE(looks_like_html(spelling + "\t")) << spelling << " then a tab";
      EXPECT_FALSE(looks_like_html(spelling + "/>")) << spelling << " then a slash";
    }
  }
}

TEST(LooksLikeHtml, RejectsOtherOpenings) {
  // Each row breaks one part of the rule: a letter or a newline where the terminator belongs, a
  // tag that is not among the seventeen, or something in front that is not skipped. The vertical
  // tab and the byte order mark EF BB BF belong to the last group, although other parsers may
  // treat them as blank.
  const std::string openings[] = {
      "<htmlx>", "<!doctypehtml>", "<SPAN>",  "<a\n",  "\v<html>", "\xEF\xBB\xBF<html>",
      "x<html>", "<?xml >",        "< html>", "<!- >", "<h2>",     "<bx>",
  };
  for (const std::string& opening : openings) {
    EXPECT_FALSE(looks_like_html(opening)) << opening;
  }
  // Mixed case has to match too, which the all-upper and all-lower spellings above do not show.
  EXPECT_TRUE(looks_like_html("<!DocType html>"));
  EXPECT_TRUE(looks_like_html("<Html lang=\"en\">"));
}

}  // namespace
}  // namespace velmora
