#!/usr/bin/env python3
"""Checks a case of RAW version 30 to 35 against its version 33 form written by
`convert --complete`: the input is read by the small reader of this script (its own
column lists per version, from the format notes and the `@!` header lines of real
files), the output by grg-pssedata, a RAW v33 reader written by others; every column
the peer exposes must hold the input's value, record by record in file order.

    versions_compare.py [--peer-dir DIR] [--input-version N] INPUT OUTPUT MAPPER
    versions_compare.py --counts [--input-version N] [--readme README] INPUT...

MAPPER is the converter's Out_global_mapper.csv (rows: fragment, original bus number,
new bus number; fragment 1 is used). Bus numbers are compared through it (sign kept,
0 stays 0, a number it does not know stays as it is), bus names must be
'BUS<new number>', reals agree within a relative 1e-9, texts without their quotes and
trailing blanks. A column the input's version lacks, or leaves blank or omitted, is
expected to hold its RAW default. What converting to version 33 changes:
  - v30 bus GL/BL not both 0: a fixed shunt (I, '1', 1, GL, BL), in bus order;
  - v34/v35 system switching devices: branches after the input's branches (R 0, X,
    B 0, RATEA..C = RATE1..3, GI..BJ 0, ST = STAT, MET, LEN 0; CKT kept when it begins
    with '@' or '*', else '@' (STYPE 2) or '*' (STYPE 1, 3) and its first character);
  - v35 switched-shunt blocks with S = 0 dropped, the others kept in order;
  - v34/v35 impedance tables: T and Re(F) of at most 11 points;
  - v30 two-terminal DC, FACTS and multi-terminal DC records: the number that starts
    them is their name;
  - the system-wide block and the substations have no v33 place and are not compared;
    nor are the two title lines, which the converter writes its own.
Each section must have as many records in the output as the input gives it. GNE
records are counted only (the peer skips them); DUM2..DUM9 of multi-section lines,
which the peer drops, are read from the output by this script's own reader.

--counts only reads each INPUT and prints its records per section; with --readme, it
also compares them with the table of record counts of that README, and it always
lists where a `@!` header line of the input names other columns than the lists here.

Exit status: 0 equal, 1 different (or the output cannot be read), 2 bad arguments,
77 skipped (the peer reader is absent).
"""

import sys

sys.dont_write_bytecode = True

import argparse
import csv
import io
import math
import os
import re
import warnings
from contextlib import redirect_stdout

SKIP = 77


def numbered(pattern, count):
    return ' '.join(pattern.format(k) for k in range(1, count + 1))


OWNERS = 'O1 F1 O2 F2 O3 F3 O4 F4'
RATES = numbered('RATE{}', 12)
DUMMIES = numbered('DUM{}', 9)

# Column names per line kind and version: a list holds from its version up to the next
# one listed; '+ ...' appends to the list of the version before. The v33 names are the
# peer's field names (upper case); other versions use their own `@!` header names,
# which RENAME turns into v33 names. 2tdci (inverter line) is 2tdcr with the last R
# made I.
COLUMNS = {
    'case': {30: 'IC SBASE REV XFRRAT NXFRAT BASFRQ'},
    'bus': {30: 'I NAME BASKV IDE GL BL AREA ZONE VM VA OWNER',
            31: 'I NAME BASKV IDE AREA ZONE OWNER VM VA',
            33: '+ NVHI NVLO EVHI EVLO'},
    'load': {30: 'I ID STATUS AREA ZONE PL QL IP IQ YP YQ OWNER', 32: '+ SCALE',
             33: '+ INTRPT', 34: '+ DGENP DGENQ DGENF', 35: '+ LOADTYPE'},
    'fsh': {31: 'I ID STATUS GL BL'},
    'gen': {30: 'I ID PG QG QT QB VS IREG MBASE ZR ZX RT XT GTAP STAT RMPCT PT PB ' + OWNERS,
            31: '+ WMOD WPF', 34: '+ NREG',
            35: 'I ID PG QG QT QB VS IREG NREG MBASE ZR ZX RT XT GTAP STAT RMPCT PT PB BASLOD '
                + OWNERS + ' WMOD WPF'},
    'br': {30: 'I J CKT R X B RATEA RATEB RATEC GI BI GJ BJ ST LEN ' + OWNERS,
           31: 'I J CKT R X B RATEA RATEB RATEC GI BI GJ BJ ST MET LEN ' + OWNERS,
           34: 'I J CKT R X B NAME ' + RATES + ' GI BI GJ BJ STAT MET LEN ' + OWNERS},
    'ssd': {34: 'I J CKT X ' + RATES + ' STAT NSTAT MET STYPE NAME'},
    'xf1': {30: 'I J K CKT CW CZ CM MAG1 MAG2 NMETR NAME STAT ' + OWNERS, 33: '+ VECGRP',
            34: '+ ZCOD'},
    'xf2': {30: 'R1-2 X1-2 SBASE1-2 R2-3 X2-3 SBASE2-3 R3-1 X3-1 SBASE3-1 VMSTAR ANSTAR'},
    'xfw': {30: 'WINDV1 NOMV1 ANG1 RATA1 RATB1 RATC1 COD1 CONT1 RMA1 RMI1 VMA1 VMI1 NTP1 TAB1 CR1 CX1',
            31: '+ CNXA1',
            34: 'WINDV1 NOMV1 ANG1 ' + numbered('RATE1-{}', 12)
                + ' COD1 CONT1 RMA1 RMI1 VMA1 VMI1 NTP1 TAB1 CR1 CX1 CNXA1 NOD1',
            35: 'WINDV1 NOMV1 ANG1 ' + numbered('RATE1-{}', 12)
                + ' COD1 CONT1 NOD1 RMA1 RMI1 VMA1 VMI1 NTP1 TAB1 CR1 CX1 CNXA1'},
    'area': {30: 'I ISW PDES PTOL ARNAME'},
    '2tdc1': {30: 'NAME MDC RDC SETVL VSCHD VCMOD RCOMP DELTI METER DCVMIN CCCITMX CCCACC'},
    '2tdcr': {30: 'IPR NBR ANMXR ANMNR RCR XCR EBASR TRR TAPR TMXR TMNR STPR ICR IFR ITR IDR XCAPR',
              34: '+ NDR',
              35: 'IPR NBR ANMXR ANMNR RCR XCR EBASR TRR TAPR TMXR TMNR STPR ICR NDR IFR ITR IDR XCAPR'},
    'vsc1': {30: 'NAME MDC RDC ' + OWNERS},
    'vscc': {30: 'IBUS TYPE MODE DCSET ACSET ALOSS BLOSS MINLOSS SMAX IMAX PWF MAXQ MINQ REMOT RMPCT',
             34: 'IBUS TYPE MODE DCSET ACSET ALOSS BLOSS MINLOSS SMAX IMAX PWF MAXQ MINQ VSREG RMPCT NREG',
             35: 'IBUS TYPE MODE DCSET ACSET ALOSS BLOSS MINLOSS SMAX IMAX PWF MAXQ MINQ VSREG NREG RMPCT'},
    'imp': {30: 'I ' + numbered('T{0} F{0}', 11)},
    'mtdc1': {30: 'NAME NCONV NDCBS NDCLN MDC VCONV VCMOD VCONVN'},
    'mtdcc': {30: 'IB N ANGMX ANGMN RC XC EBAS TR TAP TPMX TPMN TSTP SETVL DCPF MARG CNVCOD'},
    'mtdcb': {30: 'IDC IB AREA ZONE DCNAME IDC2 RGRND OWNER'},
    'mtdcl': {30: 'IDC JDC DCCKT MET RDC LDC'},
    'msl': {30: 'I J ID ' + DUMMIES, 31: 'I J ID MET ' + DUMMIES},
    'zone': {30: 'I ZONAME'},
    'iat': {30: 'ARFROM ARTO TRID PTRAN'},
    'owner': {30: 'I OWNAME'},
    'facts': {30: 'NAME I J MODE PDES QDES VSET SHMX TRMX VTMN VTMX VSMX IMX LINX RMPCT OWNER SET1 SET2 VSREF',
              31: '+ REMOT MNAME',
              34: 'NAME I J MODE PDES QDES VSET SHMX TRMX VTMN VTMX VSMX IMX LINX RMPCT OWNER SET1 SET2 '
                  'VSREF FCREG MNAME NREG',
              35: 'NAME I J MODE PDES QDES VSET SHMX TRMX VTMN VTMX VSMX IMX LINX RMPCT OWNER SET1 SET2 '
                  'VSREF FCREG NREG MNAME'},
    # v31 as v30: no real v31 switched shunt was found; MATPOWER and PowerFlowData
    # read it so, GridCal with ADJM and STAT.
    'swsh': {30: 'I MODSW VSWHI VSWLO SWREM RMPCT RMIDNT BINIT ' + numbered('N{0} B{0}', 8),
             32: 'I MODSW ADJM STAT VSWHI VSWLO SWREM RMPCT RMIDNT BINIT ' + numbered('N{0} B{0}', 8),
             34: 'I MODSW ADJM ST VSWHI VSWLO SWREG RMPCT RMIDNT BINIT ' + numbered('N{0} B{0}', 8) + ' NREG',
             35: 'I ID MODSW ADJM ST VSWHI VSWLO SWREG NREG RMPCT RMIDNT BINIT ' + numbered('S{0} N{0} B{0}', 8)},
    'im': {33: 'I ID STAT SCODE DCODE AREA ZONE OWNER TCODE BCODE MBASE RATEKV PCODE PSET H A B D E '
               'RA XA XM R1 X1 R2 X2 X3 E1 SE1 E2 SE2 IA1 IA2 XAMULT'},
}

# Names of other versions (and header spellings) -> v33 names, per line kind.
RENAME = {
    'load': {'STAT': 'STATUS'},
    'br': {'RATE1': 'RATEA', 'RATE2': 'RATEB', 'RATE3': 'RATEC', 'STAT': 'ST'},
    'xfw': {'RATE1-1': 'RATA1', 'RATE1-2': 'RATB1', 'RATE1-3': 'RATC1'},
    'vscc': {'VSREG': 'REMOT'},
    'facts': {'FCREG': 'REMOT'},
    'swsh': {'SWREG': 'SWREM', 'ST': 'STAT'},
    'im': {'ST': 'STAT', 'SC': 'SCODE', 'DC': 'DCODE', 'TC': 'TCODE', 'BC': 'BCODE',
           'PC': 'PCODE', 'XAMUL': 'XAMULT'},
}

# RAW defaults of v33 columns. '@BUS': the same column of bus I; '@OWNER': the owner
# of bus I; '@SBASE': the case's SBASE; '@WINDV': the winding bus's base kV when
# CW = 2, else 1. XFRRAT and NXFRAT default to a program option setting, not to a
# value: left out, they are not compared.
OWNER_DEFAULTS = 'O1=@OWNER F1=1 O2=0 F2=1 O3=0 F3=1 O4=0 F4=1'
DEFAULTS = {
    'case': 'IC=0 SBASE=100 BASFRQ=60',
    'bus': 'NAME= BASKV=0 IDE=1 GL=0 BL=0 AREA=1 ZONE=1 OWNER=1 VM=1 VA=0 NVHI=1.1 NVLO=0.9 '
           'EVHI=1.1 EVLO=0.9',
    'load': 'ID=1 STATUS=1 AREA=@BUS ZONE=@BUS OWNER=@BUS PL=0 QL=0 IP=0 IQ=0 YP=0 YQ=0 '
            'SCALE=1 INTRPT=0',
    'fsh': 'ID=1 STATUS=1 GL=0 BL=0',
    'gen': 'ID=1 PG=0 QG=0 QT=9999 QB=-9999 VS=1 IREG=0 MBASE=@SBASE ZR=0 ZX=1 RT=0 XT=0 '
           'GTAP=1 STAT=1 RMPCT=100 PT=9999 PB=-9999 WMOD=0 WPF=1 ' + OWNER_DEFAULTS,
    'br': 'CKT=1 R=0 B=0 RATEA=0 RATEB=0 RATEC=0 GI=0 BI=0 GJ=0 BJ=0 ST=1 MET=1 LEN=0 '
          + OWNER_DEFAULTS,
    'xf1': 'K=0 CKT=1 CW=1 CZ=1 CM=1 MAG1=0 MAG2=0 NMETR=2 NAME= STAT=1 VECGRP= ' + OWNER_DEFAULTS,
    'xf2': 'R1-2=0 SBASE1-2=@SBASE R2-3=0 SBASE2-3=@SBASE R3-1=0 SBASE3-1=@SBASE VMSTAR=1 ANSTAR=0',
    'xfw': 'WINDV1=@WINDV NOMV1=0 ANG1=0 RATA1=0 RATB1=0 RATC1=0 COD1=0 CONT1=0 RMA1=1.1 RMI1=0.9 '
           'VMA1=1.1 VMI1=0.9 NTP1=33 TAB1=0 CR1=0 CX1=0 CNXA1=0',
    'area': 'ISW=0 PDES=0 PTOL=10 ARNAME=',
    '2tdc1': 'MDC=0 VCMOD=0 RCOMP=0 DELTI=0 METER=I DCVMIN=0 CCCITMX=20 CCCACC=1',
    '2tdcr': 'TRR=1 TAPR=1 TMXR=1.5 TMNR=0.51 STPR=0.00625 ICR=0 IFR=0 ITR=0 IDR=1 XCAPR=0',
    'vsc1': 'MDC=1 O1=0 F1=1 O2=0 F2=1 O3=0 F3=1 O4=0 F4=1',
    'vscc': 'MODE=1 ACSET=1 ALOSS=0 BLOSS=0 MINLOSS=0 SMAX=0 IMAX=0 PWF=1 MAXQ=9999 MINQ=-9999 '
            'REMOT=0 RMPCT=100',
    'imp': ' '.join('T%d=0 F%d=0' % (k, k) for k in range(1, 12)),
    'mtdc1': 'MDC=0 VCMOD=0 VCONVN=0',
    'mtdcc': 'TR=1 TAP=1 TPMX=1.5 TPMN=0.51 TSTP=0.00625 DCPF=1 MARG=0 CNVCOD=1',
    'mtdcb': 'IB=0 AREA=1 ZONE=1 DCNAME= IDC2=0 RGRND=0 OWNER=1',
    'mtdcl': 'DCCKT=1 MET=1 LDC=0',
    'msl': 'ID=&1 MET=1 ' + ' '.join('DUM%d=0' % k for k in range(1, 10)),
    'zone': 'ZONAME=',
    'iat': 'TRID=1 PTRAN=0',
    'owner': 'OWNAME=',
    'facts': 'J=0 MODE=1 PDES=0 QDES=0 VSET=1 SHMX=9999 TRMX=9999 VTMN=0.9 VTMX=1.1 VSMX=1 IMX=0 '
             'LINX=0.05 RMPCT=100 OWNER=1 SET1=0 SET2=0 VSREF=0 REMOT=0 MNAME=',
    'swsh': 'MODSW=1 ADJM=0 STAT=1 VSWHI=1 VSWLO=1 SWREM=0 RMPCT=100 RMIDNT= BINIT=0 '
            + ' '.join('N%d=0 B%d=0' % (k, k) for k in range(1, 9)),
    'im': 'ID=1 STAT=1 SCODE=1 DCODE=2 AREA=@BUS ZONE=@BUS OWNER=@BUS TCODE=1 BCODE=1 '
          'MBASE=@SBASE RATEKV=0 PCODE=1 PSET=0 H=1 A=1 B=1 D=1 E=1 RA=0 XA=0 XM=2.5 R1=999 '
          'X1=999 R2=999 X2=999 X3=0 E1=1 SE1=0 E2=1.2 SE2=0 IA1=0 IA2=0 XAMULT=1',
}

# The v33 columns that hold an AC bus number (DC bus numbers IDC, JDC, IDC2 do not).
BUS_COLUMNS = {
    'bus': 'I', 'load': 'I', 'fsh': 'I', 'gen': 'I IREG', 'br': 'I J', 'xf1': 'I J K',
    'xfw': 'CONT1', 'area': 'ISW', '2tdcr': 'IPR ICR IFR ITR', '2tdci': 'IPI ICI IFI ITI',
    'vscc': 'IBUS REMOT', 'mtdc1': 'VCONV VCONVN', 'mtdcc': 'IB', 'mtdcb': 'IB',
    'msl': 'I J ' + DUMMIES, 'facts': 'I J REMOT', 'swsh': 'I SWREM', 'im': 'I',
}

# Fewest fields the peer takes on a line (its README): shorter output lines are padded
# in memory with the RAW defaults of the columns left out.
PEER_MIN = {'bus': 9, 'load': 13, 'fsh': 5, 'gen': 20, 'br': 18, 'xf1': 20, 'xfw': 17,
            '2tdc1': 12, '2tdcr': 17, '2tdci': 17, 'vsc1': 3, 'vscc': 13, 'mtdc1': 8,
            'mtdcc': 16, 'mtdcb': 8, 'mtdcl': 6, 'msl': 5, 'zone': 2, 'iat': 4, 'owner': 2,
            'facts': 19, 'swsh': 12, 'im': 34}

ORDER = {
    30: 'bus load gen br xf area 2tdc vsc swsh imp mtdc msl zone iat owner facts',
    31: 'bus load fsh gen br xf area 2tdc vsc imp mtdc msl zone iat owner facts swsh',
    32: '+ gne',
    33: '+ im',
    34: 'bus load fsh gen br ssd xf area 2tdc vsc imp mtdc msl zone iat owner facts swsh gne im sub',
}

# Section -> the peer's list of records.
FAMILY = {'bus': 'buses', 'load': 'loads', 'fsh': 'fixed_shunts', 'gen': 'generators',
          'br': 'branches', 'xf': 'transformers', 'area': 'areas', '2tdc': 'tt_dc_lines',
          'vsc': 'vsc_dc_lines', 'imp': 'transformer_corrections', 'mtdc': 'mt_dc_lines',
          'msl': 'line_groupings', 'zone': 'zones', 'iat': 'transfers', 'owner': 'owners',
          'facts': 'facts', 'swsh': 'switched_shunts', 'gne': 'gnes',
          'im': 'induction_machines'}
COUNTED_ONLY = ('sw', 'ssd', 'sub')  # no v33 section of their own

# `@!` header lines of a section, in order, and the line kind each lists.
HEADER_KINDS = {'xf': ['xf1', 'xf2', 'xfw', 'xfw', 'xfw'], '2tdc': ['2tdc1', '2tdcr', '2tdci'],
                'vsc': ['vsc1', 'vscc'], 'mtdc': ['mtdc1', 'mtdcc', 'mtdcb', 'mtdcl'],
                'imp': [], 'gne': [], 'sub': [], 'sw': []}

# The text after END OF in a terminator, matched in this order.
TERMINATOR_NAMES = [
    ('sw', 'SYSTEM-WIDE'), ('ssd', 'SYSTEM SWITCHING'), ('fsh', 'FIXED SHUNT'),
    ('swsh', 'SWITCHED SHUNT|SHUNT'), ('imp', '(TRANSFORMER )?IMPEDANCE'),
    ('xf', 'TRANSFORMER'), ('mtdc', 'MULTI-TERMINAL'), ('2tdc', 'TWO-TERMINAL|2-TERMINAL'),
    ('vsc', 'VSC|VOLTAGE SOURCE'), ('msl', 'MULTI-SECTION'),
    ('iat', 'INTER-AREA|AREA TRANSACTION'), ('area', 'AREA'), ('bus', 'BUS'), ('load', 'LOAD'),
    ('gne', 'GNE|GEN DEVICE'), ('gen', 'GENERATOR|UNIT'), ('br', 'BRANCH'), ('zone', 'ZONE'),
    ('owner', 'OWNER'), ('facts', 'FACTS'), ('im', 'INDUCTION'), ('sub', 'SUBSTATION')]


def by_version(table, version):
    """The entry of a {version: value} table for a version ('+' lists extend)."""
    words = None
    for v in sorted(table):
        if v > version:
            break
        text = table[v]
        words = (words or []) + text.split()[1:] if text.startswith('+') else text.split()
    return words


def columns(kind, version):
    if kind == '2tdci':
        return [c[:-1] + 'I' for c in columns('2tdcr', version)]
    return by_version(COLUMNS[kind], version) or []


def section_order(version):
    return by_version(ORDER, min(version, 34))


def rename(kind, name):
    if kind == '2tdci':
        return rename('2tdcr', name[:-1] + 'R')[:-1] + 'I'
    return RENAME.get(kind, {}).get(name, name)


def defaults(kind):
    if kind == '2tdci':
        return {k[:-1] + 'I': v for k, v in defaults('2tdcr').items()}
    return dict(item.split('=', 1) for item in DEFAULTS.get(kind, '').split())


def peer_attr(kind, column):
    name = column.lower().replace('-', '')
    if kind == 'xfw':
        name = name[:-1]
    return {'baskv': 'basekv', 'arname': 'arnam'}.get(name, name)


# ---------------------------------------------------------------- reading RAW text

def split_fields(line):
    """The fields of a line as (text, quoted) pairs, and where its comment starts.
    Fields are separated by a comma or by blanks; two commas leave an empty field;
    '...' and "..." are texts; '/' outside them starts a comment."""
    fields, i, n, after_separator = [], 0, len(line), True
    while i < n:
        c = line[i]
        if c in ' \t':
            i += 1
        elif c == ',':
            if after_separator:
                fields.append(('', False))
            after_separator = True
            i += 1
        elif c == '/':
            return fields, i
        elif c in '\'"':
            end = closing_quote(line, i, ',' in line)
            fields.append((line[i + 1:end].replace(c + c, c), True))
            i, after_separator = end + 1, False
        else:
            end = i
            while end < n and line[end] not in ' \t,/':
                end += 1
            fields.append((line[i:end], False))
            i, after_separator = end, False
    return fields, n


def closing_quote(line, start, commas):
    """Where the text opened at start ends: at its quote mark that is not doubled and,
    on a line with commas, is followed by a comma, a '/' or the end of the line (a
    quote mark inside a name stays in it); at the first one when none is."""
    quote, first, k = line[start], None, start + 1
    while True:
        k = line.find(quote, k)
        if k < 0:
            return len(line) if first is None else first
        if line[k + 1:k + 2] == quote:
            k += 2
            continue
        first = k if first is None else first
        if not commas or re.match(r'\s*([,/]|$)', line[k + 1:]):
            return k
        k += 1


def is_zero(field):
    try:
        return float(field[0]) == 0
    except ValueError:
        return False


def is_number(field):
    try:
        float(field[0])
        return not field[1]
    except ValueError:
        return False


def as_int(cell, default=0):
    """The integer of the first of cell (a list of texts or of fields), or default."""
    text = cell[0][0] if cell and isinstance(cell[0], tuple) else (cell[0] if cell else '')
    return int(float(text)) if text and text.strip() else default


class RawError(Exception):
    pass


class Record:
    """One record: its pieces (role, line kind, fields, line index) in file order."""

    def __init__(self, section):
        self.section = section
        self.pieces = []
        self.detail = {}  # counts inside a substation

    def add(self, role, kind, fields, line):
        self.pieces.append((role, kind, fields, line))


class Case:
    def __init__(self):
        self.version = None
        self.header = []  # the fields of the case line
        self.sections = {}
        self.header_lines = {}  # section -> [(line index, text)]
        self.lines = []


def read_text(path):
    with open(path, 'rb') as f:
        data = f.read()
    text = data.decode('utf-8', errors='surrogateescape')
    if text.startswith('\ufeff'):
        text = text[1:]
    return [line.rstrip('\r') for line in text.split('\n')]


def parse_case(lines, version=None):
    case = Case()
    case.lines = lines
    n, i = len(lines), 0
    while i < n and lines[i].lstrip().startswith('@!'):
        case.header_lines.setdefault('case', []).append((i, lines[i]))
        i += 1
    if i >= n:
        raise RawError('no case identification line')
    case.header = split_fields(lines[i])[0]
    rev = case.header[2][0].strip() if len(case.header) > 2 else ''
    if version is None:
        if not rev:
            raise RawError('no REV on the case line: give --input-version')
        version = int(float(rev))
    if not 30 <= version <= 35:
        raise RawError('version %d is not one of 30 to 35' % version)
    case.version = version
    i += 3  # the case line and the two title lines
    order = section_order(version)
    case.sections = {s: [] for s in ['sw'] + order}

    def data_line(k):
        """The next line that holds fields, from k: (index, fields), or (n, None)."""
        while k < n:
            if not lines[k].lstrip().startswith('@!'):
                fields = split_fields(lines[k])[0]
                if fields:
                    return k, fields
            k += 1
        return n, None

    if version >= 34:  # the system-wide block, possibly empty or missing
        while True:
            k, fields = data_line(i)
            for h in range(i, k):
                if lines[h].lstrip().startswith('@!'):
                    case.header_lines.setdefault('sw', []).append((h, lines[h]))
            if fields is None or is_number(fields[0]) and not is_zero(fields[0]):
                i = k
                break
            i = k + 1
            if is_zero(fields[0]):
                break
            record = Record('sw')
            record.add(None, 'sw', fields, k)
            case.sections['sw'].append(record)

    def take(record, role, kind, k):
        k, fields = data_line(k)
        if fields is None:
            raise RawError('the file ends inside a %s record (line %d)' % (record.section, k + 1))
        record.add(role, kind, fields, k)
        return k + 1, fields

    s = 0
    while s < len(order):
        section = order[s]
        k, fields = data_line(i)
        for h in range(i, k):
            if lines[h].lstrip().startswith('@!'):
                case.header_lines.setdefault(section, []).append((h, lines[h]))
        if fields is None or fields[0] == ('Q', False):
            break
        if is_zero(fields[0]):
            named = terminator_names(lines[k])
            if not (s > 0 and named == order[s - 1]):  # a repeated terminator stays
                s += 1
            i = k + 1
            continue
        record = Record(section)
        if section == 'xf':
            i, first = take(record, 'p1', 'xf1', k)
            three = len(first) > 2 and first[2][0].strip() and float(first[2][0]) != 0
            i = take(record, 'p2', 'xf2', i)[0]
            for w in (1, 2, 3) if three else (1, 2):
                i = take(record, 'w%d' % w, 'xfw', i)[0]
        elif section in ('2tdc', 'vsc'):
            roles = [('params', '2tdc1'), ('rectifier', '2tdcr'), ('inverter', '2tdci')] \
                if section == '2tdc' else [('params', 'vsc1'), ('c1', 'vscc'), ('c2', 'vscc')]
            for role, kind in roles:
                i = take(record, role, kind, i if role != 'params' else k)[0]
        elif section == 'mtdc':
            i, first = take(record, 'params', 'mtdc1', k)
            for role, kind, count in (('converters', 'mtdcc', 1), ('dc_buses', 'mtdcb', 2),
                                      ('dc_links', 'mtdcl', 3)):
                for c in range(as_int(first[count:count + 1])):
                    i = take(record, (role, c), kind, i)[0]
        elif section == 'imp' and version >= 34:
            i = read_table(record, lines, k, data_line)
        elif section == 'gne':
            i, first = take(record, None, 'gne', k)
            nterm = as_int(first[2:3])
            if len(first) == 11 and nterm != 5:  # PowSyBl's one-line form: BUS1, BUS2, then
                counts = first[5:8]              # NREAL, NINTG, NCHAR, ST, OWNER, NMETR
            else:
                counts = first[3 + nterm:6 + nterm]
                i = take(record, None, 'gne', i)[0]
            for count in counts:
                for _ in range((as_int([count]) + 9) // 10):
                    i = take(record, None, 'gne', i)[0]
        elif section == 'sub':
            i = take(record, None, 'sub', k)[0]
            for piece in ('nodes', 'switching devices', 'terminals'):
                record.detail[piece] = 0
                while True:
                    i, inner = take(record, None, 'sub', i)
                    if is_zero(inner[0]):
                        break
                    record.detail[piece] += 1
        else:
            i = take(record, None, section, k)[0]
        case.sections[section].append(record)
    return case


def read_table(record, lines, k, data_line):
    """A v34/v35 impedance table: I, then T, Re(F), Im(F) points over any number of
    lines up to the point 0, 0, 0 (a T of 0 alone does not end it)."""
    fields = []
    first = True
    while True:
        k, line_fields = data_line(k)
        if line_fields is None or (not first and len(line_fields) == 1):
            return k  # no closing point: what follows is not the table's
        record.add(None, 'imp', line_fields, k)
        fields += line_fields[1:] if first else line_fields
        first = False
        k += 1
        points = [fields[p:p + 3] for p in range(0, len(fields) - 2, 3)]
        if any(all(is_zero(f) for f in point) for point in points):
            return k


def terminator_names(line):
    """The section a terminator's text ends ('END OF ...'), or None."""
    match = re.search(r'END\s+OF\s+(.*)', line.upper())
    if not match:
        return None
    for section, pattern in TERMINATOR_NAMES:
        if re.match(pattern, match.group(1).strip()):
            return section
    return None


def counts_of(case):
    return {s: len(records) for s, records in case.sections.items()}


# ---------------------------------------------------------------- input -> v33

class Expected:
    """The v33 records the output must hold, per section, from the input."""

    def __init__(self, case):
        self.case = case
        self.version = case.version
        head = self.values('case', case.header)
        self.sbase = head.get('SBASE', '100')
        self.header = head
        self.buses = {}
        self.records = {}
        for record in case.sections.get('bus', []):
            values = self.values('bus', record.pieces[0][2])
            self.buses.setdefault(as_int([values.get('I', '0')]), values)
        for section, records in case.sections.items():
            if section in COUNTED_ONLY or section == 'gne':
                continue
            self.records[section] = [self.record(r) for r in records]
        self.records.setdefault('fsh', [])
        self.records.setdefault('br', [])
        if self.version == 30:
            for record in case.sections['bus']:
                values = self.values('bus', record.pieces[0][2])
                gl, bl = (float(values.get(c) or 0) for c in ('GL', 'BL'))
                if gl or bl:
                    self.records['fsh'].append([(None, 'fsh', self.complete(
                        'fsh', {'I': values['I'], 'ID': '1', 'STATUS': '1', 'GL': values['GL'],
                                'BL': values['BL']}))])
        for record in case.sections.get('ssd', []):
            self.records['br'].append([(None, 'br', self.switching_device(record))])
        self.counts = {s: len(r) for s, r in self.records.items()}
        self.counts['gne'] = len(case.sections.get('gne', []))

    def values(self, kind, fields):
        """A line's fields by v33 column name (blank fields left out)."""
        values = {}
        for name, (text, quoted) in zip(columns(kind, self.version), fields):
            if text.strip() or quoted:
                values[rename(kind, name)] = text
        return values

    def default(self, kind, column, values, parent):
        value = defaults(kind).get(column)
        if value is None or not value.startswith('@'):
            return value
        if value == '@SBASE':
            return self.sbase
        if value == '@WINDV':
            if parent.get('CW', '1').strip() not in ('2', '2.0'):
                return '1'
            bus = parent.get({'w1': 'I', 'w2': 'J', 'w3': 'K'}[values['@role']])
            return self.buses.get(as_int([bus or '0']), {}).get('BASKV', '0')
        bus = self.buses.get(as_int([values.get('I', '0')]))
        if bus is None:
            return None  # a bus the bus section does not hold: no default to expect
        return bus.get('OWNER' if value == '@OWNER' else column, '1')

    def complete(self, kind, values, parent=None, limit=None):
        """Every v33 column of the line: the input's value or the RAW default."""
        out = {}
        for column in columns(kind, 33)[:limit]:
            out[column] = values[column] if column in values else \
                self.default(kind, column, values, parent or {})
        return out

    def record(self, record):
        pieces = []
        parent = {}
        three = record.section == 'xf' and len(record.pieces) == 5
        if record.section == 'imp' and self.version >= 34:
            fields = [f for _, _, line_fields, _ in record.pieces for f in line_fields]
            values = {'I': fields[0][0]}
            points = [fields[p:p + 3] for p in range(1, len(fields) - 2, 3)]
            for k, point in enumerate(points[:next(
                    (n for n, p in enumerate(points) if all(is_zero(f) for f in p)), len(points))]):
                if k < 11:
                    values['T%d' % (k + 1)], values['F%d' % (k + 1)] = point[0][0], point[1][0]
            return [(None, 'imp', self.complete('imp', values))]
        for role, kind, fields, _ in record.pieces:
            values = self.values(kind, fields)
            if kind == 'swsh' and self.version == 35:
                blocks = [(values.get('N%d' % b, '0'), values.get('B%d' % b, '0'))
                          for b in range(1, 9) if float(values.get('S%d' % b, '1')) != 0]
                for b in range(1, 9):
                    values['N%d' % b], values['B%d' % b] = blocks[b - 1] if b <= len(blocks) else ('0', '0')
            values['@role'] = role
            limit = None
            if not three and role == 'p2':
                limit = 3
            elif not three and role == 'w2':
                limit = 2
            done = self.complete(kind, values, parent, limit)
            if role == 'p1':
                parent = done
            pieces.append((role, kind, done))
        return pieces

    def switching_device(self, record):
        v = self.values('ssd', record.pieces[0][2])
        ckt = v.get('CKT', '1')
        if not ckt.strip()[:1] in ('@', '*'):
            ckt = ('@' if as_int([v.get('STYPE', '1')]) == 2 else '*') + ckt.strip()[:1]
        values = {'I': v.get('I'), 'J': v.get('J'), 'CKT': ckt, 'R': '0', 'X': v.get('X', '0'),
                  'B': '0', 'RATEA': v.get('RATE1', '0'), 'RATEB': v.get('RATE2', '0'),
                  'RATEC': v.get('RATE3', '0'), 'GI': '0', 'BI': '0', 'GJ': '0', 'BJ': '0',
                  'ST': v.get('STAT', '1'), 'MET': v.get('MET', '1'), 'LEN': '0'}
        return self.complete('br', values)


# ---------------------------------------------------------------- the output

def pad_for_peer(output, expected):
    """The output's text with lines the peer would refuse for too few fields padded
    with the RAW defaults of the columns left out, and IC made 0 (the peer takes no
    other); the notes of what was done."""
    lines = list(output.lines)
    notes = []
    head_index = next(i for i, line in enumerate(lines) if not line.lstrip().startswith('@!'))
    head = split_fields(lines[head_index])[0]
    if head and head[0][0].strip() not in ('', '0'):
        lines[head_index] = '0' + lines[head_index][lines[head_index].index(head[0][0]) + len(head[0][0]):]
        notes.append('IC %s made 0 for the peer' % head[0][0])
    padded = {}
    for section, records in output.sections.items():
        for record in records:
            parent = {}
            three = len(record.pieces) == 5
            for role, kind, fields, line in record.pieces:
                if kind not in PEER_MIN and kind != 'xf2':
                    continue
                values = expected.values(kind, fields)
                values['@role'] = role
                if role == 'p1':
                    parent = values
                want = PEER_MIN.get(kind, 0)
                if kind == 'xfw' and not three and role == 'w2':
                    want = 2
                if kind == 'xf2':
                    want = 11 if three else 3
                if len(fields) >= want:
                    continue
                extra = [expected.default(kind, c, values, parent)
                         for c in columns(kind, 33)[len(fields):want]]
                if None in extra:
                    continue
                text, comment = lines[line], split_fields(lines[line])[1]
                lines[line] = text[:comment].rstrip().rstrip(',') + ', ' + ', '.join(
                    "'%s'" % e if not re.match(r'^-?[0-9.]+$', e) else e for e in extra) + text[comment:]
                padded[kind] = padded.get(kind, 0) + 1
    for kind, count in sorted(padded.items()):
        notes.append('%d %s lines padded with RAW defaults for the peer' % (count, kind))
    return '\n'.join(lines), notes


class Peer:
    def __init__(self, peer_dir):
        sys.path.insert(0, peer_dir)
        import grg_pssedata.io  # noqa: E402 (found on the path just set)
        self.io = grg_pssedata.io
        self.io.print_err = lambda *a, **k: None

    def read(self, text):
        with warnings.catch_warnings():
            warnings.simplefilter('ignore')
            with redirect_stdout(io.StringIO()):
                return self.io.parse_psse_case_str(text)

    def read_skipping(self, text, output):
        """The case read from text; when the peer cannot read it, the same text with
        the records of one section left out, if that is what it cannot take: (case,
        skipped section or None, the peer's error or None)."""
        try:
            return self.read(text), None, None
        except Exception as e:  # the peer raises its own errors and plain ones
            error = '%s: %s' % (type(e).__name__, str(e).splitlines()[0] if str(e) else '')
        lines = text.split('\n')
        for section, records in output.sections.items():
            drop = {piece[3] for r in records for piece in r.pieces}
            if not drop:
                continue
            try:
                case = self.read('\n'.join(l for k, l in enumerate(lines) if k not in drop))
                return case, section, error
            except Exception:
                continue
        return None, None, error


def read_mapper(path):
    mapping = {}
    with open(path, newline='') as f:
        rows = csv.reader(f)
        next(rows, None)
        for row in rows:
            if row and ''.join(row).strip():
                fragment, old, new = (int(x) for x in row)
                if fragment == 1:
                    mapping[old] = new
    return mapping


class Comparison:
    def __init__(self, expected, mapping):
        self.expected = expected
        self.mapping = mapping
        self.differences = []
        self.compared = 0

    def moved(self, text):
        number = as_int([text])
        if number == 0:
            return 0
        new = self.mapping.get(abs(number), abs(number))
        return new if number > 0 else -new

    def field(self, where, kind, column, text, got):
        if text is None:
            return
        self.compared += 1
        if got is None:  # omitted in the output: the RAW default
            got = number_or_text(defaults(kind).get(column, ''))
        shown = repr(text)
        if column in BUS_COLUMNS.get(kind, '').split():
            # A record's own bus written negative names no bus: it is kept as read.
            if not (column == 'I' and as_int([text]) < 0):
                text = str(self.moved(text))
                shown += ' (new %s)' % text
        elif kind == 'bus' and column == 'NAME':
            text = 'BUS%d' % self.moved(self.current_bus)
            shown += ' (new %r)' % text
        if not same(text, got):
            self.differences.append('%s.%s: input %s, output %r' % (where, peer_attr(kind, column), shown, got))

    def run(self, peer_case, output, skipped):
        e = self.expected
        for column in columns('case', 33):
            text = '33' if column == 'REV' else e.header.get(column, defaults('case').get(column))
            got = as_int(output.header[:1]) if column == 'IC' else getattr(peer_case, column.lower())
            self.field('case', 'case', column, text, got)
        for section, records in e.records.items():
            family = FAMILY[section]
            own = len(output.sections.get(section, []))
            got_records = None if section in skipped else getattr(peer_case, family)
            count = own if got_records is None else len(got_records)
            if count != len(records):
                self.differences.append('%s: %d records expected from the input, %d in the output'
                                        % (family, len(records), count))
                continue
            if got_records is None:
                continue
            for n, (pieces, got) in enumerate(zip(records, got_records)):
                for role, kind, values in pieces:
                    piece, where = got, '%s[%d]' % (family, n)
                    if role is not None:
                        name, index = role if isinstance(role, tuple) else (role, None)
                        piece = getattr(got, name) if index is None else getattr(got, name)[index]
                        where += '.%s' % name + ('' if index is None else '[%d]' % index)
                    self.current_bus = values.get('I', '0')
                    for column, text in values.items():
                        attr = peer_attr(kind, column)
                        if section == 'msl' and column.startswith('DUM') and column != 'DUM1':
                            fields = output.sections['msl'][n].pieces[0][2]
                            k = columns('msl', 33).index(column)
                            got_text = fields[k][0] if k < len(fields) and fields[k][0] else '0'
                            self.field(where + ' (own reading)', kind, column, text, got_text)
                        elif not hasattr(piece, attr):
                            self.differences.append('%s: the peer has no column %s' % (where, attr))
                        else:
                            self.field(where, kind, column, text, getattr(piece, attr))
        gne = len(output.sections.get('gne', []))
        if gne != e.counts['gne']:
            self.differences.append('gnes: %d records in the input, %d in the output (own reading)'
                                    % (e.counts['gne'], gne))
        return self.differences


def number_or_text(text):
    try:
        return float(text)
    except ValueError:
        return text


def same(text, got):
    if isinstance(got, str) or not isinstance(got, (int, float)):
        return str(text).rstrip() == str(got).rstrip()
    try:
        value = float(text)
    except ValueError:
        return False
    if isinstance(got, float):
        return value == got or math.isclose(value, got, rel_tol=1e-9)
    return value == got


# ---------------------------------------------------------------- modes

SHOWN = ['sw', 'bus', 'load', 'fsh', 'gen', 'br', 'ssd', 'xf', 'area', '2tdc', 'vsc', 'imp',
         'mtdc', 'msl', 'zone', 'iat', 'owner', 'facts', 'swsh', 'gne', 'im', 'sub']


def readme_counts(readme):
    """{'dir/file.raw': {section: count}} from the record-count table of the README."""
    table, rows = {}, {}
    with open(readme, encoding='utf-8') as f:
        text = f.read()
    piece = text[text.find('## Record counts'):]
    for line in piece.splitlines():
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if len(cells) >= 3 and cells[0].endswith('.raw'):
            rows[cells[0]] = cells[2]
    for name, cell in rows.items():
        same_as = re.match(r'as (\S+\.raw)', cell)
        if same_as:
            cell = rows.get(os.path.dirname(name) + '/' + same_as.group(1), cell)
        counts = {s: 0 for s in SHOWN}
        for section, count in re.findall(r'\b(%s) (\d+)' % '|'.join(re.escape(s) for s in SHOWN), cell):
            counts[section] = int(count)
        table[name] = counts
    return table


def check_headers(case):
    """Where a `@!` header line names other columns than the lists here."""
    notes = []
    for section, headers in case.header_lines.items():
        kinds = HEADER_KINDS.get(section, [section])
        for n, (line, text) in enumerate(headers):
            if n >= len(kinds):
                continue
            kind = kinds[n]
            text = re.sub(r"'[^']*'", lambda m: m.group(0).replace(' ', ''), text.lstrip()[2:])
            names = [name.strip("'").upper() for name in re.split(r'[,\s]+', text.strip()) if name]
            if kind == 'xfw':  # the winding's own number -> 1
                names = [re.sub(r'^([A-Z]+)%d(-\d+)?$' % (n - 1), r'\g<1>1\2', x) for x in names]
            ours = columns(kind, case.version)
            for k, name in enumerate(names):
                mine = ours[k] if k < len(ours) else None
                if mine is None or rename(kind, name) != rename(kind, mine):
                    notes.append('line %d, %s column %d: header %s, list here %s'
                                 % (line + 1, kind, k + 1, name or '(empty)', mine))
            if len(names) < len(ours):
                notes.append('line %d, %s: the header stops after %d of the %d columns here'
                             % (line + 1, kind, len(names), len(ours)))
    return notes


def counts_mode(paths, version, readme):
    table = readme_counts(readme) if readme else {}
    status = 0
    for path in paths:
        name = '/'.join(os.path.abspath(path).split(os.sep)[-2:])
        try:
            case = parse_case(read_text(path), version)
        except (RawError, ValueError, IndexError) as e:
            print('%s: cannot read: %s' % (name, e))
            status = 1
            continue
        counts = counts_of(case)
        subs = ''.join(' (%s)' % ', '.join('%d %s' % (r.detail[p], p) for p in r.detail)
                       for r in case.sections.get('sub', []))
        three = sum(len(r.pieces) == 5 for r in case.sections.get('xf', []))
        print('%s: REV %d: %s%s%s' % (name, case.version, ' '.join(
            '%s %d' % (s, counts[s]) for s in SHOWN if counts.get(s)),
            ' (%d three-winding)' % three if three else '', subs))
        for note in check_headers(case):
            print('  header: ' + note)
        if name in table:
            wrong = ['%s %d (README %d)' % (s, counts.get(s, 0), table[name][s])
                     for s in SHOWN if counts.get(s, 0) != table[name][s]]
            if wrong:
                print('  differs from the README: ' + ', '.join(wrong))
                status = 1
        elif table:
            print('  not in the README table')
    return status


def compare_mode(args):
    if not os.path.isfile(os.path.join(args.peer_dir, 'grg_pssedata', 'io.py')):
        print('SKIP: grg-pssedata not found at %s' % args.peer_dir)
        return SKIP
    try:
        case = parse_case(read_text(args.input), args.input_version)
        expected = Expected(case)
    except (RawError, ValueError, IndexError, OSError) as e:
        print('FAIL: cannot read the input %s: %s' % (args.input, e))
        return 1
    try:
        output = parse_case(read_text(args.output), 33)
        mapping = read_mapper(args.mapper)
    except (RawError, ValueError, IndexError, OSError) as e:
        print('DIFFERENT: cannot read the output %s or its map: %s' % (args.output, e))
        return 1
    text, notes = pad_for_peer(output, Expected(output))
    for note in notes:
        print('note: ' + note)
    peer = Peer(args.peer_dir)
    peer_case, skipped, error = peer.read_skipping(text, output)
    if peer_case is None:
        print('DIFFERENT: grg-pssedata cannot read the output %s: %s' % (args.output, error))
        return 1
    skipped_sections = {skipped}
    if expected.counts['gne']:
        print('note: GNE records are counted only: grg-pssedata skips them')
    if skipped:
        print('note: grg-pssedata cannot take the %s section of the output (%s): its records '
              'are counted only' % (FAMILY.get(skipped, skipped), error))
    for bus in expected.buses:
        if bus not in mapping:
            print('note: bus %d of the input has no row in the map' % bus)
    comparison = Comparison(expected, mapping)
    differences = comparison.run(peer_case, output, skipped_sections)
    for line in differences:
        print(line)
    counts = counts_of(case)
    summary = ', '.join('%s %d' % (s, counts[s]) for s in SHOWN if counts.get(s))
    if differences:
        print('DIFFERENT: %d differences (input REV %d: %s)' % (len(differences), case.version, summary))
        return 1
    print('EQUAL: %d fields (input REV %d: %s)' % (comparison.compared, case.version, summary))
    return 0


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    default_peer = os.path.normpath(os.path.join(here, '..', '..', '..', 'shared', 'peers',
                                                 'grg-pssedata'))
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--peer-dir', default=default_peer,
                        help='the grg-pssedata folder (default: %(default)s)')
    parser.add_argument('--input-version', type=int, help='the version of INPUT when its REV is absent')
    parser.add_argument('--counts', action='store_true', help='only read the inputs and print their counts')
    parser.add_argument('--readme', help='with --counts: the README whose record-count table to compare')
    parser.add_argument('files', nargs='+', metavar='INPUT [OUTPUT MAPPER]')
    args = parser.parse_args(argv)
    if args.counts:
        return counts_mode(args.files, args.input_version, args.readme)
    if len(args.files) != 3:
        parser.error('INPUT, OUTPUT and MAPPER are needed')
    args.input, args.output, args.mapper = args.files
    return compare_mode(args)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
