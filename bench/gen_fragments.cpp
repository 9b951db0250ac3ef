// vavuriv_gen: writes a deterministic synthetic PSS/E network, split into fragments, for
// the conversion benchmarks.
//
//   vavuriv_gen --buses N --fragments F --out DIR [--seed S] [--numbering dense|spread|adversarial]
//               [--raw-version 33|35] [--dyr] [--shape plain|same-names|hub|many-fragments]
//
// writes DIR/frag_01.raw ... DIR/frag_FF.raw holding N buses in total. Every record
// family is present in the proportions of a real transmission model (per 100 buses
// about 60 loads, 10 fixed shunts, 20 machines, 110 branches, 25 two-winding and 5
// three-winding transformers, 8 switched shunts, one area, two zones, one owner, one
// inter-area transfer, two impedance correction tables and one multi-section line),
// plus a few two-terminal DC, VSC DC, multi-terminal DC, FACTS and induction machine
// records that the converter passes over. A few branches of each fragment name buses of
// the next fragment, as tie lines do when a model is split by utility.
//
// --raw-version 33 (the default) writes version 33 files; 35 writes the same network (the
// same records with the same values) in the version 35 layout as PSS/E 35.3 writes it: an
// `@!` line of column names above each section, a system-wide block after the titles, the
// new columns with their defaults (NREG and node numbers 0, BASLOD 0, DGENP/DGENQ/DGENF 0,
// a blank LOADTYPE and branch name, RATE4..RATE12 0, ZCOD 0, block status 1), impedance
// correction points as triples closed by 0.0, 0.0, 0.0, an empty system switching device
// section after the branches and an empty substation section at the end. Both versions
// draw the same random numbers, so a set of either version is the same case, for timing
// the reading of version 35 input against version 33.
//
// Bus numbers rise through the whole set. --numbering dense (the default) gives them the
// gaps of a real numbering plan (close enough for the converter's table by number);
// spread gives gaps of 1 to 127, 64 on average, too far apart for that table, so the
// converter hashes them; adversarial gives numbers as far apart on average but chosen to
// crowd a plain multiplicative hash: the numbers whose product with 0x9E3779B97F4A7C15
// (mod 2^64) has its top six bits zero, which that hash sent into the first 64th of its
// table.
//
// The output depends only on N, F, the numbering, the seed and the version: the random
// numbers come from a 64-bit LCG of our own (no std::uniform_*_distribution, whose results
// differ between standard libraries), and every number is printed from an integer, so the
// bytes are the same on every platform. Each file is built in one std::string and written with one fwrite.
//
// --dyr also writes beside each fragment X.raw its dynamics data X.dyr: for every machine
// of the fragment, keyed by its bus and its machine id as the RAW has them, a GENROU (14
// parameters over three lines), a SEXS (6) and a TGOV1 (7), and for every tenth machine
// (the first, the eleventh, ...) an IEEEST whose BUSR (its second parameter) names the
// next bus of the fragment (the one before for its last bus). Its parameters come from a
// random stream of their own, so the RAW files are the same bytes with --dyr and without.
//
// --shape gives sets whose joined conversion is hard, the plain set (the default) changed
// where the shape needs it: same-names names every two-terminal DC line 'TTDC 1' (one per
// 10 buses), every VSC DC line 'VSC 1' (one per 10 buses), every multi-terminal DC line
// 'MTDC 1', every FACTS device 'FACTS 1' (one per 5 buses) and every named transformer
// 'X 1' or 'T 1', and numbers every fragment's impedance tables from 1 (with other
// values), so that the joined case renames devices of other fragments and renumbers their
// tables; hub puts the bus 100 first in every fragment's bus section (one same line) and
// two branches (circuits H1, H2) from it to every bus; many-fragments puts the bus 100 in
// every fragment as well and one branch (S1) from it to the fragment's first bus: with
// --fragments 20000 --buses 180000, 20,000 fragments of 10 buses that share one.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------
// Random numbers

class Rng {
public:
    // The multiply and the added constant spread small seeds such as 1 and 2 over 64 bits. The two
    // discarded draws carry the state further from the seed before the first number is used.
    explicit Rng(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {
        next();
        next();
    }
    // Steps the state modulo 2^64 and returns its high 32 bits. Each call uses up exactly one
    // step, so adding or removing a draw anywhere shifts every later number taken from the same
    // generator.
    std::uint32_t next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        // The high half of an LCG is good; fold in a little of the rest.
        std::uint64_t x = state_;
        // The shift by 29 puts bits 61 to 63 of the state onto bits 32 to 34, so in the returned
        // half only the lowest three bits change.
        x ^= x >> 29;
        return static_cast<std::uint32_t>(x >> 32);
    }
    // Uniform in [0, n).
    std::uint32_t below(std::uint32_t n) {
        // Scales the 32-bit draw instead of taking a remainder. With n = 100 a draw of 0x80000000
        // gives 50, and as the draw is below 2^32 the result stays below n. For n = 0 the result
        // is 0, and a draw is still used.
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(next()) * n) >> 32);
    }
    // Uniform in [lo, hi].
    std::int64_t range(std::int64_t lo, std::int64_t hi) {
        // Both ends are included: range(-10, 50) picks one of 61 values. It needs hi >= lo, and hi
        // - lo + 1 has to fit in 32 bits because below() takes no more.
        return lo + static_cast<std::int64_t>(below(static_cast<std::uint32_t>(hi - lo + 1)));
    }
    // True with probability per_mille / 1000.
    bool chance(unsigned per_mille) { return below(1000) < per_mille; }

private:
    // The whole state of the generator. Two generators with the same state give the same numbers
    // from there on.
    std::uint64_t state_;
};

// ---------------------------------------------------------------------------------
// Output buffer with the few printf-like conversions the RAW layout needs, done on
// integers: a value with d decimals is passed as the integer value * 10^d.

class Out {
public:
    // The reserve is only a starting capacity; the string still grows when the text turns out
    // longer.
    explicit Out(std::size_t reserve) { s_.reserve(reserve); }

    // Gives access to the buffer itself, not a copy, so that build() can append another buffer to
    // it and main() can move the text out.
    std::string& str() { return s_; }

    void ch(char c) { s_.push_back(c); }
    void comma() { s_.push_back(','); }
    void nl() { s_.push_back('\n'); }
    void text(std::string_view t) { s_.append(t); }
    void line(std::string_view t) {
        s_.append(t);
        s_.push_back('\n');
    }

    // The characters of tmp[0..n) in reverse order, right-aligned in `width`: the three
    // number forms below build their digits from the last one.
    void emit(const char* tmp, int n, int width) {
        // When n exceeds the width, pad() gets a negative count and does nothing, so a number too
        // long for its field is written in full and widens the line.
        pad(width - n);
        while (n > 0) s_.push_back(tmp[--n]);
    }

    // "%*d"
    void i(std::int64_t v, int width = 0) {
        char tmp[24];
        int n = 0;
        bool neg = v < 0;
        // Negating v directly would overflow for the smallest 64-bit value. Adding one first,
        // negating, and adding the one back as unsigned gives the right magnitude: for -5 that is
        // 4 + 1.
        std::uint64_t u = neg ? static_cast<std::uint64_t>(-(v + 1)) + 1 : static_cast<std::uint64_t>(v);
        allDigits(tmp, n, u);
        // The sign goes in last because emit() turns the characters round, which puts it in front
        // of the digits.
        if (neg) tmp[n++] = '-';
        emit(tmp, n, width);
    }

    // "%*.*f" of scaled / 10^dec
    void f(std::int64_t scaled, int dec, int width = 0) {
        char tmp[32];
        int n = 0;
        bool neg = scaled < 0;
        std::uint64_t u = neg ? static_cast<std::uint64_t>(-scaled) : static_cast<std::uint64_t>(scaled);
        // The decimals are taken off first, which leaves the whole part in u. f(-5, 2) collects
        // '5', '0', '.', '0', '-' and prints -0.05; allDigits() supplies the zero before the
        // point.
        lowDigits(tmp, n, u, dec);
        if (dec > 0) tmp[n++] = '.';
        allDigits(tmp, n, u);
        if (neg) tmp[n++] = '-';
        emit(tmp, n, width);
    }

    // The exponent form that PSS/E writes for impedances: " 2.60000E-3", "0.00000E+0".
    // mant is the mantissa * 10^5 (0 or 100000..999999), exp the power of ten.
    void e(std::int64_t mant, int exp, int width = 11) {
        char tmp[32];
        int n = 0;
        bool neg = mant < 0;
        std::uint64_t u = neg ? static_cast<std::uint64_t>(-mant) : static_cast<std::uint64_t>(mant);
        // Zero has no exponent of its own, so it is set to 0 and the sign below comes out as plus,
        // whatever power the caller passed.
        if (u == 0) exp = 0;
        std::uint64_t ae = static_cast<std::uint64_t>(exp < 0 ? -exp : exp);
        // Everything is built from the right: exponent digits, its sign, E, five decimals, point,
        // leading digit. For mant 260000 and exp -3 the characters collected are 3-E00006.2, which
        // emit() turns into 2.60000E-3.
        allDigits(tmp, n, ae);
        tmp[n++] = exp < 0 ? '-' : '+';
        tmp[n++] = 'E';
        lowDigits(tmp, n, u, 5);
        tmp[n++] = '.';
        // lowDigits() has already divided u by 10^5, so one digit is left. This is why the
        // mantissa has to stay below 1000000: a seventh digit would be dropped.
        lowDigits(tmp, n, u, 1);
        if (neg) tmp[n++] = '-';
        emit(tmp, n, width);
    }

    // A quoted text padded with blanks to width characters: 'NORTH 1     '.
    void q(std::string_view t, int width = 0) {
        s_.push_back('\'');
        s_.append(t);
        // Text longer than the width is neither cut nor padded, so callers that need a fixed field
        // shorten the text themselves.
        for (int k = static_cast<int>(t.size()); k < width; ++k) s_.push_back(' ');
        s_.push_back('\'');
    }

private:
    // The last `count` digits of u into tmp from position n, last digit first; u keeps
    // the digits before them.
    static void lowDigits(char* tmp, int& n, std::uint64_t& u, int count) {
        for (int k = 0; k < count; ++k) {
            tmp[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        }
    }
    // Every digit of u (at least one), last digit first.
    static void allDigits(char* tmp, int& n, std::uint64_t u) {
        // The test comes after the body so that zero still yields one digit.
        do {
            tmp[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
    }
    void pad(int k) {
        if (k > 0) s_.append(static_cast<std::size_t>(k), ' ');
    }
    std::string s_;
};

// ---------------------------------------------------------------------------------
// The network

struct Level {
    std::int64_t kv;     // base voltage * 10^4
    unsigned weight;     // per mille of buses
    std::int64_t ratea;  // typical line rating, MVA * 100
};

// Voltage levels of a North American style transmission model.
constexpr Level kLevels[] = {
    {5000000, 30, 260000}, {3450000, 70, 120000}, {2300000, 150, 60000}, {1380000, 250, 25000},
    {1150000, 100, 20000}, {690000, 200, 9000},   {345000, 80, 4000},    {138000, 70, 2000},
    {200000, 50, 3000},
};
// Follows the table, so a new level needs no other change; buses() adds up the weights itself and
// does not rely on their sum, at present 1000.
constexpr int kNumLevels = sizeof(kLevels) / sizeof(kLevels[0]);

// The longest entries have nine characters. With a blank and two digits that makes twelve, the
// width of a bus name, so busName() does not have to cut any of them.
constexpr const char* kPlaces[] = {
    "NORTH",    "SOUTH",   "EAST",     "WEST",     "RIVERSIDE", "OAK HILL", "MAPLE",    "CEDAR",
    "PINE RDG", "LAKEVIEW", "HIGHLAND", "MILL CRK", "ST.JOHN",   "FAIRVIEW", "GRANITE",  "SILVER",
    "ELM GROVE", "STONEY PT", "BAYSIDE", "HARBOR",  "SUMMIT",    "VALLEY",   "PRAIRIE",  "CANYON",
    "MESA",     "BLUFF",   "FOREST",   "MEADOW",   "PORT",      "KINGS",    "QUEENS",   "NEWTON",
    "ASHFORD",  "BROOK",   "CLIFTON",  "DOVER",    "EASTON",    "FULTON",   "GLEN",     "HOPE",
    "IRVING",   "JASPER",  "WOLF CRK", "RED ROCK", "SANDY",     "TWIN OAKS", "BEAR LAKE", "COPPER",
};
constexpr int kNumPlaces = sizeof(kPlaces) / sizeof(kPlaces[0]);

// Picked by index in loads(), so the order matters: entries 0 and 3 serve the first load of a bus,
// 1 and 4 the second.
constexpr const char* kLoadIds[] = {"1 ", "2 ", "3 ", "IN", "CM"};

// RATE4..RATE12 of a version 35 branch and of a winding: nine unused ratings in the
// widths of the first three.
constexpr const char* kUnusedRates8 = ",    0.00,    0.00,    0.00,    0.00,    0.00,    0.00,    0.00,    0.00,    0.00";
constexpr const char* kUnusedRates7 = "   0.00,   0.00,   0.00,   0.00,   0.00,   0.00,   0.00,   0.00,   0.00,";

enum class Numbering { dense, spread, adversarial };

// The shape of the set (--shape): plain (the default), or one that a joined conversion
// finds hard: sameNames (many devices of one name and impedance tables of one number in
// every fragment, other elements each), hub (a shared bus that every bus has two branches
// to), manyFragments (a shared bus in every fragment, one branch to it from each).
enum class Shape { plain, sameNames, hub, manyFragments };

// The bus that every fragment of the hub and many-fragments shapes holds, as one line
// (below the first number of the numbering, in the first fragment's area, zone and owner).
constexpr std::int32_t kSharedBus = 100;
constexpr const char* kSharedBusLine =
    "  100,'SHARED      ', 500.0000,1,   1,   1,   1,1.00000,   0.0000,1.10000,0.90000,1.10000,0.90000\n";

struct Options {
    std::uint64_t buses = 0;
    std::uint64_t fragments = 1;
    std::uint64_t seed = 1;
    Numbering numbering = Numbering::dense;
    Shape shape = Shape::plain;
    int rawVersion = 33;  // 33 or 35
    bool dyr = false;     // also write each fragment's dynamics data
    std::string out;
};

// Whether a plain multiplicative hash (the top bits of the number times the 64-bit golden
// ratio) puts `n` into the first 64th of any table.
bool crowdsAPlainHash(std::int64_t n) {
    // The six top bits are zero for about one number in 64, which makes the average distance
    // between accepted numbers about 64. The product wraps modulo 2^64 on purpose, as it does in
    // such a hash.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(n)) * 0x9E3779B97F4A7C15ull) >> 58 == 0;
}

// What the later sections of a fragment need to know about its buses.
struct BusInfo {
    std::uint8_t level;
    // The bus type code as written to the file: 1 plain, 2 with machines, 3 swing, 4 isolated.
    std::uint8_t ide;
    std::uint8_t machines;
    std::int32_t area;
    std::int32_t zone;
    std::int32_t owner;
};

// A machine of a fragment, as its dynamics data names it.
struct Machine {
    std::uint32_t bus;  // index in the fragment
    char id[3];         // as in the RAW: two characters
};

// The fragment's share of the global numbering. Each pair of a start and a count is a run of
// consecutive identifiers, area0 to area0 + areas - 1 for areas, and main() lays the runs end to
// end so that fragments do not share any.
struct Fragment {
    std::size_t first;  // index of its first bus in the global bus list
    std::size_t count;
    std::int32_t area0, areas;
    std::int32_t zone0, zones;
    std::int32_t owner0, owners;
    std::int32_t table0, tables;
};

// A bus name of at most twelve characters: a place and a number.
void busName(char* buf, int& len, Rng& r) {
    // The buffer must hold twelve characters. No terminating zero is written, so the caller has to
    // use len.
    const char* place = kPlaces[r.below(kNumPlaces)];
    len = 0;
    while (place[len] != '\0') {
        buf[len] = place[len];
        ++len;
    }
    // 70 percent of the names get a number from 1 to 9, the rest one from 1 to 99. The tens digit
    // is left out below 10, as in "OAK HILL 7".
    unsigned num = 1 + r.below(r.chance(700) ? 9 : 99);
    buf[len++] = ' ';
    if (num >= 10) buf[len++] = static_cast<char>('0' + num / 10);
    buf[len++] = static_cast<char>('0' + num % 10);
    if (len > 12) len = 12;
}

class FragmentWriter {
public:
    FragmentWriter(const Options& opt, const std::vector<std::int32_t>& numbers,
                   const std::vector<Fragment>& frags, std::size_t index)
        : opt_(opt), nums_(numbers), frags_(frags), fr_(frags[index]), index_(index),
          v35_(opt.rawVersion == 35), r_(opt.seed * 1000003ull + index + 1),
          out_(fr_.count * (v35_ ? 740 : 520) + 65536) {}

    // Version 35 takes the same random numbers in the same order as version 33: what it
    // adds is fixed text, so both versions describe the same network.
    std::string& build() {
        header();
        if (v35_) systemWide();
        buses();
        loads();
        fixedShunts();
        generators();
        branches();
        if (v35_) switchingDevices();
        transformers();
        areas();
        twoTerminalDc();
        vscDc();
        impedanceTables();
        multiTerminalDc();
        columns("@!   I,     J,'ID',MET,DUM1,  DUM2,  DUM3,  DUM4,  DUM5,  DUM6,  DUM7,  DUM8,  DUM9");
        out_.str().append(multisection_.str());
        out_.line("0 / END OF MULTI-SECTION LINE DATA, BEGIN ZONE DATA");
        zones();
        transfers();
        owners();
        facts();
        switchedShunts();
        columns("@!  'NAME',        'MODEL',     NTERM,BUS1...BUSNTERM,NREAL,NINTG,NCHAR\n"
                "@!ST,OWNER,NMETR\n"
                "@! REAL1...REAL(MIN(10,NREAL))\n"
                "@! INTG1...INTG(MIN(10,NINTG))\n"
                "@! CHAR1...CHAR(MIN(10,NCHAR))");
        out_.line("0 / END OF GNE DATA, BEGIN INDUCTION MACHINE DATA");
        inductionMachines();
        if (v35_) out_.line("0 / END OF SUBSTATION DATA");
        out_.line("Q");
        return out_.str();
    }

    // The dynamics data of the machines build() wrote (call it after build(), with --dyr),
    // in the layout PSS/E writes: the bus right-aligned, the model and the machine id in
    // quotes, four parameters on the first line and five on each further one, the record
    // closed by " /". The values come from a stream of their own, not from the RAW's.
    std::string buildDyr() {
        Rng r(opt_.seed * 2000003ull + index_ + 7);
        Out d(machines_.size() * 460 + 256);
        for (std::size_t k = 0; k < machines_.size(); ++k) {
            const Machine& m = machines_[k];
            const std::int32_t bus = num(m.bus);
            // GENROU: T'do T''do T'qo T''qo H D Xd Xq X'd X'q X''d Xl S(1.0) S(1.2), times
            // 10^4. X''d and Xl below X'd, X'd below X'q below Xq below Xd.
            const std::int64_t xd = r.range(15000, 22000), xdp = r.range(2500, 3500);
            const std::int64_t genrou[14] = {r.range(40000, 90000), r.range(300, 500), r.range(4000, 9000),
                                             r.range(400, 700), r.range(25000, 65000), 0,
                                             xd, xd - r.range(500, 1500), xdp, xdp + r.range(1000, 2500),
                                             xdp - r.range(500, 1000), r.range(1200, 1800), r.range(500, 1200),
                                             r.range(3000, 4500)};
            dyrRecord(d, bus, "GENROU", m.id, genrou, 14, 0);
            // SEXS: TA/TB TB K TE EMIN EMAX.
            const std::int64_t sexs[6] = {1000, r.range(50000, 200000), r.range(1000000, 2500000), r.range(200, 1000),
                                          0, r.range(30000, 60000)};
            dyrRecord(d, bus, "SEXS", m.id, sexs, 6, 0);
            // TGOV1: R T1 VMAX VMIN T2 T3 Dt; VMAX PT / MBASE (MBASE is 1.1 PT).
            const std::int64_t tgov1[7] = {500, r.range(3000, 5000), 9091, 0, r.range(10000, 30000),
                                           r.range(50000, 100000), 0};
            dyrRecord(d, bus, "TGOV1", m.id, tgov1, 7, 0);
            if (k % 10 == 0) {
                // IEEEST: MODE BUSR (integers), A1..A6, T1..T6, KS, LSMAX, LSMIN, VCU, VCL;
                // mode 2, the frequency of the neighbouring bus.
                const std::size_t nb = m.bus + 1 < n() ? m.bus + 1 : m.bus > 0 ? m.bus - 1 : m.bus;
                const std::int64_t ieeest[19] = {2, nb == m.bus ? 0 : num(nb), 0, 0, 0, 0, 0, 0,
                                                 r.range(1000, 3000), r.range(200, 500), r.range(1000, 3000),
                                                 r.range(200, 500), 100000, 100000, r.range(50000, 200000),
                                                 1000, -1000, 0, 0};
                dyrRecord(d, bus, "IEEEST", m.id, ieeest, 19, 2);
            }
        }
        return std::move(d.str());
    }

private:
    std::size_t n() const { return fr_.count; }
    bool sameNames() const { return opt_.shape == Shape::sameNames; }
    bool shared() const { return opt_.shape == Shape::hub || opt_.shape == Shape::manyFragments; }
    std::int32_t num(std::size_t b) const { return nums_[fr_.first + b]; }
    // A bus within a few positions of b (bus numbers rise with position, so neighbours
    // in the list are neighbours in the numbering, as in real models).
    std::size_t near(std::size_t b, std::uint32_t spread = 30) {
        if (n() < 2) return b;
        std::int64_t d = static_cast<std::int64_t>(r_.below(2 * spread + 1)) - spread;
        std::int64_t c = static_cast<std::int64_t>(b) + d;
        if (c < 0 || c >= static_cast<std::int64_t>(n()) || d == 0) c = b + 1 < n() ? b + 1 : b - 1;
        return static_cast<std::size_t>(c);
    }
    std::size_t anyBus() { return r_.below(static_cast<std::uint32_t>(n())); }
    std::size_t genBus() {
        for (int tries = 0; tries < 64; ++tries) {
            std::size_t b = anyBus();
            if (bus_[b].machines > 0) return b;
        }
        return swing_;
    }
    std::int64_t kv(std::size_t b) const { return kLevels[bus_[b].level].kv; }

    // One dynamics record: the first `icons` values integers, the others reals given
    // times 10^4.
    static void dyrRecord(Out& d, std::int32_t bus, std::string_view model, const char* id,
                          const std::int64_t* values, int count, int icons) {
        d.i(bus, 7);
        d.text(" '");
        d.text(model);
        d.text("'");
        for (std::size_t k = model.size(); k < 7; ++k) d.ch(' ');
        d.q(id);
        for (int k = 0; k < count; ++k) {
            if (k == 4 || (k > 4 && (k - 4) % 5 == 0)) d.text("\n       ");
            if (k < icons) {
                d.i(values[k], 12);
            } else {
                d.f(values[k], 4, 12);
            }
        }
        d.text("  /\n");
    }

    // The `@!` lines of column names that version 35 puts above a section's records (the
    // names as PSS/E 35.3 writes them); version 33 has none.
    void columns(std::string_view lines) {
        if (v35_) out_.line(lines);
    }

    void header() {
        Fragment const& f = fr_;
        if (v35_) {
            out_.line("@!IC,SBASE,REV,XFRRAT,NXFRAT,BASFRQ");
            out_.line(" 0,   100.00, 35, 0, 1, 60.00     / PSS(R)E-35.3    MON, DEC 01 2025  12:00");
        } else {
            out_.line(" 0,   100.00, 33, 0, 1, 60.00     / PSS(R)E-33.7    MON, DEC 01 2025  12:00");
        }
        std::string t = "SYNTHETIC NETWORK ";
        t += std::to_string(opt_.buses);
        t += " BUSES, FRAGMENT ";
        t += std::to_string(index_ + 1);
        t += " OF ";
        t += std::to_string(frags_.size());
        out_.line(t);
        t = "SEED ";
        t += std::to_string(opt_.seed);
        t += ", AREAS ";
        t += std::to_string(f.area0);
        t += "-";
        t += std::to_string(f.area0 + f.areas - 1);
        t += ", BUSES ";
        t += std::to_string(f.count);
        out_.line(t);
    }

    // The solution parameters and rating-set names of a case saved by PSS/E 35.3 with its
    // defaults.
    void systemWide() {
        out_.line("GENERAL, THRSHZ=0.0001, PQBRAK=0.7, BLOWUP=5.0, MaxIsolLvls=4, CAMaxReptSln=20, ChkDupCntLbl=0");
        out_.line("GAUSS, ITMX=100, ACCP=1.6, ACCQ=1.6, ACCM=1.0, TOL=0.0001");
        out_.line("NEWTON, ITMXN=20, ACCN=1.0, TOLN=0.1, VCTOLQ=0.1, VCTOLV=0.00001, DVLIM=0.99, NDVFCT=0.99");
        out_.line("ADJUST, ADJTHR=0.005, ACCTAP=1.0, TAPLIM=0.05, SWVBND=100.0, MXTPSS=99, MXSWIM=10");
        out_.line("TYSL, ITMXTY=20, ACCTY=1.0, TOLTY=0.00001");
        out_.line("SOLVER, FNSL, ACTAPS=0, AREAIN=0, PHSHFT=0, DCTAPS=0, SWSHNT=0, FLATST=0, VARLIM=99, NONDIV=0");
        for (int k = 1; k <= 12; ++k) {
            std::string name = "RATE" + std::to_string(k);
            std::string desc = "RATING SET " + std::to_string(k);
            name.resize(6, ' ');
            desc.resize(32, ' ');
            out_.text("RATING,");
            out_.i(k, 2);
            out_.text(", \"");
            out_.text(name);
            out_.text("\", \"");
            out_.text(desc);
            out_.line("\"");
        }
        out_.line("0 / END OF SYSTEM-WIDE DATA, BEGIN BUS DATA");
    }

    void buses() {
        bus_.resize(n());
        std::uint32_t cum[kNumLevels];
        std::uint32_t acc = 0;
        for (int k = 0; k < kNumLevels; ++k) cum[k] = acc += kLevels[k].weight;
        swing_ = 0;
        bool haveSwing = false;
        for (std::size_t b = 0; b < n(); ++b) {
            BusInfo& bi = bus_[b];
            std::uint32_t w = r_.below(acc);
            int lv = 0;
            while (w >= cum[lv]) ++lv;
            bi.level = static_cast<std::uint8_t>(lv);
            bi.machines = 0;
            bi.ide = 1;
            if (r_.chance(150)) {
                std::uint32_t m = r_.below(100);
                bi.machines = m < 70 ? 1 : m < 95 ? 2 : 3;
                bi.ide = 2;
                if (!haveSwing) {
                    bi.ide = 3;
                    swing_ = b;
                    haveSwing = true;
                }
            } else if (r_.chance(3)) {
                bi.ide = 4;
            }
            bi.area = fr_.area0 + static_cast<std::int32_t>(b * fr_.areas / n());
            bi.zone = fr_.zone0 + static_cast<std::int32_t>(b * fr_.zones / n());
            std::int32_t o = static_cast<std::int32_t>(b * fr_.owners / n());
            if (r_.chance(100)) o = static_cast<std::int32_t>(r_.below(fr_.owners));
            bi.owner = fr_.owner0 + o;
        }
        if (!haveSwing) {
            bus_[0].ide = 3;
            bus_[0].machines = 1;
        }

        columns("@!   I,'NAME        ', BASKV, IDE,AREA,ZONE,OWNER, VM,        VA,    NVHI,   NVLO,   EVHI,   EVLO");
        if (shared()) out_.text(kSharedBusLine);
        char name[16];
        int len = 0;
        for (std::size_t b = 0; b < n(); ++b) {
            const BusInfo& bi = bus_[b];
            busName(name, len, r_);
            out_.i(num(b), 5);
            out_.comma();
            out_.q(std::string_view(name, static_cast<std::size_t>(len)), 12);
            out_.comma();
            out_.f(kLevels[bi.level].kv, 4, 9);
            out_.comma();
            out_.i(bi.ide);
            out_.comma();
            out_.i(bi.area, 4);
            out_.comma();
            out_.i(bi.zone, 4);
            out_.comma();
            out_.i(bi.owner, 4);
            out_.comma();
            out_.f(r_.range(95000, 106000), 5, 7);
            out_.comma();
            out_.f(r_.range(-450000, 150000), 4, 9);
            out_.text(r_.chance(900) ? ",1.10000,0.90000,1.10000,0.90000\n"
                                     : ",1.05000,0.95000,1.10000,0.90000\n");
        }
        out_.line("0 / END OF BUS DATA, BEGIN LOAD DATA");
    }

    void loads() {
        columns("@!   I,'ID',STAT,AREA,ZONE,      PL,        QL,        IP,        IQ,        YP,        YQ,"
                " OWNER,SCALE,INTRPT,  DGENP,     DGENQ,DGENF,'  LOAD TYPE '");
        for (std::size_t b = 0; b < n(); ++b) {
            if (!r_.chance(500)) continue;
            int count = r_.chance(200) ? 2 : 1;
            for (int k = 0; k < count; ++k) {
                const BusInfo& bi = bus_[b];
                std::int64_t pl = r_.range(200, 150000);
                out_.i(num(b), 6);
                out_.comma();
                out_.q(kLoadIds[k == 0 ? (r_.chance(950) ? 0 : 3) : (r_.chance(800) ? 1 : 4)]);
                out_.comma();
                out_.i(r_.chance(980) ? 1 : 0);
                out_.comma();
                out_.i(bi.area, 4);
                out_.comma();
                out_.i(bi.zone, 4);
                out_.comma();
                out_.f(pl, 3, 10);
                out_.comma();
                out_.f(pl * static_cast<std::int64_t>(r_.range(-10, 50)) / 100, 3, 10);
                out_.comma();
                if (r_.chance(100)) {
                    out_.f(pl / 5, 3, 10);
                    out_.comma();
                    out_.f(pl / 20, 3, 10);
                    out_.comma();
                    out_.f(pl / 10, 3, 10);
                    out_.comma();
                    out_.f(-pl / 25, 3, 10);
                } else {
                    out_.text("     0.000,     0.000,     0.000,     0.000");
                }
                out_.comma();
                out_.i(bi.owner, 4);
                out_.text(r_.chance(980) ? ",1,0" : ",1,1");
                if (v35_) out_.text(",     0.000,     0.000,    0,'            '");  // DGENP, DGENQ, DGENF, LOADTYPE
                out_.nl();
            }
        }
        out_.line("0 / END OF LOAD DATA, BEGIN FIXED SHUNT DATA");
    }

    void fixedShunts() {
        columns("@!   I,'ID',STATUS,  GL,        BL");
        for (std::size_t b = 0; b < n(); ++b) {
            if (!r_.chance(100)) continue;
            out_.i(num(b), 6);
            out_.text(r_.chance(900) ? ",'1 '," : ",' 2',");
            out_.i(r_.chance(970) ? 1 : 0, 2);
            out_.comma();
            out_.f(r_.chance(900) ? 0 : r_.range(0, 2000), 3, 10);
            out_.comma();
            out_.f(r_.range(-150000, 250000), 3, 10);
            out_.nl();
        }
        out_.line("0 / END OF FIXED SHUNT DATA, BEGIN GENERATOR DATA");
    }

    void generators() {
        columns("@!   I,'ID',      PG,        QG,        QT,        QB,     VS,    IREG,NREG,     MBASE,     ZR,"
                "         ZX,         RT,         XT,     GTAP,STAT, RMPCT,      PT,        PB,BASLOD,O1,    F1,"
                "  O2,    F2,  O3,    F3,  O4,    F4,WMOD, WPF");
        for (std::size_t b = 0; b < n(); ++b) {
            const BusInfo& bi = bus_[b];
            for (int m = 0; m < bi.machines; ++m) {
                std::int64_t pt = r_.range(5000, 120000);  // MW * 100
                std::int64_t pg = pt * static_cast<std::int64_t>(r_.range(30, 95)) / 100;
                bool wind = r_.chance(40);
                bool shared = r_.chance(50);
                out_.i(num(b), 6);
                out_.comma();
                char id[3] = {static_cast<char>('1' + m), ' ', '\0'};
                if (wind) id[0] = 'W';
                out_.q(id);
                if (opt_.dyr) machines_.push_back({static_cast<std::uint32_t>(b), {id[0], id[1], '\0'}});
                out_.comma();
                out_.f(pg * 10, 3, 10);
                out_.comma();
                out_.f(pg * 10 * static_cast<std::int64_t>(r_.range(-20, 40)) / 100, 3, 10);
                out_.comma();
                out_.f(pt * 6, 3, 10);  // QT = 0.6 PT
                out_.comma();
                out_.f(-pt * 4, 3, 10);  // QB = -0.4 PT
                out_.comma();
                out_.f(r_.range(98000, 105000), 5, 7);
                out_.comma();
                // IREG: most machines hold their own bus, some a bus nearby.
                out_.i(r_.chance(80) ? num(near(b, 10)) : 0, 6);
                out_.comma();
                if (v35_) out_.text("   0,");  // NREG
                out_.f(pt * 11, 3, 10);  // MBASE = 1.1 PT
                out_.comma();
                out_.f(r_.chance(800) ? 0 : r_.range(100, 900), 5, 10);
                out_.comma();
                out_.f(r_.range(15000, 35000), 5, 10);
                out_.comma();
                out_.text(r_.chance(700) ? "   0.00000,   0.00000,1.00000,"
                                         : "   0.00000,   0.10000,1.02500,");
                out_.i(r_.chance(960) ? 1 : 0);
                out_.text(",  100.0,");
                out_.f(pt * 10, 3, 10);
                out_.comma();
                out_.f(r_.chance(700) ? 0 : pt * 3, 3, 10);
                out_.comma();
                if (v35_) out_.text(" 0,");  // BASLOD
                out_.i(bi.owner, 4);
                if (shared) {
                    out_.text(",0.6000,");
                    out_.i(fr_.owner0 + static_cast<std::int32_t>(r_.below(fr_.owners)), 4);
                    out_.text(",0.4000,   0,1.0000,   0,1.0000,");
                } else {
                    out_.text(",1.0000,   0,1.0000,   0,1.0000,   0,1.0000,");
                }
                out_.text(wind ? "1, 0.9500\n" : "0, 1.0000\n");
            }
        }
        out_.line("0 / END OF GENERATOR DATA, BEGIN BRANCH DATA");
    }

    void branchLine(std::int32_t from, std::size_t fromLocal, std::int32_t to, std::string_view ckt,
                    std::int64_t len10) {
        const Level& lv = kLevels[bus_[fromLocal].level];
        // Per-unit impedances shrink with the voltage level: higher levels, longer lines.
        std::int64_t r = r_.range(100, 4000) * 1380000 / lv.kv;  // * 10^5
        std::int64_t x = r * static_cast<std::int64_t>(r_.range(60, 140)) / 10;
        std::int64_t bch = x * static_cast<std::int64_t>(r_.range(5, 40)) * lv.kv / 34500000;
        out_.i(from, 6);
        out_.comma();
        out_.i(to, 6);
        out_.comma();
        out_.q(ckt);
        out_.comma();
        out_.f(r, 5, 8);
        out_.comma();
        out_.f(x, 5, 8);
        out_.comma();
        out_.f(bch, 5, 8);
        out_.comma();
        if (v35_) out_.text("'            ',");  // NAME
        std::int64_t rate = lv.ratea * static_cast<std::int64_t>(r_.range(80, 120)) / 100;
        out_.f(rate, 2, 8);
        out_.comma();
        out_.f(rate * 11 / 10, 2, 8);
        out_.comma();
        out_.f(rate * 12 / 10, 2, 8);
        if (v35_) out_.text(kUnusedRates8);  // RATE4..RATE12
        if (r_.chance(30)) {
            out_.text(",  0.00000,");
            out_.f(-r_.range(100, 5000), 5, 9);
            out_.text(",  0.00000,");
            out_.f(-r_.range(100, 5000), 5, 9);
        } else {
            out_.text(",  0.00000,  0.00000,  0.00000,  0.00000");
        }
        out_.text(r_.chance(985) ? ",1,1," : ",0,2,");
        out_.f(len10, 1, 6);
        out_.comma();
        out_.i(bus_[fromLocal].owner, 4);
        // Version 33 stops after the last owner; version 35 writes all four, the unused
        // ones as owner 0 with fraction 1.0 (what a reader takes for the missing ones).
        if (r_.chance(30)) {
            out_.text(",0.5000,");
            out_.i(fr_.owner0 + static_cast<std::int32_t>(r_.below(fr_.owners)), 4);
            out_.text(v35_ ? ",0.5000,   0,1.0000,   0,1.0000\n" : ",0.5000\n");
        } else {
            out_.text(v35_ ? ",1.0000,   0,1.0000,   0,1.0000,   0,1.0000\n" : ",1.0000\n");
        }
    }

    // The buses are picked in rising order with steps of 1 or 2, so they are distinct and the last
    // lies at most 6 after a. The caller has to make sure that those positions exist.
    void multisectionLine(std::size_t a) {
        // A line with one or two dummy buses: its sections are branches with the
        // identifier's circuit, and the group names the end buses and the dummies.
        std::size_t d1 = a + 1 + r_.below(2);
        std::size_t d2 = d1 + 1 + r_.below(2);
        std::size_t b = d2 + 1 + r_.below(2);
        // Without a second dummy, d2 becomes the end bus and b goes unused. For a = 50, d1 = 51,
        // d2 = 53 and b = 54, the line is 50-51-53 with one dummy and 50-51-53-54 with two.
        bool two = r_.chance(500);
        std::size_t end = two ? b : d2;
        branchLine(num(a), a, num(d1), "&1", r_.range(20, 400));
        if (two) branchLine(num(d1), d1, num(d2), "&1", r_.range(20, 400));
        // The last section starts at the last dummy, which is d2 with two dummies and d1 with one.
        branchLine(num(two ? d2 : d1), two ? d2 : d1, num(end), "&1", r_.range(20, 400));
        Out& m = multisection_;
        // Goes to a buffer of its own, as the branch section is still being written and this
        // record belongs to a later section.
        m.i(num(a), 6);
        m.comma();
        m.i(num(end), 6);
        m.text(",'&1',1,");
        m.i(num(d1), 6);
        if (two) {
            m.comma();
            m.i(num(d2), 6);
        }
        m.nl();
    }

    void branches() {
        columns("@!   I,     J,'CKT',      R,           X,       B,                   'N A M E'                 ,"
                "  RATE1,  RATE2,  RATE3,  RATE4,  RATE5,  RATE6,  RATE7,  RATE8,  RATE9, RATE10, RATE11, RATE12,"
                "   GI,      BI,      GJ,      BJ,STAT,MET, LEN,  O1,  F1,    O2,  F2,    O3,  F3,    O4,  F4");
        for (std::size_t b = 1; b < n(); ++b) {
            // A spanning tree over neighbouring buses, so every bus is connected...
            std::size_t p = b - 1 - r_.below(static_cast<std::uint32_t>(b < 30 ? b : 30));
            branchLine(num(p), p, num(b), "1 ", r_.range(5, 1500));
            // ...then parallel circuits and meshing lines, and now and then a line of
            // several sections.
            if (r_.chance(75)) {
                std::size_t q = near(b, 30);
                branchLine(num(b), b, num(q), r_.chance(800) ? "2 " : "3 ", r_.range(5, 1500));
            }
            if (b % 100 == 50 && b + 7 < n()) multisectionLine(b);
        }
        // Tie lines: a few branches of this fragment end at buses of the next one.
        if (index_ + 1 < frags_.size()) {
            const Fragment& nx = frags_[index_ + 1];
            std::size_t ties = 4 + n() / 25000;
            for (std::size_t t = 0; t < ties; ++t) {
                std::size_t a = n() - 1 - r_.below(static_cast<std::uint32_t>(n() < 50 ? n() : 50));
                std::size_t c = nx.first + r_.below(static_cast<std::uint32_t>(nx.count < 50 ? nx.count : 50));
                branchLine(num(a), a, nums_[c], "1 ", r_.range(50, 2500));
            }
        }
        if (opt_.shape == Shape::hub) {
            for (std::size_t b = 0; b < n(); ++b) {
                branchLine(kSharedBus, b, num(b), "H1", r_.range(50, 2500));
                branchLine(kSharedBus, b, num(b), "H2", r_.range(50, 2500));
            }
        } else if (opt_.shape == Shape::manyFragments) {
            branchLine(kSharedBus, 0, num(0), "S1", r_.range(50, 2500));
        }
        out_.line(v35_ ? "0 / END OF BRANCH DATA, BEGIN SYSTEM SWITCHING DEVICE DATA"
                       : "0 / END OF BRANCH DATA, BEGIN TRANSFORMER DATA");
    }

    // Version 35 only. Empty: a breaker or switch would be a connection that the version
    // 33 files do not have.
    void switchingDevices() {
        columns("@!   I,     J,'CKT',          X,  RATE1,  RATE2,  RATE3,  RATE4,  RATE5,  RATE6,  RATE7,"
                "  RATE8,  RATE9, RATE10, RATE11, RATE12, STAT,NSTAT,  MET,STYPE,'NAME'");
        out_.line("0 / END OF SYSTEM SWITCHING DEVICE DATA, BEGIN TRANSFORMER DATA");
    }

    // A winding line: WINDV, NOMV, ANG, RATA, RATB, RATC, COD, CONT, RMA, RMI, VMA, VMI,
    // NTP, TAB, CR, CX, CNXA; version 35 has RATE1..RATE12 for the three ratings and NOD
    // after CONT.
    void windingLine(std::size_t bus, bool regulating, bool phaseShifter) {
        std::int64_t rate = kLevels[bus_[bus].level].ratea * static_cast<std::int64_t>(r_.range(60, 150)) / 100;
        out_.f(r_.range(95000, 105000), 5, 8);
        out_.comma();
        out_.f(kv(bus) / 10, 3, 7);
        out_.comma();
        out_.f(phaseShifter ? r_.range(-3000, 3000) : 0, 3, 8);
        out_.comma();
        out_.f(rate, 2, 7);
        out_.comma();
        out_.f(rate * 11 / 10, 2, 7);
        out_.comma();
        out_.f(rate * 12 / 10, 2, 7);
        out_.comma();
        if (v35_) out_.text(kUnusedRates7);
        const char* nod = v35_ ? ",   0" : "";
        if (phaseShifter) {
            out_.text("3,     0");
            out_.text(nod);
            out_.text(",  30.00000, -30.00000, 150.0000, 100.0000, 33,");
            out_.i(fr_.tables > 0 ? fr_.table0 + static_cast<std::int32_t>(r_.below(fr_.tables)) : 0, 2);
        } else if (regulating) {
            // A negative controlled bus is controlled from the winding side.
            std::int32_t cont = num(near(bus, 10));
            if (r_.chance(100)) cont = -cont;
            out_.text("1,");
            out_.i(cont, 6);
            out_.text(nod);
            out_.text(",1.10000,0.90000,1.05000,0.95000, 33, 0");
        } else {
            out_.text("0,     0");
            out_.text(nod);
            out_.text(",1.10000,0.90000,1.10000,0.90000, 33, 0");
        }
        out_.text(", 0.00000, 0.00000,  0.000\n");
    }

    void transformerFirstLine(std::size_t i, std::size_t j, std::size_t k, bool three, std::size_t serial) {
        out_.i(num(i), 6);
        out_.comma();
        out_.i(num(j), 6);
        out_.comma();
        out_.i(three ? num(k) : 0, 6);
        out_.text(r_.chance(950) ? ",'1 ',1,1,1," : ",'2 ',1,1,1,");
        if (r_.chance(200)) {
            out_.e(r_.range(100000, 999999), -4);
            out_.comma();
            out_.e(-r_.range(100000, 999999), -3);
        } else {
            out_.text(" 0.00000E+0, 0.00000E+0");
        }
        out_.text(three ? ",1," : ",2,");
        if (r_.chance(300)) {
            char name[13];
            int len = 0;
            name[len++] = three ? 'T' : 'X';
            std::size_t s = sameNames() ? 1 : serial;
            char digits[24];
            int nd = 0;
            do {
                digits[nd++] = static_cast<char>('0' + s % 10);
                s /= 10;
            } while (s != 0 && nd < 10);
            name[len++] = ' ';
            while (nd > 0 && len < 12) name[len++] = digits[--nd];
            out_.q(std::string_view(name, static_cast<std::size_t>(len)), 12);
        } else {
            out_.text("'            '");
        }
        out_.text(r_.chance(980) ? ",1," : ",0,");
        out_.i(bus_[i].owner, 4);
        out_.text(",1.0000,   0,1.0000,   0,1.0000,   0,1.0000,'            '");
        if (v35_) out_.text(", 0");  // ZCOD
        out_.nl();
    }

    void transformers() {
        // 25 two-winding and 5 three-winding per 100 buses, in file order by first bus.
        columns("@!   I,     J,     K,'CKT',CW,CZ,CM,     MAG1,        MAG2,NMETR,               'N A M E',"
                "               STAT,O1,  F1,    O2,  F2,    O3,  F3,    O4,  F4,     'VECGRP', ZCOD\n"
                "@!   R1-2,       X1-2, SBASE1-2,     R2-3,       X2-3, SBASE2-3,     R3-1,       X3-1,"
                " SBASE3-1, VMSTAR,   ANSTAR");
        for (int w = 1; w <= 3; ++w) {
            const char d = static_cast<char>('0' + w);
            std::string t = "@!WINDV#, NOMV#,   ANG#, RATE#-1, RATE#-2, RATE#-3, RATE#-4, RATE#-5, RATE#-6,"
                            " RATE#-7, RATE#-8, RATE#-9,RATE#-10,RATE#-11,RATE#-12,COD#,CONT#,NOD#,  RMA#,"
                            "   RMI#,   VMA#,   VMI#, NTP#,TAB#, CR#,    CX#,  CNXA#";
            std::replace(t.begin(), t.end(), '#', d);
            columns(t);
        }
        std::size_t serial = 1;
        for (std::size_t b = 0; b + 1 < n(); ++b) {
            std::uint32_t roll = r_.below(1000);
            if (roll >= 300) continue;
            bool three = roll < 50 && n() >= 3;
            std::size_t j = near(b, 8);
            std::size_t k = three ? near(j, 8) : 0;
            for (int tries = 0; three && (k == b || k == j); ++tries) {
                k = tries < 16 ? near(j, 8) : (k + 1) % n();
            }
            transformerFirstLine(b, j, k, three, serial++);
            bool shifter = r_.chance(20);
            bool regulating = !shifter && r_.chance(250);
            if (!three) {
                if (r_.chance(200)) {
                    out_.text(" 0.00000E+0");
                } else {
                    out_.e(r_.range(100000, 999999), -3);
                }
                out_.comma();
                out_.e(r_.range(100000, 999999), -2);
                out_.text(",   100.00\n");
                windingLine(b, regulating, shifter);
                out_.f(r_.range(98000, 102000), 5, 8);
                out_.comma();
                out_.f(kv(j) / 10, 3, 7);
                out_.nl();
            } else {
                for (int w = 0; w < 3; ++w) {
                    if (w > 0) out_.comma();
                    out_.e(r_.range(100000, 999999), -3);
                    out_.comma();
                    out_.e(r_.range(100000, 999999), -2);
                    out_.text(",   100.00");
                }
                out_.comma();
                out_.f(r_.range(97000, 103000), 5, 8);
                out_.comma();
                out_.f(r_.range(-300000, 300000), 5, 10);
                out_.nl();
                windingLine(b, regulating, shifter);
                windingLine(j, false, false);
                windingLine(k, false, false);
            }
        }
        out_.line("0 / END OF TRANSFORMER DATA, BEGIN AREA DATA");
    }

    void areas() {
        // The slack bus of an area is a machine bus inside it (0 when it has none).
        std::vector<std::int32_t> slack(static_cast<std::size_t>(fr_.areas), 0);
        for (std::size_t b = 0; b < n(); ++b) {
            auto a = static_cast<std::size_t>(bus_[b].area - fr_.area0);
            if (slack[a] == 0 && bus_[b].machines > 0) slack[a] = num(b);
        }
        columns("@! I,   ISW,    PDES,     PTOL,    'ARNAME'");
        for (std::int32_t a = 0; a < fr_.areas; ++a) {
            out_.i(fr_.area0 + a, 4);
            out_.comma();
            out_.i(slack[static_cast<std::size_t>(a)], 6);
            out_.comma();
            out_.f(r_.range(-500000, 500000), 3, 10);
            out_.text(",    10.000,");
            std::string name = kPlaces[(fr_.area0 + a) % kNumPlaces];
            if (name.size() > 10) name.resize(10);
            name += (a % 2 == 0) ? " A" : " B";
            out_.q(name, 12);
            out_.nl();
        }
        out_.line("0 / END OF AREA DATA, BEGIN TWO-TERMINAL DC DATA");
    }

    void twoTerminalDc() {
        columns("@!  'NAME',   MDC,    RDC,     SETVL,    VSCHD,    VCMOD,    RCOMP,   DELTI,METER   DCVMIN,"
                "CCCITMX,CCCACC\n"
                "@! IPR,NBR,  ANMXR,  ANMNR,   RCR,    XCR,   EBASR,  TRR,    TAPR,   TMXR,   TMNR,   STPR,"
                "    ICR,NDR,   IFR,   ITR,'IDR', XCAPR\n"
                "@! IPI,NBI,  ANMXI,  ANMNI,   RCI,    XCI,   EBASI,  TRI,    TAPI,   TMXI,   TMNI,   STPI,"
                "    ICI,NDI,   IFI,   ITI,'IDI', XCAPI");
        // The converter lines end IC, IF, IT, 'ID', XCAP; version 35 has the node NDR (NDI)
        // after ICR (ICI).
        const char* tail = v35_ ? " 0.00625,     0,  0,     0,     0,'1 ', 0.00000\n"
                                : " 0.00625,     0,     0,     0,'1 ', 0.00000\n";
        std::size_t count = sameNames() ? std::max<std::size_t>(1, n() / 10) : n() >= 20 ? 1 + n() / 20000 : 0;
        for (std::size_t d = 0; d < count; ++d) {
            std::size_t rb = genBus(), ib = anyBus();
            out_.text("'TTDC ");
            out_.i(sameNames() ? 1 : static_cast<std::int64_t>(index_ * 100 + d + 1));
            out_.text("', 1,     8.2000,     500.00,     500.00,       0.00,     0.0000,    0.00000,I,"
                      "       0.00,  20,1.00000\n");
            out_.i(num(rb), 6);
            out_.text(",  2, 25.00,  5.00,  0.0000,  6.2700,  500.0, 0.44000, 1.00000, 1.50000, 0.51000,");
            out_.text(tail);
            out_.i(num(ib), 6);
            out_.text(",  2, 20.00, 18.00,  0.0000,  6.2700,  230.0, 0.95000, 1.00000, 1.50000, 0.51000,");
            out_.text(tail);
        }
        out_.line("0 / END OF TWO-TERMINAL DC DATA, BEGIN VSC DC LINE DATA");
    }

    void vscDc() {
        columns("@!  'NAME',   MDC,  RDC,   O1,  F1,    O2,  F2,    O3,  F3,    O4,  F4\n"
                "@!IBUS,TYPE,MODE,  DCSET,  ACSET,  ALOSS,  BLOSS,MINLOSS,  SMAX,   IMAX,   PWF,     MAXQ,"
                "   MINQ, VSREG,NREG, RMPCT");
        // The converter lines end MINQ, REMOT, RMPCT; version 35 calls REMOT VSREG and has
        // the node NREG after it.
        const char* tail = v35_ ? "  100.00, -100.00,     0,   0,100.00\n" : "  100.00, -100.00,     0,100.00\n";
        std::size_t count = sameNames() ? std::max<std::size_t>(1, n() / 10) : n() >= 20 ? 1 + n() / 50000 : 0;
        for (std::size_t d = 0; d < count; ++d) {
            std::size_t a = anyBus(), b = near(a, 30);
            out_.text("'VSC ");
            out_.i(sameNames() ? 1 : static_cast<std::int64_t>(index_ * 100 + d + 1));
            out_.text("     ', 1, 0.7100,   1,1.0000,   0,1.0000,   0,1.0000,   0,1.0000\n");
            out_.i(num(a), 6);
            out_.text(", 2, 2, 209.000,1.00000,  100.0000, 0.0000,  0.00, 400.00,  1200.00,1.0000,");
            out_.text(tail);
            out_.i(num(b), 6);
            out_.text(", 1, 1,-209.000,1.00000,  100.0000, 0.0000,  0.00, 400.00,  1200.00,1.0000,");
            out_.text(tail);
        }
        out_.line("0 / END OF VSC DC LINE DATA, BEGIN IMPEDANCE CORRECTION DATA");
    }

    // Version 33: I, T1, F1, ... T11, F11 on one line. Version 35: I, T1, Re(F1), Im(F1), ...
    // six points a line, the further points on lines of their own, the table closed by the
    // point 0.0, 0.0, 0.0; the factors here are real.
    void impedanceTables() {
        columns("@!I,  T1,   Re(F1), Im(F1),   T2,   Re(F2), Im(F2),   T3,   Re(F3), Im(F3),   T4,   Re(F4),"
                " Im(F4),   T5,   Re(F5), Im(F5),   T6,   Re(F6), Im(F6)\n"
                "@!    T7,   Re(F7), Im(F7),   T8,   Re(F8), Im(F8),   T9,   Re(F9), Im(F9),   T10, Re(F10),"
                "Im(F10),   T11, Re(F11),Im(F11),   T12, Re(F12),Im(F12)\n"
                "@!      ...");
        for (std::int32_t t = 0; t < fr_.tables; ++t) {
            out_.i(fr_.table0 + t, 4);
            int pairs = static_cast<int>(r_.range(5, 11));
            if (pairs % 2 == 0) ++pairs;  // symmetric around 0 degrees
            int half = pairs / 2;
            int onLine = 0;  // points on the current line (version 35)
            const auto point = [&](std::int64_t deg, std::int64_t f) {
                if (!v35_) {
                    out_.comma();
                    out_.f(deg, 2, 7);
                    out_.comma();
                    out_.f(f, 5, 7);
                    return;
                }
                if (onLine == 6) {
                    out_.nl();
                    out_.text("     ");
                    onLine = 0;
                } else {
                    out_.comma();
                }
                out_.f(deg, 2, 7);
                out_.comma();
                out_.f(f, 5, 7);
                out_.text(", 0.00000");
                ++onLine;
            };
            for (int p = -half; p <= half; ++p) {
                std::int64_t step = (t % 2 == 0 ? 6000 : 9000) / (half > 0 ? half : 1);
                std::int64_t deg = static_cast<std::int64_t>(p) * step;  // degrees * 100
                std::int64_t f = 100000 - (half - (p < 0 ? -p : p)) * 90000 / (half > 0 ? half : 1);
                point(deg, f);
            }
            if (v35_) point(0, 0);
            out_.nl();
        }
        out_.line("0 / END OF IMPEDANCE CORRECTION DATA, BEGIN MULTI-TERMINAL DC DATA");
    }

    void multiTerminalDc() {
        columns("@!  'NAME',    NCONV,NDCBS,NDCLN,  MDC, VCONV,   VCMOD, VCONVN\n"
                "@!  IB, N,  ANGMX,  ANGMN,   RC,     XC,     EBAS,   TR,    TAP,    TPMX,   TPMN,   TSTP,"
                "   SETVL,   DCPF,  MARG,CNVCOD\n"
                "@!IDC, IB,AREA,ZONE,   'DCNAME',  IDC2, RGRND,OWNER\n"
                "@!IDC,JDC,'DCCKT',MET,  RDC,      LDC");
        if (n() >= 1000) {
            // Two converters, two DC buses and one DC link.
            std::size_t a = genBus(), b = anyBus();
            out_.text("'MTDC ");
            out_.i(sameNames() ? 1 : static_cast<std::int64_t>(index_ + 1));
            out_.text("', 2, 2, 1, 1, 500.00,    0,    0\n");
            for (std::size_t c : {a, b}) {
                out_.i(num(c), 6);
                out_.text(", 2,20.00, 5.00, 0.0000, 6.2700, 230.0,1.00000,1.00000,1.50000,0.51000,0.00625,"
                          "   300.00, 1.0000,  0.00000, 1\n");
            }
            out_.text("     1,");
            out_.i(num(a), 6);
            out_.comma();
            out_.i(bus_[a].area, 4);
            out_.comma();
            out_.i(bus_[a].zone, 4);
            out_.text(",'DC 1        ', 0,    0.0000,");
            out_.i(bus_[a].owner, 4);
            out_.nl();
            out_.text("     2,");
            out_.i(num(b), 6);
            out_.comma();
            out_.i(bus_[b].area, 4);
            out_.comma();
            out_.i(bus_[b].zone, 4);
            out_.text(",'DC 2        ', 0,    0.0000,");
            out_.i(bus_[b].owner, 4);
            out_.nl();
            out_.line("     1,     2,'1',1,    2.5000,     0.00");
        }
        out_.line("0 / END OF MULTI-TERMINAL DC DATA, BEGIN MULTI-SECTION LINE DATA");
    }

    void zones() {
        columns("@! I,   'ZONAME'");
        for (std::int32_t z = 0; z < fr_.zones; ++z) {
            out_.i(fr_.zone0 + z, 4);
            out_.comma();
            std::string name = "ZONE ";
            name += std::to_string(fr_.zone0 + z);
            out_.q(name, 12);
            out_.nl();
        }
        out_.line("0 / END OF ZONE DATA, BEGIN INTER-AREA TRANSFER DATA");
    }

    void transfers() {
        columns("@!ARFROM,ARTO,'TRID',PTRAN");
        if (fr_.areas >= 2) {
            for (std::int32_t a = 0; a < fr_.areas; ++a) {
                std::int32_t to = (a + 1) % fr_.areas;
                out_.i(fr_.area0 + a, 4);
                out_.comma();
                out_.i(fr_.area0 + to, 4);
                out_.text(a % 3 == 0 ? ",'A '," : ",'1 ',");
                out_.f(r_.range(-50000, 50000), 2, 10);
                out_.nl();
            }
        }
        out_.line("0 / END OF INTER-AREA TRANSFER DATA, BEGIN OWNER DATA");
    }

    void owners() {
        columns("@! I,   'OWNAME'");
        for (std::int32_t o = 0; o < fr_.owners; ++o) {
            out_.i(fr_.owner0 + o, 4);
            out_.comma();
            std::string name = kPlaces[(fr_.owner0 + o * 7) % kNumPlaces];
            if (name.size() > 7) name.resize(7);
            name += " PWR";
            out_.q(name, 12);
            out_.nl();
        }
        out_.line("0 / END OF OWNER DATA, BEGIN FACTS DEVICE DATA");
    }

    void facts() {
        columns("@!  'NAME',         I,     J,MODE,PDES,   QDES,  VSET,   SHMX,   TRMX,   VTMN,   VTMX,   VSMX,"
                "    IMX,   LINX,   RMPCT,OWNER,  SET1,    SET2,VSREF, FCREG,NREG,   'MNAME'");
        std::size_t count = sameNames() ? std::max<std::size_t>(1, n() / 5) : n() >= 20 ? 2 + n() / 20000 : 0;
        for (std::size_t d = 0; d < count; ++d) {
            std::size_t a = anyBus();
            bool series = d % 2 == 1;
            out_.text("'FACTS ");
            out_.i(sameNames() ? 1 : static_cast<std::int64_t>(index_ * 100 + d + 1));
            out_.text("',");
            out_.i(num(a), 6);
            out_.comma();
            out_.i(series ? num(near(a, 10)) : 0, 6);
            out_.text(", 1,     0.000,     0.000,1.00000,   100.000,  9999.000,0.90000,1.10000,1.00000,"
                      "     0.000, 0.05000,  100.0,");
            out_.i(bus_[a].owner, 4);
            // SET1, SET2, VSREF, REMOT, 'MNAME'; version 35 calls REMOT FCREG and has the
            // node NREG after it.
            out_.text(v35_ ? ",  0.0000,  0.0000,0,     0,   0,'            '\n"
                           : ",  0.0000,  0.0000,0,     0,'            '\n");
        }
        out_.line("0 / END OF FACTS DEVICE DATA, BEGIN SWITCHED SHUNT DATA");
    }

    // Version 35 has an ID after I, the node NREG after SWREG (version 33's SWREM) and a
    // status before each block: I, 'ID', MODSW, ..., SWREG, NREG, RMPCT, 'RMIDNT', BINIT,
    // S1, N1, B1, ...
    void switchedShunts() {
        columns("@!   I,'ID',MODSW,ADJM,ST, VSWHI,  VSWLO, SWREG,NREG, RMPCT,   'RMIDNT',     BINIT,S1,N1,    B1,"
                " S2,N2,    B2, S3,N3,    B3, S4,N4,    B4, S5,N5,    B5, S6,N6,    B6, S7,N7,    B7, S8,N8,    B8");
        for (std::size_t b = 0; b < n(); ++b) {
            if (!r_.chance(80)) continue;
            int blocks = static_cast<int>(r_.range(1, 4));
            std::int64_t total = 0;
            std::int64_t steps[4], size[4];
            for (int k = 0; k < blocks; ++k) {
                steps[k] = r_.range(1, 4);
                size[k] = r_.range(5, 60) * 100 * (k == 0 && r_.chance(300) ? -1 : 1);  // Mvar * 100
                total += steps[k] * size[k];
            }
            out_.i(num(b), 6);
            if (v35_) out_.text(",'1 '");
            out_.text(r_.chance(850) ? ",1,0,1," : ",2,1,1,");
            out_.text("1.05000,0.95000,");
            out_.i(r_.chance(150) ? num(near(b, 10)) : 0, 6);
            if (v35_) out_.text(",   0");
            out_.text(",100.0,'            ',");
            out_.f(total / 2, 2, 8);
            for (int k = 0; k < blocks; ++k) {
                out_.comma();
                if (v35_) out_.text(" 1,");
                out_.i(steps[k], 2);
                out_.comma();
                out_.f(size[k], 2, 8);
            }
            out_.nl();
        }
        out_.line("0 / END OF SWITCHED SHUNT DATA, BEGIN GNE DATA");
    }

    void inductionMachines() {
        columns("@!   I,'ID',ST,SC,DC,AREA,ZONE,OWNER,TC,BC, MBASE,RATEKV,PC,  PSET,     H,      A,      B,      D,"
                "      E,     RA,        XA,        XM,        R1,        X1,        R2,        X2,        X3,"
                "       E1,    SE1,   E2,    SE2,   IA1,   IA2, XAMULT");
        std::size_t count = n() >= 20 ? 1 + n() / 50000 : 0;
        for (std::size_t d = 0; d < count; ++d) {
            std::size_t a = anyBus();
            out_.i(num(a), 6);
            out_.text(",'M1',1,1,1,");
            out_.i(bus_[a].area, 4);
            out_.comma();
            out_.i(bus_[a].zone, 4);
            out_.comma();
            out_.i(bus_[a].owner, 4);
            out_.text(",1,1,  10.000,  13.800,1,   5.000, 1.0000, 0.0000, 0.0000, 0.0000, 1.0000, 0.0000,"
                      " 0.1000, 3.0000, 0.0200, 0.1200, 0.0300, 0.1000, 0.0000, 1.0000, 0.0300, 1.2000,"
                      " 0.0800, 0.0000, 0.0000, 0.0000\n");
        }
        out_.line(v35_ ? "0 / END OF INDUCTION MACHINE DATA, BEGIN SUBSTATION DATA" : "0 / END OF INDUCTION MACHINE DATA");
    }

    const Options& opt_;
    const std::vector<std::int32_t>& nums_;
    const std::vector<Fragment>& frags_;
    const Fragment& fr_;
    std::size_t index_;
    bool v35_;
    Rng r_;
    Out out_;
    Out multisection_{4096};
    std::vector<Machine> machines_;  // with --dyr: every machine, in file order
    std::vector<BusInfo> bus_;
    // Position, not number, of the swing bus within the fragment.
    std::size_t swing_ = 0;
};

void usage(std::FILE* to) {
    std::fputs("usage: vavuriv_gen --buses N --fragments F --out DIR [--seed S]\n"
               "                   [--numbering dense|spread|adversarial] [--raw-version 33|35] [--dyr]\n"
               "                   [--shape plain|same-names|hub|many-fragments]\n"
               "Writes F synthetic PSS/E fragments DIR/frag_01.raw ... holding N buses in total,\n"
               "in RAW version 33 (the default) or 35; both versions hold the same network. Bus\n"
               "numbers rise with the gaps of a real numbering plan (dense, the default), with\n"
               "gaps of 1 to 127 (spread), or as far apart but chosen to crowd a plain\n"
               "multiplicative hash (adversarial). --dyr also writes each fragment's dynamics data\n"
               "beside it (frag_01.dyr ...: GENROU, SEXS and TGOV1 for every machine, IEEEST for\n"
               "every tenth); the RAW files stay the same bytes. The same N, F, S, numbering and\n"
               "version always give the same bytes. --shape gives a set that a joined conversion\n"
               "finds hard: same-names (devices of one name in every fragment, tables of one\n"
               "number), hub (a bus 100 in every fragment, two branches to it from every bus),\n"
               "many-fragments (a bus 100 in every fragment, one branch to it from each).\n",
               to);
}

// Accepts a plain decimal number and leaves value untouched on failure. A null text is what main()
// passes when the option was the last word of the command line.
bool parseCount(const char* text, std::uint64_t& value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    // strtoull() sets errno on overflow but does not clear it on success, so an old value would
    // look like a failure.
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    // The end must be reached, which refuses "10k". The minus sign needs its own test because
    // strtoull() accepts it and wraps: -1 would become 18446744073709551615.
    if (errno != 0 || *end != '\0' || text[0] == '-') return false;
    value = v;
    return true;
}

// Writes `text` to `path` with one fwrite; false (and a message) when it cannot.
bool writeFile(const std::string& path, const std::string& text) {
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr) {
        std::fprintf(stderr, "vavuriv_gen: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), fp) == text.size();
    ok = std::fclose(fp) == 0 && ok;
    if (!ok) std::fprintf(stderr, "vavuriv_gen: write error on %s\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    bool haveBuses = false;
    for (int a = 1; a < argc; ++a) {
        std::string_view arg = argv[a];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (arg == "--dyr") {  // the one option without a value
            opt.dyr = true;
            continue;
        }
        const char* val = a + 1 < argc ? argv[a + 1] : nullptr;
        ++a;  // the option's value
        bool ok = true;
        if (arg == "--buses") {
            ok = parseCount(val, opt.buses);
            haveBuses = ok;
        } else if (arg == "--fragments") {
            ok = parseCount(val, opt.fragments);
        } else if (arg == "--seed") {
            ok = parseCount(val, opt.seed);
        } else if (arg == "--numbering") {
            const std::string_view v = val != nullptr ? val : "";
            if (v == "dense") {
                opt.numbering = Numbering::dense;
            } else if (v == "spread") {
                opt.numbering = Numbering::spread;
            } else if (v == "adversarial") {
                opt.numbering = Numbering::adversarial;
            } else {
                std::fprintf(stderr, "vavuriv_gen: --numbering takes dense, spread or adversarial\n");
                usage(stderr);
                return 2;
            }
        } else if (arg == "--shape") {
            const std::string_view v = val != nullptr ? val : "";
            if (v == "plain") {
                opt.shape = Shape::plain;
            } else if (v == "same-names") {
                opt.shape = Shape::sameNames;
            } else if (v == "hub") {
                opt.shape = Shape::hub;
            } else if (v == "many-fragments") {
                opt.shape = Shape::manyFragments;
            } else {
                std::fprintf(stderr, "vavuriv_gen: --shape takes plain, same-names, hub or many-fragments\n");
                usage(stderr);
                return 2;
            }
        } else if (arg == "--raw-version") {
            const std::string_view v = val != nullptr ? val : "";
            if (v == "33") {
                opt.rawVersion = 33;
            } else if (v == "35") {
                opt.rawVersion = 35;
            } else {
                std::fprintf(stderr, "vavuriv_gen: --raw-version takes 33 or 35\n");
                usage(stderr);
                return 2;
            }
        } else if (arg == "--out") {
            ok = val != nullptr && *val != '\0';
            if (ok) opt.out = val;
        } else {
            std::fprintf(stderr, "vavuriv_gen: unknown argument '%s'\n", argv[a - 1]);
            usage(stderr);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "vavuriv_gen: %s needs a value\n", argv[a - 1]);
            usage(stderr);
            return 2;
        }
    }
    if (!haveBuses || opt.out.empty() || opt.fragments == 0 || opt.buses < opt.fragments ||
        opt.buses > 100000000ull || opt.fragments > 99999) {
        std::fputs("vavuriv_gen: need --buses N and --out DIR, with 1 <= F <= N <= 100000000, F <= 99999\n",
                   stderr);
        usage(stderr);
        return 2;
    }

    auto start = std::chrono::steady_clock::now();
    std::error_code ec;
    std::filesystem::create_directories(opt.out, ec);
    if (ec) {
        std::fprintf(stderr, "vavuriv_gen: cannot create %s: %s\n", opt.out.c_str(), ec.message().c_str());
        return 1;
    }

    // Split the buses evenly; the first fragments take the remainder.
    const std::size_t F = static_cast<std::size_t>(opt.fragments);
    std::vector<Fragment> frags(F);
    std::size_t first = 0;
    std::int32_t area = 1, zone = 1, owner = 1, table = 1;
    for (std::size_t f = 0; f < F; ++f) {
        Fragment& fr = frags[f];
        fr.first = first;
        fr.count = static_cast<std::size_t>(opt.buses / F + (f < opt.buses % F ? 1 : 0));
        first += fr.count;
        auto per100 = [&](std::size_t k) {
            return static_cast<std::int32_t>(std::max<std::size_t>(1, (fr.count * k + 50) / 100));
        };
        fr.area0 = area;
        fr.areas = per100(1);
        fr.zone0 = zone;
        fr.zones = per100(2);
        fr.owner0 = owner;
        fr.owners = per100(1);
        if (opt.shape == Shape::sameNames) table = 1;  // every fragment's tables from 1 on
        fr.table0 = table;
        fr.tables = per100(2);
        area += fr.areas;
        zone += fr.zones;
        owner += fr.owners;
        table += fr.tables;
    }

    // Bus numbers: one rising sequence, with the gaps of the numbering chosen; each
    // fragment starts at the next thousand, so no number is used in two fragments and a
    // tie line names a bus that only the neighbouring fragment holds.
    std::vector<std::int32_t> numbers(static_cast<std::size_t>(opt.buses));
    {
        Rng r(opt.seed);
        std::int64_t cur = 101;
        const auto settle = [&] {  // the next number of the numbering from cur on
            if (opt.numbering == Numbering::adversarial)
                while (cur <= INT32_MAX && !crowdsAPlainHash(cur)) ++cur;
        };
        for (std::size_t f = 0; f < F && cur <= INT32_MAX; ++f) {
            if (f > 0) cur = (cur / 1000 + 1) * 1000 + 1;
            settle();
            for (std::size_t b = 0; b < frags[f].count && cur <= INT32_MAX; ++b) {
                numbers[frags[f].first + b] = static_cast<std::int32_t>(cur);
                switch (opt.numbering) {
                    case Numbering::dense: cur += r.chance(850) ? 1 : r.range(2, 9); break;
                    case Numbering::spread: cur += r.range(1, 127); break;
                    case Numbering::adversarial: ++cur; break;
                }
                settle();
            }
        }
        if (cur > INT32_MAX) {
            std::fputs("vavuriv_gen: too many buses for 32-bit bus numbers\n", stderr);
            return 2;
        }
    }

    const int width = F >= 10000 ? 5 : F >= 1000 ? 4 : F >= 100 ? 3 : 2;
    std::uint64_t total = 0, dyrTotal = 0;
    for (std::size_t f = 0; f < F; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "frag_%0*zu", width, f + 1);
        const std::filesystem::path stem = std::filesystem::path(opt.out) / name;
        std::string text, dyr;
        {
            FragmentWriter w(opt, numbers, frags, f);
            text = std::move(w.build());
            if (opt.dyr) dyr = w.buildDyr();
        }
        if (!writeFile(stem.string() + ".raw", text)) return 1;
        total += text.size();
        if (opt.dyr) {
            if (!writeFile(stem.string() + ".dyr", dyr)) return 1;
            dyrTotal += dyr.size();
        }
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (opt.dyr) {
        std::fprintf(stderr, "vavuriv_gen: %llu buses in %zu fragment(s), %.1f MB and %.1f MB of dynamics data in %.2f s\n",
                     static_cast<unsigned long long>(opt.buses), F, static_cast<double>(total) / 1e6,
                     static_cast<double>(dyrTotal) / 1e6, secs);
    } else {
        std::fprintf(stderr, "vavuriv_gen: %llu buses in %zu fragment(s), %.1f MB in %.2f s\n",
                     static_cast<unsigned long long>(opt.buses), F, static_cast<double>(total) / 1e6, secs);
    }
    return 0;
}
