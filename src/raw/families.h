// The record writers of every family, used by the file frame.
#pragma once
#include "case/velt.h"
#include "util/line_writer.h"

namespace vavuriv {

// SBASE, REV and BASFRQ of a case whose first line is missing.
CaseIdentity defaultCaseIdentity();

void writeCaseIdentity(LineWriter& w, const CaseIdentity& r);
void writeBus(LineWriter& w, const Bus& r);
void writeLoad(LineWriter& w, const Load& r);
void writeFixedShunt(LineWriter& w, const FixedShunt& r);
void writeGenerator(LineWriter& w, const Generator& r);
void writeSwitchedShunt(LineWriter& w, const SwitchedShunt& r);
void writeBranch(LineWriter& w, const Branch& r);
void writeXfmr(LineWriter& w, const Xfmr& r);
void writeArea(LineWriter& w, const Area& r);
void writeZone(LineWriter& w, const Zone& r);
void writeInterareaTransfer(LineWriter& w, const InterareaTransfer& r);
void writeOwner(LineWriter& w, const Owner& r);
void writeImpTable(LineWriter& w, const ImpTable& r);
void writeMultisection(LineWriter& w, const Multisection& r);

}  // namespace vavuriv
