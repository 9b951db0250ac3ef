// Area interchange, zone, inter-area transfer and owner records. Only the area slack
// bus is a bus reference; area, zone and owner numbers are not renumbered.
#include <array>

#include "raw/columns.h"
#include "raw/families.h"

namespace vavuriv {

namespace {

constexpr std::array<Column<Area>, 5> kAreaColumns{{
    integer(&Area::i, 0),
    busNumber(&Area::isw, Conv::busUnlessZero),
    real(&Area::pdes, 0.0),
    real(&Area::ptol, 10.0),
    text(&Area::arname, "            "),
}};

constexpr std::array<Column<Zone>, 2> kZoneColumns{{
    integer(&Zone::i, 0),
    text(&Zone::zoname, "            "),
}};

constexpr std::array<Column<InterareaTransfer>, 4> kInterareaTransferColumns{{
    integer(&InterareaTransfer::arfrom, 0),
    integer(&InterareaTransfer::arto, 0),
    text(&InterareaTransfer::trid, "1"),
    real(&InterareaTransfer::ptran, 0.0),
}};

constexpr std::array<Column<Owner>, 2> kOwnerColumns{{
    integer(&Owner::i, 0),
    text(&Owner::owname, "            "),
}};

// One line, one record, read and written through its table.
template <class R, std::size_t N>
void take(std::vector<R>& list, const std::array<Column<R>, N>& cols, const FieldList& f,
          RowContext ctx) {
  R r{};
  readColumns<R>(r, cols, f, ctx);
  list.push_back(std::move(r));
}

}  // namespace

void VELT::takeArea(const FieldList& f) { take(vpArea, kAreaColumns, f, RowContext{*this, Family::area}); }
void VELT::takeZone(const FieldList& f) { take(vpZone, kZoneColumns, f, RowContext{*this, Family::zone}); }
void VELT::takeInterareaTransfer(const FieldList& f) {
  take(vpInterareaTransfer, kInterareaTransferColumns, f, RowContext{*this, Family::interareaTransfer});
}
void VELT::takeOwner(const FieldList& f) { take(vpOwner, kOwnerColumns, f, RowContext{*this, Family::owner}); }

void VELT::readRawAreaData(std::string line) { takeArea(scan(line)); }
void VELT::readRawZoneData(std::string line) { takeZone(scan(line)); }
void VELT::readRawInterareaTransferData(std::string line) { takeInterareaTransfer(scan(line)); }
void VELT::readRawOwnerData(std::string line) { takeOwner(scan(line)); }

void writeArea(LineWriter& w, const Area& r) { writeRecord(w, r, kAreaColumns); }
void writeZone(LineWriter& w, const Zone& r) { writeRecord(w, r, kZoneColumns); }
void writeInterareaTransfer(LineWriter& w, const InterareaTransfer& r) { writeRecord(w, r, kInterareaTransferColumns); }
void writeOwner(LineWriter& w, const Owner& r) { writeRecord(w, r, kOwnerColumns); }

}  // namespace vavuriv
