#include "raw/tokenizer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <boost/tokenizer.hpp>

namespace vavuriv {

std::string_view scanErrorText(ScanError e) {
  switch (e) {
    case ScanError::unknownEscape: return "unknown escape sequence";
    case ScanError::endsWithEscape: return "cannot end with escape";
    case ScanError::none: break;
  }
  return {};
}

namespace {
constexpr bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The characters that mean something to the scanner are a comma, a quote, a slash (the
// start of a comment, outside quotes) and, with escapes, a backslash: "specials". A
// block of 64 bytes of the line is turned into 64-bit masks of where they stand (bit k
// for byte k), one of all specials and one of the commas, so the scanner visits the
// specials alone and never looks at an ordinary character. Without escapes the
// backslash's place is taken by a second comma, so the search never branches on
// `escapes`.
constexpr std::size_t kBlock = 64;

// The line is copied into the field storage a segment at a time, ahead of the scan: a
// line of up to this many bytes at once, a longer one in segments that double, so
// that a line whose kept fields end early is never copied whole.
constexpr std::size_t kFirstSegment = std::size_t{1} << 16;

void copyBytesWithCommasAsNul(const char* from, char* to, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) to[k] = from[k] == ',' ? '\0' : from[k];
}

#if defined(__SSE2__)
// SSE2 (every x86-64, and i686 built with it): sixteen bytes per comparison.
class SpecialFinder {
 public:
  explicit SpecialFinder(bool escapes)
      : comma_(_mm_set1_epi8(',')),
        quote_(_mm_set1_epi8('\'')),
        notBit3_(_mm_set1_epi8(static_cast<char>(~0x08))),
        backslash_(_mm_set1_epi8(escapes ? '\\' : ',')) {}
  // Where the specials stand among the kBlock bytes at `p`: all of them, and the commas.
  void find(const char* p, std::uint64_t& specials, std::uint64_t& commas) const {
    specials = 0;
    commas = 0;
    for (std::size_t k = 0; k < kBlock; k += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
      const __m128i isComma = _mm_cmpeq_epi8(v, comma_);
      // A quote (0x27) and a slash (0x2F) differ in bit 3 alone: one comparison finds both.
      const __m128i quoteOrSlash = _mm_cmpeq_epi8(_mm_and_si128(v, notBit3_), quote_);
      const __m128i hits = _mm_or_si128(_mm_or_si128(isComma, quoteOrSlash), _mm_cmpeq_epi8(v, backslash_));
      specials |= bits(hits) << k;
      commas |= bits(isComma) << k;
    }
  }

  // Copies kChunk bytes from `from` to `to`, each comma as a NUL.
  static constexpr std::size_t kChunk = 16;
  void copyChunk(const char* from, char* to) const {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_andnot_si128(_mm_cmpeq_epi8(v, comma_), v));
  }

 private:
  static std::uint64_t bits(__m128i hits) { return static_cast<unsigned>(_mm_movemask_epi8(hits)); }
  __m128i comma_, quote_, notBit3_, backslash_;
};
#else
// Portable: eight bytes per comparison, in a 64-bit word; the same interface.
class SpecialFinder {
 public:
  explicit SpecialFinder(bool escapes)
      : comma_(everyByte(',')),
        quote_(everyByte('\'')),
        backslash_(everyByte(escapes ? '\\' : ',')) {}
  void find(const char* p, std::uint64_t& specials, std::uint64_t& commas) const {
    specials = 0;
    commas = 0;
    for (std::size_t k = 0; k < kBlock; k += 8) {
      std::uint64_t v;
      std::memcpy(&v, p + k, 8);
      if constexpr (std::endian::native == std::endian::big) v = byteSwapped(v);
      const std::uint64_t isComma = zeroBytes(v ^ comma_);
      // A quote (0x27) and a slash (0x2F) differ in bit 3 alone: one comparison finds both.
      specials |= bits(isComma | zeroBytes((v & kNotBit3) ^ quote_) | zeroBytes(v ^ backslash_)) << k;
      commas |= bits(isComma) << k;
    }
  }

  static constexpr std::size_t kChunk = 8;
  void copyChunk(const char* from, char* to) const {
    std::uint64_t v;
    std::memcpy(&v, from, 8);
    v &= ~((zeroBytes(v ^ comma_) >> 7) * 0xFF);  // each comma byte's 0x80 made 0xFF
    std::memcpy(to, &v, 8);
  }

 private:
  // The high bits of the eight bytes of `hits` as the eight low bits: moved down to bit
  // 8j for byte j, the product gathers bit 8j into bit 56 + j without carries.
  static constexpr std::uint64_t bits(std::uint64_t hits) { return ((hits >> 7) * 0x0102040810204080u) >> 56; }
  static constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  static constexpr std::uint64_t everyByte(char c) { return 0x0101010101010101u * static_cast<unsigned char>(c); }
  // The high bit of each byte of x that is zero, and no other bit: a byte's low seven
  // bits plus 0x7F reach its high bit unless they are all zero, and never carry into
  // the next byte.
  static constexpr std::uint64_t zeroBytes(std::uint64_t x) { return ~(((x & kLow7) + kLow7) | x | kLow7); }
  // The word with its bytes in reverse order, so that byte j of memory is byte j of the value.
  static constexpr std::uint64_t byteSwapped(std::uint64_t x) {
    std::uint64_t y = 0;
    for (int j = 0; j < 8; ++j) y = (y << 8) | ((x >> (8 * j)) & 0xFF);
    return y;
  }
  static constexpr std::uint64_t kNotBit3 = 0xF7F7F7F7F7F7F7F7u;  // every byte without bit 3
  std::uint64_t comma_, quote_, backslash_;
};
#endif

// Copies n bytes from `from` to `to` (which do not overlap), each comma as a NUL, a
// chunk of the finder's width at a time.
void copyWithCommasAsNul(const SpecialFinder& finder, const char* from, char* to, std::size_t n) {
  constexpr std::size_t chunk = SpecialFinder::kChunk;
  if (n < chunk) {
    copyBytesWithCommasAsNul(from, to, n);
    return;
  }
  std::size_t k = 0;
  for (; k + chunk <= n; k += chunk) finder.copyChunk(from + k, to + k);
  if (k < n) finder.copyChunk(from + n - chunk, to + n - chunk);  // again over some bytes: the same result
}
}  // namespace

std::string_view FieldList::text(std::size_t k) const {
  const Field& f = fields_[k];
  const char* const t = storage_.data() + f.begin;
  // Trim blanks and tabs before the first quote and, unless the field ends inside an
  // open quote, after the last one; without quotes, around the whole field.
  const std::size_t leadLimit = f.firstQuote == kNoQuote ? f.length : f.firstQuote;
  std::size_t a = 0;
  while (a < leadLimit && isBlankOrTab(t[a])) ++a;
  std::size_t e = f.length;
  if (!f.endsInQuotes) {
    const std::size_t trailLimit = std::max<std::size_t>(a, f.firstQuote == kNoQuote ? a : f.lastQuote);
    while (e > trailLimit && isBlankOrTab(t[e - 1])) --e;
  }
  return {t + a, e - a};
}

namespace {
// The masks of the bytes [block, min(block + kBlock, n)) of the line, bit 0 for byte
// `block`.
inline void blockMasks(const SpecialFinder& finder, const char* src, std::size_t n, std::size_t block,
                       std::uint64_t& specials, std::uint64_t& commas) {
  if (n - block >= kBlock) {
    finder.find(src + block, specials, commas);
  } else if (n >= kBlock) {
    // The last, partial, block: the line's last kBlock bytes, shifted so that bit 0
    // stands for the block's first byte.
    finder.find(src + n - kBlock, specials, commas);
    specials >>= kBlock - (n - block);
    commas >>= kBlock - (n - block);
  } else {
    // A line shorter than a block, padded with zeros (no special) to a whole one.
    char padded[kBlock] = {};
    std::memcpy(padded, src + block, n - block);
    finder.find(padded, specials, commas);
  }
}

// The rest of a line from `from`, outside quotes, past the fields that are kept: only
// checked, with the same rules, for a malformed escape before the line's comment.
ScanError checkRest(const SpecialFinder& finder, const char* src, std::size_t n, std::size_t from, bool escapes) {
  bool inQuotes = false;
  std::size_t next = from;  // the characters before it have been dealt with
  for (std::size_t block = from; block < n; block += kBlock) {
    std::uint64_t specials;
    std::uint64_t commas;
    blockMasks(finder, src, n, block, specials, commas);
    specials &= ~commas;
    while (specials != 0) {
      const std::size_t p = block + static_cast<std::size_t>(std::countr_zero(specials));
      specials &= specials - 1;
      if (p < next) continue;  // the character an escape took
      const char c = src[p];
      if (c == '\'') {
        inQuotes = !inQuotes;
      } else if (c == '/') {
        if (!inQuotes) return ScanError::none;
      } else if (escapes) {  // a backslash
        if (p + 1 == n) return ScanError::endsWithEscape;
        const char e = src[p + 1];
        if (e != 'n' && e != '\'' && e != ',' && e != '\\') return ScanError::unknownEscape;
        next = p + 2;
      }
    }
  }
  return ScanError::none;
}
}  // namespace

ScanError scanFields(std::string_view line, FieldList& out, bool escapes, std::size_t keep) {
  out.size_ = 0;
  out.more_ = false;
  out.escaped_ = !escapes;  // without escapes, a text may hold any backslash
  const std::size_t n = line.size();
  if (n == 0) return ScanError::none;
  if (keep == 0) keep = 1;
  // The line is copied, every comma as a NUL, and each field is compacted in place:
  // removing quotes and escape backslashes only ever moves characters to the left, so
  // the write position never passes the read position, and a field's terminating NUL
  // can take the place of the comma that ended it. Fields need not be contiguous: each
  // starts where its text starts in the line. Characters are always read from the line
  // itself, so a field without quotes or escapes is ready as copied, its NUL already in
  // place; a comma that is part of a field is written back. The copy runs ahead of the
  // scan by segments (kFirstSegment), and stops with the last field kept. The storage
  // only grows, so lines of varying length fill nothing; room for a long line is
  // reserved, not filled, so only what is copied is touched.
  std::string& s = out.storage_;
  if (s.capacity() < n + 1) {
    s.clear();
    s.reserve(n + 1);
  }
  std::size_t copied = std::min(n, kFirstSegment);
  if (s.size() < copied + 1) s.resize(copied + 1);
  char* const b = s.data();
  const char* const src = line.data();
  const SpecialFinder finder(escapes);
  copyWithCommasAsNul(finder, src, b, copied);
  // The fields go into the room of out.fields_ (count of them so far); when the room
  // is full, it grows, unless `keep` fields are there: then the line has more, and its
  // rest is only checked.
  std::vector<FieldList::Field>& room = out.fields_;
  FieldList::Field* fields = room.data();
  std::size_t count = 0;
  std::size_t limit = std::min(room.size(), keep);
  const auto full = [&] {
    if (limit == keep) return true;
    room.resize(std::max<std::size_t>(64, 2 * room.size()));
    fields = room.data();
    limit = std::min(room.size(), keep);
    return false;
  };
  // Ends the scan; the rest of the line from `from`, past the fields kept, is checked.
  const auto keptAll = [&](std::size_t from) {
    out.size_ = count;
    out.more_ = true;
    return checkRest(finder, src, n, from, escapes);
  };
  std::size_t r = 0;      // read position: the line before it has been dealt with
  std::size_t w = 0;      // write position
  std::size_t begin = 0;  // where the current field starts
  bool inQuotes = false;
  std::size_t firstQuote = std::string::npos;  // offset in the field at the first quote
  std::size_t lastQuote = 0;                    // offset in the field at the last quote
  // Moves the ordinary characters from the read position up to `to` into place.
  const auto takeRun = [&](std::size_t to) {
    if (w != r) std::memcpy(b + w, src + r, to - r);
    w += to - r;
    r = to;
  };
  // The current field, ended at the write position (there is room for it).
  const auto endField = [&](bool endsInQuotes) {
    b[w] = '\0';
    fields[count++] = {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(w - begin),
                       firstQuote == std::string::npos ? FieldList::kNoQuote : static_cast<std::uint32_t>(firstQuote),
                       static_cast<std::uint32_t>(lastQuote), endsInQuotes};
  };
  std::size_t block = 0;
  for (;; block += kBlock) {
    if (block >= copied) {
      if (copied == n) break;
      // A long line: the next segment, twice the copy so far (the scan has written
      // nothing at or past `copied`).
      const std::size_t upto = std::min(n, 2 * copied);
      if (s.size() < upto + 1) s.resize(upto + 1);  // within the capacity: `b` stays
      copyWithCommasAsNul(finder, src + copied, b + copied, upto - copied);
      copied = upto;
    }
    std::uint64_t specials;
    std::uint64_t commas;
    blockMasks(finder, src, n, block, specials, commas);
    while (specials != 0) {
      if (r == begin) {
        // Nothing of the current field read yet: the commas before the block's next
        // quote, slash or backslash end fields exactly as they stand in the line.
        const std::uint64_t others = specials & ~commas;
        std::uint64_t plain = specials & (others == 0 ? ~std::uint64_t{0} : (others & (0 - others)) - 1);
        if (plain != 0) {
          specials &= ~plain;
          do {
            const std::size_t p = block + static_cast<std::size_t>(std::countr_zero(plain));
            if (count == limit && full()) [[unlikely]]
              return keptAll(begin);
            fields[count++] = {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(p - begin),
                               FieldList::kNoQuote, 0, false};
            begin = p + 1;
            plain &= plain - 1;
          } while (plain != 0);
          r = w = begin;
          continue;
        }
      }
      const std::size_t p = block + static_cast<std::size_t>(std::countr_zero(specials));
      specials &= specials - 1;
      if (p < r) continue;  // the character an escape took
      takeRun(p);
      const char c = src[p];
      if (c == ',') {
        if (inQuotes) {  // part of the field: written back over its NUL
          b[w++] = c;
          r = p + 1;
          continue;
        }
        if (count == limit && full()) [[unlikely]]
          return keptAll(p + 1);
        endField(false);
        begin = w = r = p + 1;
        firstQuote = std::string::npos;
        lastQuote = 0;
      } else if (c == '\'') {
        r = p + 1;
        inQuotes = !inQuotes;
        const std::size_t at = w - begin;
        if (firstQuote == std::string::npos) firstQuote = at;
        lastQuote = at;
      } else if (c == '/') {
        if (inQuotes) continue;  // text: left for the next run
        // The comment: the line's data ends before it; a line that is all comment has
        // no fields.
        if (p != 0) {
          if (count == limit && full()) return keptAll(n);
          endField(false);
        }
        out.size_ = count;
        return ScanError::none;
      } else {  // a backslash, with escapes
        out.escaped_ = true;
        if (p + 1 == n) return ScanError::endsWithEscape;
        const char e = src[p + 1];
        if (e == 'n') {
          b[w++] = '\n';
        } else if (e == '\'' || e == ',' || e == '\\') {
          b[w++] = e;
        } else {
          return ScanError::unknownEscape;
        }
        r = p + 2;
      }
    }
  }
  // The last field; after a comma at the very end of the line it is empty, its NUL just
  // past the copy of the line.
  takeRun(n);
  if (count == limit && full()) return keptAll(n);
  endField(inQuotes);
  out.size_ = count;
  return ScanError::none;
}

void splitRawLine(std::vector<std::string>& fields, const std::string& line) {
  using Separator = boost::escaped_list_separator<char>;
  boost::tokenizer<Separator> tokens(line, Separator('\\', ',', '\''));
  fields.assign(tokens.begin(), tokens.end());
}

}  // namespace vavuriv
