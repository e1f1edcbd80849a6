// Content sniffing: the media type a file's leading bytes declare, by file signature.
#include "frontend/content_sniffer.hpp"

#include <array>
#include <cstdint>

namespace velmora {

namespace {

using namespace std::string_view_literals;

using Sniffed = std::optional<std::string_view>;

bool has_at(std::string_view bytes, std::size_t offset, std::string_view magic) noexcept {
  return bytes.size() >= offset + magic.size() && bytes.substr(offset, magic.size()) == magic;
}

std::uint32_t byte_at(std::string_view bytes, std::size_t i) noexcept {
  return static_cast<unsigned char>(bytes[i]);
}

std::uint32_t u16le(std::string_view bytes, std::size_t i) noexcept {
  return byte_at(bytes, i) | byte_at(bytes, i + 1) << 8;
}

std::uint32_t u16be(std::string_view bytes, std::size_t i) noexcept {
  return byte_at(bytes, i) << 8 | byte_at(bytes, i + 1);
}

std::uint32_t u32le(std::string_view bytes, std::size_t i) noexcept {
  return u16le(bytes, i) | u16le(bytes, i + 2) << 16;
}

// A signature that is a fixed byte string at a fixed offset.
struct Magic {
  std::string_view type;
  std::size_t offset;
  std::string_view bytes;
};

// Fixed signatures that no family below shares; each is long or specific enough that text files
// (scripts, stylesheets, pages) do not begin with it.
constexpr std::array kMagic{
    // Images.
    Magic{"image/png", 0, "\x89PNG\r\n\x1A\n"sv},
    Magic{"image/jpeg", 0, "\xFF\xD8\xFF"sv},
    Magic{"image/gif", 0, "GIF87a"sv},
    Magic{"image/gif", 0, "GIF89a"sv},
    Magic{"image/tiff", 0, "II*\x00"sv},
    Magic{"image/tiff", 0, "MM\x00*"sv},
    Magic{"image/vnd.adobe.photoshop", 0, "8BPS"sv},
    Magic{"image/jxl", 0, "\xFF\x0A"sv},
    Magic{"image/jxl", 0, "\x00\x00\x00\x0CJXL \r\n\x87\n"sv},
    Magic{"image/jp2", 0, "\x00\x00\x00\x0CjP  \r\n\x87\n"sv},
    // Audio.
    Magic{"audio/midi", 0, "MThd"sv},
    Magic{"audio/mpeg", 0, "ID3"sv},
    Magic{"audio/mpeg", 0, "\xFF\xFB"sv},
    Magic{"audio/mpeg", 0, "\xFF\xF3"sv},
    Magic{"audio/mpeg", 0, "\xFF\xF2"sv},
    Magic{"audio/aac", 0, "\xFF\xF1"sv},
    Magic{"audio/aac", 0, "\xFF\xF9"sv},
    Magic{"audio/x-flac", 0, "fLaC"sv},
    Magic{"audio/amr", 0, "#!AMR\n"sv},
    // Video.
    Magic{"video/x-flv", 0, "FLV\x01"sv},
    Magic{"video/mpeg", 0, "\x00\x00\x01\xBA"sv},
    Magic{"video/mpeg", 0, "\x00\x00\x01\xB3"sv},
    Magic{"video/x-ms-asf", 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv},
    // Fonts.
    Magic{"font/woff", 0, "wOFF"sv},
    Magic{"font/woff2", 0, "wOF2"sv},
    Magic{"font/ttf", 0, "\x00\x01\x00\x00\x00"sv},
    Magic{"font/otf", 0, "OTTO\x00"sv},
    // Archives and compressed data.
    Magic{"application/gzip", 0, "\x1F\x8B\x08"sv},
    Magic{"application/x-7z-compressed", 0, "7z\xBC\xAF\x27\x1C"sv},
    Magic{"application/x-xz", 0,
          "\xFD"
          "7zXZ\x00"sv},
    Magic{"application/vnd.rar", 0, "Rar!\x1A\x07\x00"sv},
    Magic{"application/vnd.rar", 0, "Rar!\x1A\x07\x01\x00"sv},
    Magic{"application/zstd", 0, "\x28\xB5\x2F\xFD"sv},
    Magic{"application/x-tar", 257, "ustar"sv},
    Magic{"application/vnd.ms-cab-compressed", 0, "MSCF\x00\x00\x00\x00"sv},
    Magic{"application/x-rpm", 0, "\xED\xAB\xEE\xDB"sv},
    Magic{"application/vnd.sqlite3", 0, "SQLite format 3\x00"sv},
    // Documents.
    Magic{"application/pdf", 0, "%PDF-"sv},
    Magic{"application/rtf", 0, "{\\rtf"sv},
    Magic{"application/postscript", 0, "%!PS"sv},
    // The compound file container of legacy Office documents and installers alike.
    Magic{"application/x-ole-storage", 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv},
    // Executables and code.
    Magic{"application/wasm", 0,
          "\x00"
          "asm"sv},
    Magic{"application/x-executable", 0,
          "\x7F"
          "ELF"sv},
    Magic{"application/x-mach-binary", 0, "\xFE\xED\xFA\xCE"sv},
    Magic{"application/x-mach-binary", 0, "\xFE\xED\xFA\xCF"sv},
    Magic{"application/x-mach-binary", 0, "\xCE\xFA\xED\xFE"sv},
    Magic{"application/x-mach-binary", 0, "\xCF\xFA\xED\xFE"sv},
    // Text kinds other than HTML.
    Magic{"text/xml", 0, "<?xml "sv},
    Magic{"text/x-shellscript", 0, "#!/"sv},
};

// ISO base media files ("ftyp" box first): the major brand tells the kind.
Sniffed sniff_iso_media(std::string_view bytes) noexcept {
  if (!has_at(bytes, 4, "ftyp") || bytes.size() < 12) {
    return std::nullopt;
  }
  struct Brand {
    std::string_view brand;
    std::string_view type;
  };
  static constexpr std::array kBrands{
      Brand{"avif", "image/avif"},      Brand{"avis", "image/avif"},  Brand{"heic", "image/heif"},
      Brand{"heix", "image/heif"},      Brand{"mif1", "image/heif"},  Brand{"msf1", "image/heif"},
      Brand{"M4A ", "audio/mp4"},       Brand{"M4B ", "audio/mp4"},   Brand{"M4V ", "video/x-m4v"},
      Brand{"qt  ", "video/quicktime"}, Brand{"3gp4", "video/3gpp"},  Brand{"3gp5", "video/3gpp"},
      Brand{"3gp6", "video/3gpp"},      Brand{"3g2a", "video/3gpp2"}, Brand{"isom", "video/mp4"},
      Brand{"iso2", "video/mp4"},       Brand{"iso4", "video/mp4"},   Brand{"iso5", "video/mp4"},
      Brand{"iso6", "video/mp4"},       Brand{"mp41", "video/mp4"},   Brand{"mp42", "video/mp4"},
      Brand{"avc1", "video/mp4"},       Brand{"dash", "video/mp4"},   Brand{"mmp4", "video/mp4"},
      Brand{"MSNV", "video/mp4"},       Brand{"NDAS", "video/mp4"},   Brand{"F4V ", "video/mp4"},
  };
  const std::string_view major = bytes.substr(8, 4);
  for (const Brand& brand : kBrands) {
    if (major == brand.brand) {
      return brand.type;
    }
  }
  return std::nullopt;
}

// RIFF containers: the form type at offset 8 tells the kind.
Sniffed sniff_riff(std::string_view bytes) noexcept {
  if (!has_at(bytes, 0, "RIFF")) {
    return std::nullopt;
  }
  if (has_at(bytes, 8, "WEBP")) {
    return "image/webp";
  }
  if (has_at(bytes, 8, "WAVE")) {
    return "audio/wav";
  }
  if (has_at(bytes, 8, "AVI ")) {
    return "video/x-msvideo";
  }
  return std::nullopt;
}

// IFF containers (AIFF audio).
Sniffed sniff_iff(std::string_view bytes) noexcept {
  if (has_at(bytes, 0, "FORM") && (has_at(bytes, 8, "AIFF") || has_at(bytes, 8, "AIFC"))) {
    return "audio/aiff";
  }
  return std::nullopt;
}

// Ogg pages: the first packet's codec header tells audio from video.
Sniffed sniff_ogg(std::string_view bytes) noexcept {
  if (!has_at(bytes, 0, "OggS")) {
    return std::nullopt;
  }
  if (has_at(bytes, 28, "OpusHead")) {
    return "audio/opus";
  }
  if (has_at(bytes, 28, "\x80theora"sv)) {
    return "video/ogg";
  }
  return "audio/ogg";
}

// EBML (Matroska and WebM): the document type sits in the header, a few bytes in.
Sniffed sniff_ebml(std::string_view bytes) noexcept {
  if (!has_at(bytes, 0, "\x1A\x45\xDF\xA3"sv)) {
    return std::nullopt;
  }
  const std::string_view header = bytes.substr(4, 60);
  if (header.find("webm") != std::string_view::npos) {
    return "video/webm";
  }
  if (header.find("matroska") != std::string_view::npos) {
    return "video/x-matroska";
  }
  return std::nullopt;
}

// ZIP archives, and the document formats built on them: EPUB and OpenDocument name themselves in
// a first, stored entry called "mimetype"; Office Open XML is told by its part folders.
Sniffed sniff_zip(std::string_view bytes) noexcept {
  if (has_at(bytes, 0, "PK\x05\x06"sv) || has_at(bytes, 0, "PK\x07\x08"sv)) {
    return "application/zip";
  }
  if (!has_at(bytes, 0, "PK\x03\x04"sv)) {
    return std::nullopt;
  }
  constexpr std::size_t kLocalHeaderSize = 30;
  constexpr std::size_t kMaxEntriesScanned = 64;
  std::size_t offset = 0;
  for (std::size_t entry = 0; entry < kMaxEntriesScanned; ++entry) {
    if (!has_at(bytes, offset, "PK\x03\x04"sv) || bytes.size() < offset + kLocalHeaderSize) {
      break;
    }
    const std::uint32_t flags = u16le(bytes, offset + 6);
    const std::uint32_t compressed_size = u32le(bytes, offset + 18);
    const std::size_t name_length = u16le(bytes, offset + 26);
    const std::size_t extra_length = u16le(bytes, offset + 28);
    const std::size_t name_offset = offset + kLocalHeaderSize;
    if (bytes.size() < name_offset + name_length) {
      break;
    }
    const std::string_view name = bytes.substr(name_offset, name_length);
    const std::size_t data_offset = name_offset + name_length + extra_length;
    if (entry == 0 && name == "mimetype" && data_offset <= bytes.size()) {
      static constexpr std::array kSelfNamed{
          "application/epub+zip"sv,
          "application/vnd.oasis.opendocument.text"sv,
          "application/vnd.oasis.opendocument.spreadsheet"sv,
          "application/vnd.oasis.opendocument.presentation"sv,
          "application/vnd.oasis.opendocument.graphics"sv,
      };
      const std::string_view data = bytes.substr(data_offset, compressed_size);
      for (const std::string_view type : kSelfNamed) {
        if (data == type) {
          return type;
        }
      }
    }
    if (name.starts_with("word/")) {
      return "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    }
    if (name.starts_with("xl/")) {
      return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    }
    if (name.starts_with("ppt/")) {
      return "application/vnd.openxmlformats-officedocument.presentationml.presentation";
    }
    // With a data descriptor the sizes follow the data, so the next header cannot be found.
    if ((flags & 0x08U) != 0 && compressed_size == 0) {
      break;
    }
    offset = data_offset + compressed_size;
  }
  return "application/zip";
}

// Unix "ar" archives, of which Debian packages are one kind.
Sniffed sniff_ar(std::string_view bytes) noexcept {
  if (!has_at(bytes, 0, "!<arch>\n")) {
    return std::nullopt;
  }
  if (has_at(bytes, 8, "debian-binary")) {
    return "application/vnd.debian.binary-package";
  }
  return "application/x-archive";
}

// bzip2: "BZh" and the block size, a digit from 1 to 9.
Sniffed sniff_bzip2(std::string_view bytes) noexcept {
  if (has_at(bytes, 0, "BZh") && bytes.size() > 3 && bytes[3] >= '1' && bytes[3] <= '9') {
    return "application/x-bzip2";
  }
  return std::nullopt;
}

// "BM" alone is too weak for text; the header's reserved fields must be zero as well.
Sniffed sniff_bmp(std::string_view bytes) noexcept {
  constexpr std::size_t kFileHeaderSize = 14;
  if (has_at(bytes, 0, "BM") && bytes.size() >= kFileHeaderSize && u32le(bytes, 6) == 0) {
    return "image/bmp";
  }
  return std::nullopt;
}

// An icon directory: reserved 0, type 1, at least one image.
Sniffed sniff_ico(std::string_view bytes) noexcept {
  if (has_at(bytes, 0, "\x00\x00\x01\x00"sv) && bytes.size() >= 6 && u16le(bytes, 4) > 0) {
    return "image/vnd.microsoft.icon";
  }
  return std::nullopt;
}

// Embedded OpenType: the magic number "LP" at offset 34 and a known version at offset 8.
Sniffed sniff_eot(std::string_view bytes) noexcept {
  if (!has_at(bytes, 34, "LP")) {
    return std::nullopt;
  }
  if (has_at(bytes, 8, "\x01\x00\x00"sv) || has_at(bytes, 8, "\x02\x00\x01"sv) ||
      has_at(bytes, 8, "\x02\x00\x02"sv)) {
    return "application/vnd.ms-fontobject";
  }
  return std::nullopt;
}

// "MZ" alone is too weak; a Windows executable also points at a "PE\0\0" header.
Sniffed sniff_pe(std::string_view bytes) noexcept {
  constexpr std::size_t kNewHeaderPointer = 0x3C;
  if (!has_at(bytes, 0, "MZ") || bytes.size() < kNewHeaderPointer + 4) {
    return std::nullopt;
  }
  if (has_at(bytes, u32le(bytes, kNewHeaderPointer), "PE\x00\x00"sv)) {
    return "application/vnd.microsoft.portable-executable";
  }
  return std::nullopt;
}

// 0xCAFEBABE opens both Java class files and universal Mach-O binaries: a class file's major
// version (45 and up) sits where a universal binary keeps its small count of architectures.
Sniffed sniff_cafebabe(std::string_view bytes) noexcept {
  constexpr std::uint32_t kFirstClassFileVersion = 45;
  if (!has_at(bytes, 0, "\xCA\xFE\xBA\xBE"sv) || bytes.size() < 8) {
    return std::nullopt;
  }
  return u16be(bytes, 6) >= kFirstClassFileVersion ? "application/java-vm"
                                                   : "application/x-mach-binary";
}

using FamilySniffer = Sniffed (*)(std::string_view) noexcept;

// Signatures that need more than a fixed byte string: containers whose kind is told further in,
// and short magic numbers checked against more of the header so that text does not match them.
// They come before the fixed signatures, so the specific kind of a container wins.
constexpr std::array<FamilySniffer, 13> kFamilies{
    sniff_iso_media, sniff_riff, sniff_iff, sniff_ogg, sniff_ebml, sniff_zip,      sniff_ar,
    sniff_bzip2,     sniff_bmp,  sniff_ico, sniff_eot, sniff_pe,   sniff_cafebabe,
};

char ascii_upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

bool looks_like_html(std::string_view bytes) noexcept {
  static constexpr std::array kTags{
      "<!DOCTYPE HTML"sv,
      "<HTML"sv,
      "<HEAD"sv,
      "<SCRIPT"sv,
      "<IFRAME"sv,
      "<H1"sv,
      "<DIV"sv,
      "<FONT"sv,
      "<TABLE"sv,
      "<A"sv,
      "<STYLE"sv,
      "<TITLE"sv,
      "<B"sv,
      "<BODY"sv,
      "<BR"sv,
      "<P"sv,
      "<!--"sv,
  };
  const std::size_t start = bytes.find_first_not_of("\t\n\f\r ");
  if (start == std::string_view::npos) {
    return false;
  }
  bytes.remove_prefix(start);
  for (const std::string_view tag : kTags) {
    if (bytes.size() <= tag.size()) {
      continue;
    }
    bool same = true;
    for (std::size_t i = 0; i < tag.size() && same; ++i) {
      same = ascii_upper(bytes[i]) == tag[i];
    }
    if (same && (bytes[tag.size()] == ' ' || bytes[tag.size()] == '>')) {
      return true;
    }
  }
  return false;
}

std::optional<std::string_view> sniff_content_type(std::string_view bytes) noexcept {
  for (const FamilySniffer sniff : kFamilies) {
    if (const Sniffed type = sniff(bytes)) {
      return type;
    }
  }
  for (const Magic& magic : kMagic) {
    if (has_at(bytes, magic.offset, magic.bytes)) {
      return magic.type;
    }
  }
  if (looks_like_html(bytes)) {
    return "text/html";
  }
  return std::nullopt;
}

}  // namespace velmora
